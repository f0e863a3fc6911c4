/*
 * Carries out account actions against the accounts server and delivers their outcome as messages.
 * A reporting thread body calls its counterpart in account_calls, which sends the request and
 * turns the reply into an event or an error text; report() then queues that and wakes the
 * receiver. Sign-in, sign-up and a finished reset all end in a saved session, which the email,
 * refresh, sign-out and deletion calls later rewrite or clear. The two sync jobs at the end bypass
 * the channel and just expire the own-page store.
 */
#include "online/accounts/account_jobs.h"

#include "base/tr.h"
#include "base/unicode.h"
#include "online/accounts/accounts.h"
#include "online/accounts/avatar.h"

namespace vorna {
using Json = nlohmann::json;
using namespace account_event;

namespace {

std::string trimmed(const std::string& text) {
    return std::string(trim_white_space(text));
}

// The message is queued before the wake, so whoever is woken can find it waiting. An empty wake is
// allowed and skips that step.
void report(AccountResult result, const AccountSender& tx, const std::function<void()>& wake) {
    tx.send(std::move(result)); // dropped when the App is gone
    if (wake)
        wake();
}

// On success the session has already been saved by apply_sign_in_reply; this just wraps it for the
// channel, or passes the error text on.
AccountResult from_session(Result<Session> session) {
    if (!session)
        return fail(session.error());
    return AccountEvent{SignedIn{std::move(*session)}};
}

// Publishing and updating share this, so both send the same shape. Songs whose id starts with
// "local:" are left out: five songs with two local ones upload three tracks.
Json playlist_body(const std::string& name, const std::vector<Track>& songs) {
    Json body = Json::object();
    body["name"] = name;
    body["tracks"] = tracks_to_json(songs_without_local(songs));
    return body;
}

} // namespace

namespace account_calls {

AccountResult sign_in(const std::string& user, const std::string& password) {
    return from_session(accounts_login(user, password));
}

AccountResult sign_up(const std::string& user, const std::string& email, const std::string& password,
                      const std::string& birthdate) {
    return from_session(accounts_signup(user, email, password, birthdate));
}

AccountResult reset_start(const std::string& who) {
    Json body = Json::object();
    body["who"] = trimmed(who);
    auto reply = accounts_request("POST", "/reset/start", body, false);
    if (!reply)
        return fail(reply.error());
    // Stands in when the reply has no string under "message"; such a reply still counts as
    // success.
    std::string notice = "A code is on its way.";
    if (reply->is_object())
        if (auto it = reply->find("message"); it != reply->end() && it->is_string())
            notice = it->get<std::string>();
    return AccountEvent{ResetCodeSent{std::move(notice)}};
}

// A finished reset also signs the user in: the reply takes the same path as a login and replaces
// the saved session. The password goes out as typed, since spaces may belong to it.
AccountResult reset_finish(const std::string& who, const std::string& code, const std::string& password) {
    Json body = Json::object();
    body["code"] = trimmed(code);
    body["password"] = password;
    body["who"] = trimmed(who);
    auto reply = accounts_request("POST", "/reset/finish", body, false);
    if (!reply)
        return fail(reply.error());
    return from_session(apply_sign_in_reply(*reply));
}

AccountResult change_email(const std::string& email, const std::string& password) {
    Json body = Json::object();
    body["email"] = trimmed(email);
    body["password"] = password;
    auto reply = accounts_request("PUT", "/me/email", body, true);
    if (!reply)
        return fail(reply.error());
    // Loaded after the request, so the other session fields written back are the ones saved now.
    // With no saved session the change is still reported as done.
    if (auto session = load_account_session()) {
        session->email = trimmed(email);
        store_account_session(*session);
    }
    return AccountEvent{Done{std::nullopt, std::string(tr("Email saved"))}};
}

AccountResult change_password(const std::string& old_password, const std::string& new_password) {
    Json body = Json::object();
    body["new"] = new_password;
    body["old"] = old_password;
    auto reply = accounts_request("POST", "/me/password", body, true);
    if (!reply)
        return fail(reply.error());
    return AccountEvent{Done{std::nullopt, std::string(tr("Password changed"))}};
}

AccountResult delete_account(const std::string& password) {
    Json body = Json::object();
    body["password"] = password;
    auto reply = accounts_request("DELETE", "/me", body, true);
    if (!reply)
        return fail(reply.error());
    // Cleared after the server has agreed; a refused deletion leaves the user signed in.
    store_account_session(std::nullopt);
    return AccountEvent{AccountDeleted{}};
}

// forget_page is handed back in the event untouched. When saving fails, the cached page stays as
// it is and the key isn't reported.
AccountResult save_public_profile(const std::string& bio, std::optional<std::string> forget_page) {
    auto saved = update_profile_bio(bio);
    if (!saved)
        return fail(saved.error());
    expire_profile_cache();
    return AccountEvent{Done{std::move(forget_page), std::string(tr("Profile saved"))}};
}

AccountResult sign_out() {
    (void)accounts_request("POST", "/logout", std::nullopt, true);
    // Done whatever the server answered, so signing out works offline too; this call has no
    // failing path.
    store_account_session(std::nullopt);
    return AccountEvent{SignedOut{}};
}

AccountResult refresh_account() {
    auto reply = accounts_request("GET", "/me", std::nullopt, true);
    if (!reply)
        return fail(reply.error());
    // A sign-out may have finished while the request ran. Reading the session after the reply
    // notices that instead of writing back an older copy.
    auto session = load_account_session();
    if (!session)
        return fail("Please sign in first.");
    // value() throws on anything but an object, hence the test. A reply without a text email gives
    // an empty address, which replaces the saved one; the key and user name are kept.
    const Json email = reply->is_object() ? reply->value(Json::json_pointer("/user/email"), Json()) : Json();
    session->email = email.is_string() ? email.get<std::string>() : std::string();
    store_account_session(*session);
    return AccountEvent{SessionRefreshed{std::move(*session)}};
}

AccountResult report_playlist(const std::string& public_id) {
    if (auto ok = check_public_playlist_id(public_id); !ok)
        return fail(ok.error());
    Json body = Json::object();
    body["playlist"] = public_id;
    body["reason"] = "Reported from Vorna";
    auto reply = accounts_request("POST", "/report", body, false);
    if (!reply)
        return fail(reply.error());
    return AccountEvent{Done{std::nullopt, std::string(tr("Thanks. We'll take a look."))}};
}

AccountResult publish_playlist(const std::string& name, const std::vector<Track>& songs, uint64_t fingerprint,
                               std::optional<size_t> position) {
    auto reply = accounts_request("POST", "/playlists", playlist_body(name, songs), true);
    if (!reply)
        return fail(reply.error());
    std::string id;
    if (reply->is_object())
        if (auto it = reply->find("id"); it != reply->end() && it->is_string())
            id = it->get<std::string>();
    // The id goes into request paths later: anything but the id's shape is no id at all.
    if (!check_public_playlist_id(id))
        return fail("No playlist id came back.");
    // The fingerprint, name and position return as they came in, for the receiver to match the
    // playlist. song_ids lists every song, local ones included, so it can be longer than the
    // uploaded track list.
    Published p{fingerprint, name, std::move(id), position, {}};
    p.song_ids.reserve(songs.size());
    for (const auto& t : songs)
        p.song_ids.push_back(t.id);
    return AccountEvent{std::move(p)};
}

// The id becomes part of the path, so it is checked before the request; ten letters and digits
// need no escaping there.
AccountResult unpublish_playlist(const std::string& public_id) {
    if (auto ok = check_public_playlist_id(public_id); !ok)
        return fail(ok.error());
    auto reply = accounts_request("DELETE", "/playlists/" + public_id, std::nullopt, true);
    if (!reply)
        return fail(reply.error());
    return AccountEvent{Unpublished{public_id}};
}

AccountResult update_public_playlist(const std::string& public_id, const std::string& name,
                                     const std::vector<Track>& songs, uint64_t fingerprint) {
    if (auto ok = check_public_playlist_id(public_id); !ok)
        return fail(ok.error());
    auto reply = accounts_request("PUT", "/playlists/" + public_id, playlist_body(name, songs), true);
    if (reply)
        return AccountEvent{PublicUpdated{fingerprint, public_id}};
    // An error with this wording is taken to mean the playlist is already off the public side, so
    // it becomes an Unpublished event. The match is on the message text: rewording it would turn
    // this case into a plain failure.
    if (reply.error().find("isn't public") != std::string::npos)
        return AccountEvent{Unpublished{public_id}};
    return fail(reply.error());
}

} // namespace account_calls

// Thread bodies take their inputs by value because the caller may have moved on while the request
// runs; the account_calls functions can then borrow them by reference.
void sign_in_thread(std::string user, std::string password, AccountSender tx, std::function<void()> wake) {
    report(account_calls::sign_in(user, password), tx, wake);
}

void sign_up_thread(std::string user, std::string email, std::string password, std::string birthdate,
                    AccountSender tx, std::function<void()> wake) {
    report(account_calls::sign_up(user, email, password, birthdate), tx, wake);
}

void reset_start_thread(std::string who, AccountSender tx, std::function<void()> wake) {
    report(account_calls::reset_start(who), tx, wake);
}

void reset_finish_thread(std::string who, std::string code, std::string password, AccountSender tx,
                         std::function<void()> wake) {
    report(account_calls::reset_finish(who, code, password), tx, wake);
}

void change_email_thread(std::string email, std::string password, AccountSender tx, std::function<void()> wake) {
    report(account_calls::change_email(email, password), tx, wake);
}

void change_password_thread(std::string old_password, std::string new_password, AccountSender tx,
                            std::function<void()> wake) {
    report(account_calls::change_password(old_password, new_password), tx, wake);
}

void delete_account_thread(std::string password, AccountSender tx, std::function<void()> wake) {
    report(account_calls::delete_account(password), tx, wake);
}

void save_public_profile_thread(std::string bio, std::optional<std::string> forget_page, AccountSender tx,
                                std::function<void()> wake) {
    report(account_calls::save_public_profile(bio, std::move(forget_page)), tx, wake);
}

void sign_out_thread(AccountSender tx, std::function<void()> wake) {
    report(account_calls::sign_out(), tx, wake);
}

void refresh_account_thread(AccountSender tx, std::function<void()> wake) {
    report(account_calls::refresh_account(), tx, wake);
}

void report_playlist_thread(std::string public_id, AccountSender tx, std::function<void()> wake) {
    report(account_calls::report_playlist(public_id), tx, wake);
}

void publish_playlist_thread(std::string name, std::vector<Track> songs, uint64_t fingerprint,
                             std::optional<size_t> position, AccountSender tx, std::function<void()> wake) {
    report(account_calls::publish_playlist(name, songs, fingerprint, position), tx, wake);
}

void unpublish_playlist_thread(std::string public_id, AccountSender tx, std::function<void()> wake) {
    report(account_calls::unpublish_playlist(public_id), tx, wake);
}

void update_public_playlist_thread(std::string public_id, std::string name, std::vector<Track> songs,
                                   uint64_t fingerprint, AccountSender tx, std::function<void()> wake) {
    report(account_calls::update_public_playlist(public_id, name, songs, fingerprint), tx, wake);
}

void sync_avatar_thread(std::optional<std::filesystem::path> picture) {
    if (picture)
        (void)upload_avatar(*picture);
    else
        (void)accounts_request("DELETE", "/me/avatar", std::nullopt, true);
    // Runs after a failed upload or removal too; the own page then counts as stale and the next
    // frame that asks for it starts a new fetch.
    expire_profile_cache();
}

void sync_bio_thread(std::string bio) {
    (void)update_profile_bio(bio);
    expire_profile_cache();
}

} // namespace vorna
