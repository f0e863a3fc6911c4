#pragma once
// The account operations: signing in and up, the sign-in reply, the age gate, the profile text, and
// the small tests the forms and the jobs share; then other users' pages, public playlists, the user
// search and the store of the signed-in user's own page. Server calls block: they run on job threads.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "library/track.h"
#include "net/account.h"
#include "online/accounts/accounts_records.h"

namespace vorna {

// A calendar date (UTC).
struct CivilDate {
    int64_t year = 1970;
    uint32_t month = 1; // 1-12
    uint32_t day = 1;   // 1-31
    bool operator==(const CivilDate&) const = default;
};

// Today's UTC date from the system clock (a time before 1970 counts as 1 January 1970).
CivilDate today_civil_date();
// The UTC date of a count of days since 1970-01-01.
CivilDate civil_from_days(int64_t days);

// POST "/login" and "/signup"; a success stores the new session.
Result<Session> accounts_login(std::string_view username, std::string_view password);
Result<Session> accounts_signup(std::string_view username, std::string_view email, std::string_view password,
                                std::string_view birthdate);
// A sign-in reply: a text token and user name, neither empty, else an error; stores the session.
Result<Session> apply_sign_in_reply(const nlohmann::json& reply);

// The age gate: the birthdate as "YYYY-MM-DD", or "Enter your birthday." / "You need to be at least
// 13 to make a Vorna account.". month_first is true exactly when the UI language is English. A
// refusal for age writes the marker "no-signup" into the data folder, and the marker refuses every
// later sign-up. `today` replaces the clock in tests.
Result<std::string> check_signup_age(std::string_view birthday, bool month_first,
                                     std::optional<CivilDate> today = std::nullopt);

// PUT "/me" with the profile text.
Result<void> update_profile_bio(std::string_view bio);

// Ten ASCII letters or digits, else "That playlist link isn't right.".
Result<void> check_public_playlist_id(std::string_view id);
// The songs that may go to the server (ids not starting "local:"), in order.
std::vector<const Track*> songs_without_local(const std::vector<Track>& songs);
bool looks_like_email(std::string_view text);

// Other users' pages (no sign-in).
// GET "/users/{name lower-cased}"; "There's no one called that." for a name that is not 1 to 20
// ASCII letters, digits, "." or "_" (nothing is sent).
Result<UserPage> fetch_user_page(std::string_view name);
// The query reduced to what user names hold: lower-cased ASCII letters, digits, "." and "_", at most 20.
std::string user_search_text(std::string_view query);
// Users whose names match the query; empty for a query of fewer than 2 name characters, with online
// features off, or on any failure. Never fails.
std::vector<User> accounts_user_search(std::string_view query);

// The signed-in user's own page as the server shows it, shared by the profile page and the jobs.
struct UserPageStore {
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    std::mutex mutex; // guards key, page, fetched_at
    std::optional<std::string> key;
    std::optional<UserPage> page;
    std::chrono::steady_clock::time_point fetched_at{};
    Clock clock; // the monotonic clock (steady_clock when empty)

    std::chrono::steady_clock::time_point now() const;
};

// The process-wide store.
UserPageStore& user_page_store();

// The refresh rule, each frame the profile page is drawn while signed in as `name`: when the store
// is not fresh for the name (another key, or fetched 60 s ago or more), it is re-keyed (keeping a
// page of the same name) and `start_fetch` is called with the name while the lock is held. Returns
// a copy of the stored page.
std::optional<UserPage> own_page_for_frame(UserPageStore& store, const std::string& name,
                                           const std::function<void(std::string)>& start_fetch);

// Thread body: fetches the page and, when the store is still keyed by the name, stores it; a
// success asks for a repaint, a failure leaves the store as it was.
void fetch_user_page_thread(std::string name, std::function<void()> wake, UserPageStore* store = nullptr);
// Makes the store stale, so that the next draw of the profile page fetches again.
void expire_profile_cache(UserPageStore* store = nullptr);
// Thread body at start-up: when the server's account has no avatar, uploads the local picture.
// Every failure is ignored.
void profile_lookup_job(std::string username, std::filesystem::path picture);

} // namespace vorna
