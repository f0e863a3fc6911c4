/*
 * Maps one string to a StartSwitch through a single if-else chain, in which a value either equals
 * a whole word or starts with a prefix whose remainder becomes the argument. Matching is
 * case-sensitive and trims nothing. The result starts from its defaults and a branch changes just
 * the fields it needs, so text that matches nothing returns those defaults. start_switch_from_env
 * fetches the strings and read_start_switch works on its arguments alone, so it can be called
 * without touching the environment.
 */
#include "app/start/switches.h"

#include <charconv>

#include "base/paths.h"
#include "base/tr.h"
#include "base/unicode.h"

namespace vorna {

namespace {

// On a match, rest gets what follows the prefix: "search:abc" with "search:" gives "abc", and
// "search:" alone succeeds with an empty rest. On a mismatch rest stays untouched.
bool take_prefix(std::string_view value, std::string_view prefix, std::string& rest) {
    if (!value.starts_with(prefix))
        return false;
    rest = std::string(value.substr(prefix.size()));
    return true;
}

// Decimal digits only, within 64 bits.
std::optional<uint64_t> parse_index(std::string_view digits) {
    if (digits.empty())
        return std::nullopt;
    for (char c : digits)
        if (c < '0' || c > '9')
            return std::nullopt;
    uint64_t value = 0;
    // Only digits get this far, so what can still fail here is overflow: 18446744073709551615 is
    // accepted, 18446744073709551616 gives none.
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return value;
}

StartSwitch::Account account(AccountMode mode) {
    StartSwitch::Account a;
    a.mode = mode;
    return a;
}

} // namespace

StartSwitch read_start_switch(const std::optional<std::string>& open,
                              const std::optional<std::string>& import) {
    using Page = StartSwitch::Page;
    StartSwitch s;
    // Checked before any matching, because the remainders are copied into the result as text.
    if (!open || !is_valid_utf8(*open))
        return s;
    const std::string_view v = *open;
    std::string rest;

    if (v == "liked")
        s.page = Page::Liked;
    else if (v == "liked-albums")
        s.page = Page::LikedAlbums;
    else if (v == "recent")
        s.page = Page::Recent;
    else if (v == "queue")
        s.page = Page::Queue;
    else if (v == "settings")
        s.page = Page::Settings;
    else if (v == "diagnostics")
        s.page_debug = "Diagnostics";
    else if (take_prefix(v, "settings:", rest)) {
        s.page = Page::Settings;
        s.settings_section = rest;
    }
    else if (take_prefix(v, "search:", rest)) {
        s.page = Page::Search;
        s.text = rest;
        s.focus_search = true;
    } else if (take_prefix(v, "artist:", rest)) {
        s.page = Page::Artist;
        s.text = rest;
    } else if (take_prefix(v, "public:", rest)) {
        s.page = Page::Public;
        s.text = rest;
    } else if (take_prefix(v, "user:", rest)) {
        s.page = Page::User;
        s.text = rest;
    } else if (take_prefix(v, "page:", rest)) {
        // The page field stays Home here; the request travels in page_debug, which is set even
        // when nothing follows the colon.
        s.page_debug = rest;
    } else if (take_prefix(v, "playlist:", rest)) {
        // "playlist:3" gives Local with index 3, while "playlist:" or "playlist:-1" leaves Home.
        // The index is not compared with the number of playlists here.
        if (auto index = parse_index(rest)) {
            s.page = Page::Local;
            s.playlist = *index;
        }
    } else if (v == "intro") {
        s.intro = true;
    } else if (v == "welcome") {
        s.intro = true;
        s.greeting = std::string(sample_greeting);
    } else if (v == "signin") {
        s.account = account(AccountMode::SignIn);
    } else if (v == "signup") {
        s.account = account(AccountMode::SignUp);
    } else if (v == "forgot") {
        s.account = account(AccountMode::ForgotPassword);
    } else if (v == "reset") {
        s.account = account(AccountMode::ResetPassword);
        // Kept in English like every notice; the dialog translates it when drawn.
        s.account->message = "If that account has an email address, a code is on its way. Check "
                             "your spam folder if it doesn't arrive in a minute.";
    } else if (v == "add-email") {
        s.account = account(AccountMode::Email);
        s.account->needs_email = true;
    } else if (v == "edit-profile") {
        s.edit_profile = true;
    } else if (v == "new-profile") {
        s.new_profile = true;
    } else if (v == "pick-artists") {
        s.open_artist_picker = true;
    } else if (v == "import") {
        s.open_import = true;
        // A missing or non-UTF-8 link still opens the dialog, with import_link left empty.
        if (import && is_valid_utf8(*import))
            s.import_link = *import;
    }
    return s;
}

StartSwitch start_switch_from_env() {
    const auto open = env_var("VORNA_DEBUG_OPEN");
    // The test of open comes first because dereferencing an empty optional is undefined; the
    // second variable is read only when the first is exactly "import".
    return read_start_switch(open, open && *open == "import" ? env_var("VORNA_DEBUG_IMPORT") : std::nullopt);
}

} // namespace vorna
