/*
 * Searches the accounts server for users: the typed query is cut down to name characters, put
 * straight into the request path, and the reply's "users" array is parsed record by record.
 * Trouble at any step gives an empty list, so callers can't tell a failed search from one without
 * matches.
 */
#include "online/accounts.h"

#include "base/unicode.h"
#include "net/account.h"

namespace vorna {

Result<User> user_from_json(const nlohmann::json& value) {
    if (!value.is_object())
        return fail("a user is not an object");
    User user;
    for (auto it = value.begin(); it != value.end(); ++it) {
        const std::string& key = it.key();
        const nlohmann::json& v = it.value();
        if (key == "username" || key == "bio") {
            if (!v.is_string())
                return fail("invalid type for `" + key + "`");
            (key == "username" ? user.username : user.bio) = v.get<std::string>();
        } else if (key == "created") {
            // An integer stored as signed passes when it isn't negative, so 5 is accepted however
            // the JSON value holds it; -1 and 1.5 fail.
            if (!v.is_number_unsigned() && !(v.is_number_integer() && v.get<int64_t>() >= 0))
                return fail("invalid type for `created`");
            user.created = v.get<uint64_t>();
        } else if (key == "avatar") {
            if (v.is_null())
                user.avatar.reset();
            else if (v.is_string())
                user.avatar = v.get<std::string>();
            else
                return fail("invalid type for `avatar`");
        }
    }
    return user;
}

std::string user_search_text(std::string_view query) {
    std::string out;
    // Lower-casing first lets capitals survive the filter: "Ann Lee!" becomes "annlee".
    for (char c : lowercase_text(query)) {
        if (out.size() == 20)
            break;
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_')
            out += c;
    }
    return out;
}

std::vector<User> accounts_user_search(std::string_view query) {
    const std::string q = user_search_text(query);
    if (q.size() < 2 || accounts_base_url().empty())
        return {};
    auto reply = accounts_request("GET", "/search?q=" + q, std::nullopt, false);
    if (!reply || !reply->is_object())
        return {};
    auto users = reply->find("users");
    if (users == reply->end() || !users->is_array())
        return {};
    std::vector<User> out;
    out.reserve(users->size());
    for (const auto& element : *users) {
        auto user = user_from_json(element);
        // One unreadable user drops the ones already parsed as well.
        if (!user)
            return {};
        out.push_back(std::move(*user));
    }
    return out;
}

} // namespace vorna
