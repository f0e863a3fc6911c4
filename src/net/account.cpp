#include "net/account.h"

#include <algorithm>
#include <fstream>
#include <memory>
#include <mutex>
#include <unordered_set>
#include <vector>

#include <curl/curl.h>
#include <fmt/format.h>

#include "base/fileops.h"
#include "base/held.h"
#include "base/json_reader.h"
#include "base/paths.h"
#include "base/unicode.h"
#include "net/net.h"
#include "platform/secret_store.h"

#ifndef VORNA_ACCOUNTS_URL
#define VORNA_ACCOUNTS_URL "https://accounts.vorna.app"
#endif

namespace vorna {
namespace fs = std::filesystem;
using Json = nlohmann::json;
namespace json_rd = vorna::json;

namespace {

constexpr size_t reply_limit = size_t{8} * 1024 * 1024;

enum class CopyState { NotRead, None, Some };
std::mutex session_m; // guards copy_state, session_copy and account.json
CopyState copy_state = CopyState::NotRead;
Session session_copy;

fs::path account_file() {
    return data_dir() / "account.json";
}

bool loopback_host(const std::string& host) {
    if (host == "localhost" || host == "[::1]" || host == "::1")
        return true;
    return host.rfind("127.", 0) == 0 && host.find_first_not_of("0123456789.") == std::string::npos;
}

// Scheme and host of an address, lower-cased, through the client's own URL parser.
std::optional<std::pair<std::string, std::string>> scheme_and_host(const std::string& url) {
    CURLU* u = curl_url();
    if (!u)
        return std::nullopt;
    std::optional<std::pair<std::string, std::string>> out;
    if (curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
        char* scheme = nullptr;
        char* host = nullptr;
        if (curl_url_get(u, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
            curl_url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK) {
            std::string s(scheme), h(host);
            for (auto& c : s)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            for (auto& c : h)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            out.emplace(s, h);
        }
        curl_free(scheme);
        curl_free(host);
    }
    curl_url_cleanup(u);
    return out;
}

// Reads account.json: keys in any order, unknown keys skipped, a repeated key or a wrong type fails.
struct StoredAccount {
    std::optional<std::string> token; // only in files of older versions
    std::string username;
    std::string email;
};

constexpr json_rd::Field<StoredAccount> account_fields[] = {
    {"token",
     [](json_rd::Reader& r, StoredAccount& a) {
         std::string t;
         if (!r.read(t))
             return false;
         a.token = std::move(t);
         return true;
     }},
    {"username", [](json_rd::Reader& r, StoredAccount& a) { return r.read(a.username); }, true},
    {"email", [](json_rd::Reader& r, StoredAccount& a) { return r.read(a.email); }},
};
constexpr json_rd::Record<StoredAccount> account_record{"struct Session", account_fields};

std::optional<StoredAccount> parse_account(const std::string& text) {
    StoredAccount a;
    auto ok = json_rd::read_text(
        text, [&](json_rd::Reader& r) { return json_rd::read_record(r, account_record, a); });
    if (!ok)
        return std::nullopt;
    return a;
}

std::string account_text(const Session& s) {
    return fmt::format(R"({{"username":{},"email":{}}})", Json(s.username).dump(), Json(s.email).dump());
}

std::optional<Session> read_session_locked() {
    const auto path = account_file();
    auto text = read_data_file(path, 1 << 20);
    if (!text)
        return std::nullopt;
    auto stored = parse_account(*text);
    if (!stored)
        return std::nullopt;
    Session s;
    s.username = stored->username;
    s.email = stored->email;
    if (stored->token) {
        s.token = *stored->token;
        // Older versions kept the token in the clear: move it into protected storage and rewrite
        // the file without it. When protected storage takes nothing, the file stays as it was.
        if (secret_save(session_token_secret, s.token))
            (void)write_private_file(path, account_text(s));
        return s;
    }
    auto token = secret_load(session_token_secret);
    if (!token)
        return std::nullopt;
    s.token = *token;
    return s;
}

} // namespace

namespace {

// Walks a text and stops at the first key met twice in one object, past 1024 open lists and
// objects (each level would cost the value far more than its bytes, and no reply nests near that), or
// at more lists and objects than the text's size allows (see `tree_container_text_bytes`). The keys of
// each open object are kept in a set of their own, made at its first key, so neither many keys nor deep
// nesting cost more than their length.
struct DuplicateKeyCheck final : nlohmann::json_sax<Json> {
    static constexpr size_t max_depth = 1024;
    explicit DuplicateKeyCheck(size_t text_size) : text_size(text_size) {}
    std::vector<std::unique_ptr<std::unordered_set<std::string>>> open; // innermost last
    size_t depth = 0;
    size_t text_size;
    HeldRecords held;
    bool enter() {
        return ++depth <= max_depth && held.count(tree_container_text_bytes, text_size, held_free_in_reply);
    }

    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override {
        open.emplace_back();
        return enter();
    }
    bool key(string_t& k) override {
        auto& keys = open.back();
        if (!keys)
            keys = std::make_unique<std::unordered_set<std::string>>();
        return keys->insert(k).second;
    }
    bool end_object() override {
        open.pop_back();
        --depth;
        return true;
    }
    bool start_array(std::size_t) override { return enter(); }
    bool end_array() override {
        --depth;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }
};

} // namespace

Json parse_without_duplicates(std::string_view text) {
    // The check walks the text first, then the value is read without a callback: the library's
    // callback reading looks through the whole enclosing list at every closed object.
    DuplicateKeyCheck check(text.size());
    if (!Json::sax_parse(text, &check))
        return nullptr;
    Json value = Json::parse(text, nullptr, false);
    if (value.is_discarded())
        return nullptr;
    return value;
}

std::string without_secret(std::string message, std::string_view secret) {
    if (secret.empty())
        return message;
    // One pass into a new text; replacing in place would move the tail at every occurrence.
    std::string out;
    size_t done = 0;
    for (size_t at = message.find(secret); at != std::string::npos; at = message.find(secret, done)) {
        out.append(message, done, at - done);
        out += "…";
        done = at + secret.size();
    }
    if (done == 0)
        return message;
    out.append(message, done);
    return out;
}

std::string accounts_base_url() {
    std::string base = VORNA_ACCOUNTS_URL;
    if (auto v = env_var("VORNA_DEBUG_ACCOUNTS"); v && is_valid_utf8(*v))
        base = *v;
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    if (base.empty())
        return base;
    auto parts = scheme_and_host(base);
    if (!parts)
        return {};
    if (parts->first == "https")
        return base;
    if (parts->first == "http" && loopback_host(parts->second))
        return base;
    return {};
}

std::optional<Session> load_account_session() {
    std::lock_guard lock(session_m);
    if (copy_state == CopyState::NotRead) {
        auto s = read_session_locked();
        copy_state = s ? CopyState::Some : CopyState::None;
        if (s)
            session_copy = *s;
    }
    if (copy_state == CopyState::Some)
        return session_copy;
    return std::nullopt;
}

void store_account_session(const std::optional<Session>& session) {
    std::lock_guard lock(session_m);
    auto path = account_file();
    if (!session) {
        remove_file(path);
        secret_erase(session_token_secret);
        copy_state = CopyState::None;
        session_copy = {};
        return;
    }
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    (void)write_private_file(path, account_text(*session));
    secret_save(session_token_secret, session->token);
    copy_state = CopyState::Some;
    session_copy = *session;
}

void forget_account_session_copy() {
    std::lock_guard lock(session_m);
    copy_state = CopyState::NotRead;
    session_copy = {};
}

Result<Json> accounts_request(const std::string& method, const std::string& path,
                              const std::optional<Json>& body, bool needs_sign_in) {
    const std::string base = accounts_base_url();
    if (base.empty())
        return fail("Online features aren't set up in this version of Vorna.");
    Request r;
    r.url = base + path;
    r.fail_on_status = false;
    r.drop_headers = {"Accept"}; // the server gets no Accept header, not even the client's own
    // Passwords and the token go to the accounts server alone: a redirect is an answer, not a way on.
    r.follow_redirects = false;
    std::string token;
    if (needs_sign_in) {
        auto session = load_account_session();
        if (!session)
            return fail("Please sign in first.");
        token = session->token;
        r.headers.emplace_back("Authorization", "Bearer " + session->token);
    } else if (auto session = load_account_session()) {
        token = session->token; // only to keep it out of what is shown
    }
    bool carries_body = false;
    if (method == "GET") {
        r.method = "GET";
    } else if (method == "DELETE") {
        r.method = "DELETE";
        carries_body = body.has_value();
    } else {
        r.method = method == "PUT" ? "PUT" : "POST";
        carries_body = true;
    }
    if (carries_body) {
        // Ill-formed UTF-8 in a typed text becomes U+FFFD rather than an exception.
        r.body = body ? body->dump(-1, ' ', false, Json::error_handler_t::replace) : std::string("{}");
        r.headers.emplace_back("Content-Type", "application/json; charset=utf-8");
    }

    auto reply = api_agent().send(r);
    if (!reply)
        return fail(net_error_text(reply.error()));
    auto text = reply->read_all(reply_limit);
    if (!text)
        return fail(fmt::format("Couldn't read the reply ({})", text.error().detail));
    if (!is_valid_utf8(*text))
        return fail("Couldn't read the reply (the reply isn't valid UTF-8)");
    Json value = parse_without_duplicates(*text);
    const int status = reply->status();
    if (status >= 200 && status <= 299)
        return value;
    std::string message = fmt::format("The accounts server returned an error (HTTP {}).", status);
    if (value.is_object())
        if (auto it = value.find("error"); it != value.end() && it->is_string())
            message = it->get<std::string>();
    // A server text that repeats the sign-in key is shown with the key cut out.
    message = without_secret(std::move(message), token);
    if (needs_sign_in && status == 401 && message == "Please sign in again.")
        store_account_session(std::nullopt);
    return fail(message);
}

} // namespace vorna
