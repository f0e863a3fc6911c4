/*
 * Holds the rules and requests behind Vorna accounts. Login, sign-up and password-reset replies
 * all go through apply_sign_in_reply, which saves the session once the reply has proved usable.
 * User names and search texts that end up in a request path are first held to letters, digits, "."
 * and "_". The own profile page lives in a mutex-guarded store: the frame reads it and starts
 * fetches, a worker fills it in, and expire_profile_cache ages it after an edit.
 */
#include "online/accounts/accounts.h"

#include <charconv>
#include <fstream>

#include "base/paths.h"
#include "base/unicode.h"
#include "online/accounts/avatar.h"

namespace vorna {
using Json = nlohmann::json;
namespace fs = std::filesystem;

namespace {

std::string trimmed(std::string_view text) {
    return std::string(trim_white_space(text));
}

bool name_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_';
}

constexpr const char* birthday_text = "Enter your birthday.";
constexpr const char* too_young_text = "You need to be at least 13 to make a Vorna account.";

bool leap(int64_t y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// m must be 1 to 12, as it indexes the table; check_signup_age tests the month before calling.
uint32_t days_in_month(int64_t y, uint32_t m) {
    static constexpr uint32_t days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && leap(y) ? 29 : days[m - 1];
}

// Three unsigned 32-bit numbers split at " ", "-", "." and "/", an optional "+" before each.
std::optional<std::array<uint32_t, 3>> three_numbers(std::string_view text) {
    std::array<uint32_t, 3> out{};
    size_t count = 0;
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == ' ' || c == '-' || c == '.' || c == '/') {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < text.size() && text[end] != ' ' && text[end] != '-' && text[end] != '.' && text[end] != '/')
            ++end;
        std::string_view piece = text.substr(i, end - i);
        i = end;
        if (piece.starts_with('+'))
            piece.remove_prefix(1);
        if (piece.empty() || piece.find_first_not_of("0123456789") != std::string_view::npos)
            return std::nullopt;
        uint32_t value = 0;
        auto [p, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
        // 4294967296 is all digits but overflows 32 bits and fails here.
        if (ec != std::errc() || p != piece.data() + piece.size())
            return std::nullopt;
        if (count == 3)
            return std::nullopt;
        out[count++] = value;
    }
    if (count != 3)
        return std::nullopt;
    return out;
}

} // namespace

// Years are counted from 1 March so that the leap day falls last. Day 0 becomes 719468: era 4, day
// 135080 of it, year 369 of the era, day 306 of that year, mp 10, which gives 1970-01-01.
CivilDate civil_from_days(int64_t z) {
    // Days to the proleptic Gregorian calendar over 400-year eras.
    z += 719468;
    // Division truncates towards zero, so a negative z is shifted first to round down: -1 lands in
    // era -1 with doe 146096, not in era 0.
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t d = doy - (153 * mp + 2) / 5 + 1;
    const int64_t m = mp < 10 ? mp + 3 : mp - 9;
    const int64_t y = yoe + era * 400 + (m <= 2 ? 1 : 0);
    return {y, static_cast<uint32_t>(m), static_cast<uint32_t>(d)};
}

CivilDate today_civil_date() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const int64_t secs = std::chrono::duration_cast<std::chrono::seconds>(now).count();
    // Whole UTC days; a clock set before 1970 counts as day 0.
    return civil_from_days(secs < 0 ? 0 : secs / 86400);
}

Result<Session> apply_sign_in_reply(const Json& reply) {
    if (!reply.is_object())
        return fail("No sign-in key came back.");
    auto token = reply.find("token");
    if (token == reply.end() || !token->is_string())
        return fail("No sign-in key came back.");
    Session s;
    s.token = token->get<std::string>();
    // A missing path yields null and then an empty string. An empty email is accepted, an empty
    // user name is not.
    const auto username = reply.value(Json::json_pointer("/user/username"), Json());
    const auto email = reply.value(Json::json_pointer("/user/email"), Json());
    s.username = username.is_string() ? username.get<std::string>() : std::string();
    s.email = email.is_string() ? email.get<std::string>() : std::string();
    // An empty token or name would show "Signed in as @" while every signed-in call fails.
    if (s.token.empty() || s.username.empty())
        return fail("Couldn't read the reply (the sign-in reply has no key or user name)");
    // Reached after all checks, so an unusable reply leaves an earlier session in place.
    store_account_session(s);
    return s;
}

