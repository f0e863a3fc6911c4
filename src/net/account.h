#pragma once
// The accounts-server client: its base address, the one call through which every request to it
// goes, and the saved sign-in session (account.json plus the token in protected storage).
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/result.h"

namespace vorna {

struct Session {
    std::string token; // bearer token; never written to account.json
    std::string username;
    std::string email;
    bool operator==(const Session&) const = default;
};

// VORNA_DEBUG_ACCOUNTS when set and valid UTF-8 (also empty), else the built-in address; trailing
// "/" removed. Empty means no online features. Only https, or http to this computer, is accepted:
// any other address is empty too, so the token never crosses the network in the clear.
std::string accounts_base_url();

// One call: method "GET", "DELETE", "PUT" or anything else for POST; path begins with "/".
Result<nlohmann::json> accounts_request(const std::string& method, const std::string& path,
                                        const std::optional<nlohmann::json>& body, bool needs_sign_in);

// A reply's JSON; a key twice in one object, like any unreadable text, gives null.
nlohmann::json parse_without_duplicates(std::string_view text);
// The text with each occurrence of the secret shown as "…".
std::string without_secret(std::string message, std::string_view secret);

std::optional<Session> load_account_session();
void store_account_session(const std::optional<Session>& session);

// The name under which the token is kept in protected storage.
inline constexpr const char* session_token_secret = "session-token";

// Tests: forget the process-wide copy, so that the next load reads the disk again.
void forget_account_session_copy();

} // namespace vorna
