#pragma once
// The records the program reads from the accounts server's replies, and the JSON form of the songs
// it sends when a playlist goes public. Readers are strict: a repeated key or a value of the wrong
// type makes the whole reply unreadable; keys a record does not have are skipped.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "library/track.h"

namespace vorna {

// One account as other users see it.
struct User {
    std::string username;
    std::string bio;
    uint64_t created = 0;              // Unix seconds
    std::optional<std::string> avatar; // picture link (http or https only)
    bool operator==(const User&) const = default;
};

// One public playlist in a user's list.
struct Listed {
    std::string id;
    std::string name;
    std::optional<std::string> cover; // http or https only
    uint64_t count = 0;
    uint64_t updated = 0;
    bool operator==(const Listed&) const = default;
};

// The reply of "/users/{name}".
struct UserPage {
    User user;
    std::vector<Listed> playlists;
    bool operator==(const UserPage&) const = default;
};

// One public playlist with its songs, the reply of "/playlists/{id}".
struct Public {
    std::string id;
    std::string name;
    std::string description;
    std::string username;
    std::optional<std::string> cover; // http or https only
    uint64_t created = 0;
    uint64_t updated = 0;
    std::vector<Track> tracks; // never a "local:" song; picture links http or https only
    bool operator==(const Public&) const = default;
};

// The readers. A failure's text is for logs only; callers show their own.
Result<User> user_from_json(const nlohmann::json& value);
Result<Listed> listed_from_json(const nlohmann::json& value);
Result<UserPage> user_page_from_json(const nlohmann::json& value);
Result<Public> public_from_json(const nlohmann::json& value);
// One song object of a public playlist, its picture links http or https only (the Public reader
// leaves out songs naming local files).
Result<Track> public_track_from_json(const nlohmann::json& value);

// The songs of a playlist as the server takes them: keys in ascending order, the artwork never
// sent, "rank" only when it is not 0.
nlohmann::json tracks_to_json(const std::vector<const Track*>& songs);

// A picture link from outside kept only when it is http or https.
std::optional<std::string> web_link_only(std::optional<std::string> link); // defined with the import records

} // namespace vorna