Result<Session> accounts_login(std::string_view username, std::string_view password) {
    Json body = Json::object();
    body["password"] = std::string(password);
    body["username"] = trimmed(username);
    auto reply = accounts_request("POST", "/login", body, false);
    if (!reply)
        return fail(reply.error());
    return apply_sign_in_reply(*reply);
}

Result<Session> accounts_signup(std::string_view username, std::string_view email, std::string_view password,
                                std::string_view birthdate) {
    Json body = Json::object();
    body["birthdate"] = std::string(birthdate);
    body["email"] = trimmed(email);
    body["password"] = std::string(password);
    body["username"] = trimmed(username);
    auto reply = accounts_request("POST", "/signup", body, false);
    if (!reply)
        return fail(reply.error());
    return apply_sign_in_reply(*reply);
}

// Returns the birthday as "YYYY-MM-DD" or the text to show. The marker is tested first: once an
// under-13 answer has left it, a different date gets the same refusal.
Result<std::string> check_signup_age(std::string_view birthday, bool month_first, std::optional<CivilDate> today) {
    const fs::path marker = data_dir() / "no-signup";
    std::error_code ec;
    if (fs::exists(marker, ec))
        return fail(too_young_text);
    auto numbers = three_numbers(birthday);
    if (!numbers)
        return fail(birthday_text);
    auto [a, b, c] = *numbers;
    int64_t year;
    uint32_t month, day;
    // A first number of 1000 or more is taken as the year, so "2001-4-9" ignores month_first.
    // "4/9/2001" is 9 April with month_first and 4 September without.
    if (a >= 1000) {
        year = a, month = b, day = c;
    } else if (month_first) {
        month = a, day = b, year = c;
    } else {
        day = a, month = b, year = c;
    }
    // The month range comes before days_in_month, which would otherwise read outside its table.
    // The year test refuses two-digit years such as "4/9/01".
    if (month < 1 || month > 12 || year < 1000 || day < 1 || day > days_in_month(year, month))
        return fail(birthday_text);
    const CivilDate t = today ? *today : today_civil_date();
    const auto key = [](int64_t y, uint32_t m, uint32_t d) { return std::tuple(y, m, d); };
    if (key(year, month, day) > key(t.year, t.month, t.day))
        return fail(birthday_text);
    // Born 2010-06-15 and today 2023-06-14: 13 by year, minus one as the birthday is a day away,
    // so 12. A day later it is 13.
    int64_t age = t.year - year;
    if (month > t.month || (month == t.month && day > t.day))
        --age;
    if (age > 120)
        return fail(birthday_text);
    if (age < 13) {
        // Only its presence matters; the folder is not made for it and a failure is ignored.
        std::ofstream(marker, std::ios::binary | std::ios::trunc);
        return fail(too_young_text);
    }
    char out[32];
    std::snprintf(out, sizeof out, "%04lld-%02u-%02u", static_cast<long long>(year), month, day);
    return std::string(out);
}

Result<void> update_profile_bio(std::string_view bio) {
    Json body = Json::object();
    body["bio"] = std::string(bio);
    auto reply = accounts_request("PUT", "/me", body, true);
    if (!reply)
        return fail(reply.error());
    return {};
}

Result<void> check_public_playlist_id(std::string_view id) {
    if (id.size() != 10)
        return fail("That playlist link isn't right.");
    for (char c : id)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return fail("That playlist link isn't right.");
    return {};
}

// The pointers lead into songs, so the result is valid while that vector lives unchanged. Order is
// kept.
std::vector<const Track*> songs_without_local(const std::vector<Track>& songs) {
    std::vector<const Track*> out;
    out.reserve(songs.size());
    for (const auto& t : songs)
        if (!t.id.starts_with("local:"))
            out.push_back(&t);
    return out;
}

