/*
 * Answers account, profile, search and playlist requests for one host on a FakeServer from maps
 * held in memory. A handler registered for each path builds a key such as "GET /users/{name}" and
 * hands it to route, which returns a forced reply if one is set and otherwise calls handle.
 * Signing in puts a token in tokens_, and later requests carry it back to be resolved to a
 * lower-cased name, the key that ties accounts, tokens and playlist owners together. Server
 * threads and the test share the maps under m_, while reset_code, next_id and hide_email sit
 * outside that guard, so set them while no request is running.
 */
#include "fakes/fake_accounts.h"

#include <algorithm>

namespace vorna::fakes {
using Json = nlohmann::json;

namespace {

// Changes only A to Z and leaves other bytes alone, so the result doesn't depend on the locale and
// UTF-8 names stay intact.
std::string lower(std::string s) {
    for (auto& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

Reply error(int status, const std::string& text) {
    return Reply::json(Json{{"error", text}}.dump(), status);
}

// Parses without exceptions: a body that isn't JSON, such as "{oops", becomes an empty object, and
// the routes then see missing fields.
Json body_of(const RecordedRequest& r) {
    Json v = Json::parse(r.body, nullptr, false);
    return v.is_discarded() ? Json::object() : v;
}

// A missing key and a value that isn't a string both read as "", so callers can't tell them from
// an empty text.
std::string text_of(const Json& body, const char* key) {
    auto it = body.find(key);
    return it != body.end() && it->is_string() ? it->get<std::string>() : std::string();
}

} // namespace

// The handlers keep `this`, so the object must stay alive as long as the server can still call
// them. They accept any method, and handle sorts out the ones it doesn't know.
FakeAccounts::FakeAccounts(FakeServer& server, std::string host) : server_(server), host_(std::move(host)) {
    for (const char* key : {"/login", "/signup", "/reset/start", "/reset/finish", "/me", "/me/email", "/me/password",
                            "/me/avatar", "/logout", "/playlists", "/search", "/report"}) {
        const std::string path = key;
        server_.on(host_, path, [this, path](const RecordedRequest& r) { return route(r.method + " " + path, r); });
    }
}

void FakeAccounts::add_user(FakeAccount account) {
    // The key is taken before the account is moved from.
    const std::string key = lower(account.username);
    {
        // The lock ends with this block so that m_ isn't held during the call into the server.
        // Signup and publishing keep to the same order.
        std::lock_guard lock(m_);
        users_[key] = std::move(account);
    }
    serve_user(key);
}

void FakeAccounts::add_public(FakePublic playlist) {
    const std::string id = playlist.id;
    {
        std::lock_guard lock(m_);
        playlists_[id] = std::move(playlist);
    }
    serve_playlist(id);
}

// Doesn't check that the user exists: signed_in turns the token down until an account of that name
// is there.
std::string FakeAccounts::issue_token(const std::string& username) {
    std::lock_guard lock(m_);
    std::string token = "tok-" + std::to_string(++token_counter_) + "-Zq7wPv";
    tokens_[token] = lower(username);
    return token;
}

// The path has to be written as the handlers build it. For user pages and single playlists that is
// the pattern, so "/playlists/{id}" covers every id and a real id in its place matches nothing.
void FakeAccounts::force(const std::string& method, const std::string& path, Reply reply) {
    std::lock_guard lock(m_);
    forced_[method + " " + path] = std::move(reply);
}

void FakeAccounts::clear_forced() {
    std::lock_guard lock(m_);
    forced_.clear();
}

std::vector<RecordedRequest> FakeAccounts::calls() const {
    std::vector<RecordedRequest> out;
    for (auto& r : server_.requests())
        if (r.host == host_)
            out.push_back(r);
    return out;
}

// Compares the path as it was requested, so here a user page is "/users/anna" and not the pattern
// that force takes.
std::vector<RecordedRequest> FakeAccounts::calls_to(const std::string& method, const std::string& path) const {
    std::vector<RecordedRequest> out;
    for (auto& r : calls())
        if (r.method == method && r.path == path)
            out.push_back(r);
    return out;
}

// Returns a copy, a snapshot that later requests don't change.
std::optional<FakeAccount> FakeAccounts::user(const std::string& username) const {
    std::lock_guard lock(m_);
    auto it = users_.find(lower(username));
    if (it == users_.end())
        return std::nullopt;
    return it->second;
}

std::optional<FakePublic> FakeAccounts::playlist(const std::string& id) const {
    std::lock_guard lock(m_);
    auto it = playlists_.find(id);
    if (it == playlists_.end())
        return std::nullopt;
    return it->second;
}

size_t FakeAccounts::playlist_count() const {
    std::lock_guard lock(m_);
    return playlists_.size();
}

// The handler stays registered when the account is deleted; handle then finds no such name and
// answers 404.
void FakeAccounts::serve_user(const std::string& key) {
    server_.on(host_, "/users/" + key,
               [this](const RecordedRequest& r) { return route(r.method + " /users/{name}", r); });
}

void FakeAccounts::serve_playlist(const std::string& id) {
    server_.on(host_, "/playlists/" + id,
               [this](const RecordedRequest& r) { return route(r.method + " /playlists/{id}", r); });
}

// A forced reply comes before any work, so a forced "POST /signup" creates no account and no
// token.
Reply FakeAccounts::route(const std::string& key, const RecordedRequest& request) {
    {
        // Must be released before handle, which locks m_ itself; std::mutex can't be locked twice
        // by one thread.
        std::lock_guard lock(m_);
        auto forced = forced_.find(key);
        if (forced != forced_.end())
            return forced->second;
    }
    return handle(key, request);
}

// Call with m_ held. "Bearer " is 7 characters long, so "Bearer abc" looks up "abc".
std::optional<std::string> FakeAccounts::signed_in(const RecordedRequest& r) const {
    const std::string auth = r.header("authorization");
    if (auth.rfind("Bearer ", 0) != 0)
        return std::nullopt;
    auto it = tokens_.find(auth.substr(7));
    // A token whose account is gone counts as signed out. handle relies on this when it indexes
    // users_ with the name.
    if (it == tokens_.end() || !users_.count(it->second))
        return std::nullopt;
    return it->second;
}

// The view other users get, without e-mail or password; a missing avatar is sent as null.
Json FakeAccounts::user_json(const FakeAccount& a) const {
    return Json{{"username", a.username},
                {"bio", a.bio},
                {"created", a.created},
                {"avatar", a.avatar ? Json(*a.avatar) : Json(nullptr)}};
}

// Call with m_ held. The token is made here because issue_token would lock m_ again; the shared
// counter keeps the tokens of both distinct.
Reply FakeAccounts::session_reply(const FakeAccount& a) {
    std::string token = "tok-" + std::to_string(++token_counter_) + "-Zq7wPv";
    tokens_[token] = lower(a.username);
    Json user{{"username", a.username}};
    if (!hide_email)
        user["email"] = a.email;
    return Reply::json(Json{{"token", token}, {"user", user}}.dump());
}

// Runs with m_ held from start to end, except where a new path has to be registered. That needs an
// early unlock, hence unique_lock. Routes open to everyone come first, then the session check,
// then the rest.
Reply FakeAccounts::handle(const std::string& key, const RecordedRequest& r) {
    std::unique_lock lock(m_);
    const Json body = body_of(r);
    const auto me = signed_in(r);

    if (key == "POST /login") {
        const std::string who = lower(text_of(body, "username"));
        for (auto& [name, a] : users_)
            if ((name == who || lower(a.email) == who) && a.password == text_of(body, "password"))
                return session_reply(a);
        return error(401, "Wrong username or password.");
    }
    if (key == "POST /signup") {
        const std::string name = text_of(body, "username");
        // Names are compared in lower case, so "Anna" is refused when "anna" exists, while the
        // account keeps the spelling it signed up with.
        if (users_.count(lower(name)))
            return error(422, "That username is taken.");
        FakeAccount a{name, text_of(body, "password"), text_of(body, "email"), "", std::nullopt, 1750000000};
        users_[lower(name)] = a;
        Reply reply = session_reply(a);
        // The reply is built first because session_reply needs the lock; serve_user then runs
        // without it.
        lock.unlock();
        serve_user(lower(name));
        return reply;
    }
    // Gives the same answer for known and unknown accounts and changes nothing; the code that
    // finishes a reset is reset_code.
    if (key == "POST /reset/start")
        return Reply::json(R"({"message":"If that account has an email address, a code is on its way."})");
    if (key == "POST /reset/finish") {
        const std::string who = lower(text_of(body, "who"));
        // The code is checked before the account, so a wrong code gives 400 even for an unknown
        // name.
        if (text_of(body, "code") != reset_code)
            return error(400, "That code isn't right.");
        for (auto& [name, a] : users_)
            if (name == who || lower(a.email) == who) {
                a.password = text_of(body, "password");
                return session_reply(a);
            }
        return error(404, "There's no account like that.");
    }
    // Ends every session of the user, not just the one that asked. A request without a valid token
    // gets the same answer.
    if (key == "POST /logout") {
        if (me)
            for (auto it = tokens_.begin(); it != tokens_.end();)
                it = it->second == *me ? tokens_.erase(it) : std::next(it);
        return Reply::json("{}");
    }
    if (key == "GET /users/{name}") {
        // serve_user registered the page under the lower-cased name, so "/users/anna" yields the
        // map key "anna" directly.
        const std::string name = r.path.substr(std::string("/users/").size());
        auto it = users_.find(name);
        if (it == users_.end())
            return error(404, "There's no one called that.");
        Json lists = Json::array();
        // Playlists are matched by the lower-cased name, so the owner passed to add_public has to
        // be in lower case to be listed here.
        for (auto& [id, p] : playlists_)
            if (p.owner == name)
                lists.push_back(Json{{"id", p.id},
                                     {"name", p.name},
                                     {"cover", p.cover},
                                     {"count", p.tracks.size()},
                                     {"updated", p.updated}});
        return Reply::json(Json{{"user", user_json(it->second)}, {"playlists", lists}}.dump());
    }
    if (key == "GET /search") {
        // The query is compared as it stands with the lower-cased names: "nn" finds anna, and an
        // empty one finds everybody.
        const std::string q = r.query("q");
        Json found = Json::array();
        for (auto& [name, a] : users_)
            if (name.find(q) != std::string::npos)
                found.push_back(user_json(a));
        return Reply::json(Json{{"users", found}}.dump());
    }
    if (key == "POST /report")
        return Reply::json("{}");
    if (key == "GET /playlists/{id}") {
        const std::string id = r.path.substr(std::string("/playlists/").size());
        auto it = playlists_.find(id);
        if (it == playlists_.end())
            return error(404, "That playlist isn't public.");
        const FakePublic& p = it->second;
        // Shows the owner's own spelling. A playlist added without an account for its owner still
        // works and shows the stored owner.
        auto owner = users_.find(p.owner);
        return Reply::json(Json{{"id", p.id},
                                {"name", p.name},
                                {"description", p.description},
                                {"username", owner != users_.end() ? owner->second.username : p.owner},
                                {"cover", p.cover},
                                {"created", p.created},
                                {"updated", p.updated},
                                {"tracks", p.tracks}}
                               .dump());
    }

    // Everything below needs a session.
    if (!me)
        return error(401, "Please sign in again.");
    // signed_in has made sure that the entry exists, so this doesn't insert one. The reference
    // holds until DELETE /me erases it.
    FakeAccount& account = users_[*me];
    if (key == "GET /me")
        return Reply::json(Json{{"user", Json{{"username", account.username}, {"email", account.email}}}}.dump());
    if (key == "PUT /me") {
        account.bio = text_of(body, "bio");
        return Reply::json("{}");
    }
    if (key == "DELETE /me") {
        if (text_of(body, "password") != account.password)
            return error(403, "That password isn't right.");
        const std::string name = *me;
        // The playlists go with their owner. The tokens stay in the map, but signed_in refuses
        // them once the name is gone.
        for (auto it = playlists_.begin(); it != playlists_.end();)
            it = it->second.owner == name ? playlists_.erase(it) : std::next(it);
        users_.erase(name);
        return Reply::json("{}");
    }
    if (key == "PUT /me/email") {
        if (text_of(body, "password") != account.password)
            return error(403, "That password isn't right.");
        account.email = text_of(body, "email");
        return Reply::json("{}");
    }
    if (key == "POST /me/password") {
        if (text_of(body, "old") != account.password)
            return error(403, "That password isn't right.");
        account.password = text_of(body, "new");
        return Reply::json("{}");
    }
    if (key == "PUT /me/avatar") {
        // The request body isn't read; the address follows from the user name alone, so a test can
        // predict it.
        account.avatar = "https://pictures.example.test/" + account.username + ".jpg";
        return Reply::json("{}");
    }
    if (key == "DELETE /me/avatar") {
        account.avatar.reset();
        return Reply::json("{}");
    }
    if (key == "POST /playlists") {
        FakePublic p;
        p.id = next_id;
        p.owner = *me;
        p.name = text_of(body, "name");
        // Without "tracks" the playlist keeps its default empty array.
        if (body.contains("tracks"))
            p.tracks = body["tracks"];
        playlists_[p.id] = p;
        // The next id differs in its last letter.
        next_id.back() = next_id.back() == 'z' ? 'a' : static_cast<char>(next_id.back() + 1);
        // p is a local copy, so its id can still be used after the unlock.
        lock.unlock();
        serve_playlist(p.id);
        return Reply::json(Json{{"id", p.id}}.dump());
    }
    if (key == "PUT /playlists/{id}" || key == "DELETE /playlists/{id}") {
        const std::string id = r.path.substr(std::string("/playlists/").size());
        auto it = playlists_.find(id);
        // Somebody else's playlist gets the same 404 as one that doesn't exist.
        if (it == playlists_.end() || it->second.owner != *me)
            return error(404, "That playlist isn't public.");
        if (key == "DELETE /playlists/{id}") {
            playlists_.erase(it);
        } else {
            it->second.name = text_of(body, "name");
            if (body.contains("tracks"))
                it->second.tracks = body["tracks"];
            // Steps by one instead of reading a clock, so 1700000100 becomes 1700000101 and tests
            // get the same value on each run.
            ++it->second.updated;
        }
        return Reply::json("{}");
    }
    // Reached by signed-in requests whose method has no branch, such as PATCH /me; without a
    // session they already got 401.
    return error(405, "Not here.");
}

} // namespace vorna::fakes
