#pragma once
// Other people's accounts on the accounts server: the user record and the user search that runs
// beside the catalogue searches.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"

namespace vorna {

// One account as other users see it.
struct User {
    std::string username;
    std::string bio;
    uint64_t created = 0;              // Unix seconds
    std::optional<std::string> avatar; // picture link
    bool operator==(const User&) const = default;
};

// A user object of an accounts-server reply: every key optional, other keys skipped, a wrong type
// fails (avatar may be null; created a non-negative integer).
Result<User> user_from_json(const nlohmann::json& value);

// The query reduced to what user names hold: lower-cased ASCII letters, digits, "." and "_", at most 20.
std::string user_search_text(std::string_view query);

// Users whose names match the query; empty for a query of fewer than 2 name characters, with online
// features off, or on any failure. Never fails.
std::vector<User> accounts_user_search(std::string_view query);

} // namespace vorna