bool looks_like_email(std::string_view text) {
    const std::string_view t = trim_white_space(text);
    const size_t at = t.find('@');
    if (at == std::string_view::npos || at == 0)
        return false;
    // Goes character by character, not byte by byte, to find white space outside ASCII as well.
    size_t pos = 0;
    while (pos < t.size()) {
        if (is_white_space(next_char(t, pos)))
            return false;
    }
    const std::string_view domain = t.substr(at + 1);
    if (domain.find('@') != std::string_view::npos || domain.find('.') == std::string_view::npos)
        return false;
    if (domain.front() == '.' || domain.back() == '.' || domain.find("..") != std::string_view::npos)
        return false;
    return true;
}

// Other users' pages.

Result<UserPage> fetch_user_page(std::string_view name) {
    if (name.empty() || name.size() > 20)
        return fail("There's no one called that.");
    std::string lower;
    for (char c : name) {
        if (!name_char(c))
            return fail("There's no one called that.");
        lower += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    auto reply = accounts_request("GET", "/users/" + lower, std::nullopt, false);
    if (!reply)
        return fail(reply.error());
    auto page = user_page_from_json(*reply);
    if (!page)
        return fail("The accounts server sent something Vorna couldn't read.");
    return page;
}

std::string user_search_text(std::string_view query) {
    std::string out;
    // "J. Doé" becomes "j.do": spaces and the bytes of non-ASCII letters are dropped, and the
    // limit of 20 counts kept characters.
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
        if (!user)
            return {};
        out.push_back(std::move(*user));
    }
    return out;
}

// The own page store.

std::chrono::steady_clock::time_point UserPageStore::now() const {
    return clock ? clock() : std::chrono::steady_clock::now();
}

UserPageStore& user_page_store() {
    static UserPageStore store;
    return store;
}

std::optional<UserPage> own_page_for_frame(UserPageStore& store, const std::string& name,
                                           const std::function<void(std::string)>& start_fetch) {
    std::lock_guard lock(store.mutex);
    const auto now = store.now();
    const bool same = store.key && *store.key == name;
    const bool fresh = same && (store.fetched_at > now || now - store.fetched_at < std::chrono::seconds(60));
    if (!fresh) {
        // A stale page of the same user stays visible during the refetch; another user's page must
        // not.
        if (!same)
            store.page.reset();
        store.key = name;
        // Stamped when the fetch starts, so a slow or failed one isn't restarted on each frame but
        // after 60 seconds.
        store.fetched_at = now;
        // Called with the mutex held: it must start the work elsewhere, since
        // fetch_user_page_thread run in place would lock the same mutex again.
        start_fetch(name);
    }
    return store.page;
}

void fetch_user_page_thread(std::string name, std::function<void()> wake, UserPageStore* store) {
    UserPageStore& s = store ? *store : user_page_store();
    // Fetched before taking the lock, so frames don't wait on the network. A failure keeps the old
    // page and wakes no one.
    auto page = fetch_user_page(name);
    if (!page)
        return;
    {
        std::lock_guard lock(s.mutex);
        // The user may have changed during the request; a late page for the old name is dropped.
        if (s.key && *s.key == name)
            s.page = std::move(*page);
    }
    if (wake)
        wake();
}

void expire_profile_cache(UserPageStore* store) {
    UserPageStore& s = store ? *store : user_page_store();
    std::lock_guard lock(s.mutex);
    if (!s.key)
        return;
    const auto now = s.now();
    // 120 seconds is past the 60-second window, so the next own_page_for_frame fetches again while
    // the old page stays. The test keeps the time from falling before the clock's epoch.
    if (now.time_since_epoch() >= std::chrono::seconds(120))
        s.fetched_at = now - std::chrono::seconds(120);
}

void profile_lookup_job(std::string username, fs::path picture) {
    auto page = fetch_user_page(username);
    // Uploads when the page was read and shows no picture; a failed lookup uploads nothing, so an
    // existing picture isn't replaced blindly.
    if (page && !page->user.avatar)
        (void)upload_avatar(picture);
}

} // namespace vorna
