#pragma once
// A fake accounts server over the fake web server: accounts with passwords and tokens, public
// playlists, user pages, the user search, password resets and reports, every request recorded by
// the web server, and switches that make a route answer something else.
//
//   FakeServer web({"accounts.example.test"});
//   FakeAccounts accounts(web, "accounts.example.test");
//   accounts.add_user({"anna", "secret123", "anna@example.com"});
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "fakes/fake_server.h"

namespace vorna::fakes {

struct FakeAccount {
    std::string username;
    std::string password;
    std::string email;
    std::string bio;
    std::optional<std::string> avatar;
    uint64_t created = 1700000000;
};

struct FakePublic {
    std::string id;
    std::string owner;
    std::string name;
    nlohmann::json tracks = nlohmann::json::array();
    uint64_t created = 1700000100;
    uint64_t updated = 1700000100;
    std::string description;
    nlohmann::json cover = nullptr;
};

class FakeAccounts {
public:
    FakeAccounts(FakeServer& server, std::string host);

    // Adds (or replaces) an account; its page is served at /users/{lower-cased name}.
    void add_user(FakeAccount account);
    // Adds a public playlist and serves it at /playlists/{id}.
    void add_public(FakePublic playlist);
    // A token that the server accepts for the user.
    std::string issue_token(const std::string& username);

    // Every request to "{method} {path}" gets this reply until cleared (stalls, errors, bad bodies).
    void force(const std::string& method, const std::string& path, Reply reply);
    void clear_forced();

    std::vector<RecordedRequest> calls() const;
    std::vector<RecordedRequest> calls_to(const std::string& method, const std::string& path) const;

    std::optional<FakeAccount> user(const std::string& username) const;
    std::optional<FakePublic> playlist(const std::string& id) const;
    size_t playlist_count() const;

    // The code a reset asks for, and the id the next publish gets.
    std::string reset_code = "123456";
    std::string next_id = "Ab3dE5gH9k";
    // Whether /login and /signup answer without the user's e-mail address.
    bool hide_email = false;

    const std::string& host() const { return host_; }

private:
    Reply route(const std::string& key, const RecordedRequest& request);
    Reply handle(const std::string& key, const RecordedRequest& request);
    std::optional<std::string> signed_in(const RecordedRequest& request) const; // the user name
    nlohmann::json user_json(const FakeAccount& account) const;
    Reply session_reply(const FakeAccount& account);
    void serve_user(const std::string& lower);
    void serve_playlist(const std::string& id);

    FakeServer& server_;
    std::string host_;
    mutable std::mutex m_; // guards everything below
    std::map<std::string, FakeAccount> users_;  // by lower-cased name
    std::map<std::string, std::string> tokens_; // token → lower-cased name
    std::map<std::string, FakePublic> playlists_;
    std::map<std::string, Reply> forced_; // "{method} {path}"
    uint64_t token_counter_ = 0;
};

} // namespace vorna::fakes
