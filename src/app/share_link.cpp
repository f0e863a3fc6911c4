// Recognising pasted share-page links.
#include "app/share_link.h"

#include <fmt/format.h>

#include "base/unicode.h"
#include "net/net.h"

namespace vorna {

namespace {

// Compares ranges directly, so the locale plays no part and bytes above 0x7F are simply refused.
bool ascii_alnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// One to 20 characters: "a.b_9" passes, "a b" does not. As "%" is refused, a percent-encoded name
// is never accepted.
bool is_user_name(std::string_view text) {
    if (text.empty() || text.size() > 20)
        return false;
    for (const char c : text)
        if (!ascii_alnum(c) && c != '.' && c != '_')
            return false;
    return true;
}

} // namespace

// The scheme has to go first, or the search for a slash would stop at the one inside "://". The
// result is a view into the constant share_site_base, so it stays valid for the whole run.
std::string_view share_site_host() {
    std::string_view host = share_site_base;
    if (const auto scheme = host.find("://"); scheme != std::string_view::npos)
        host.remove_prefix(scheme + 3);
    if (const auto slash = host.find('/'); slash != std::string_view::npos)
        host = host.substr(0, slash);
    return host;
}

bool is_public_playlist_id(std::string_view text) {
    if (text.size() != 10)
        return false;
    for (const char c : text)
        if (!ascii_alnum(c))
            return false;
    return true;
}

std::optional<Page> share_link_page(std::string_view text) {
    text = trim_white_space(text);
    if (text.find(share_site_host()) == std::string_view::npos &&
        text.find(project_pages_host) == std::string_view::npos && text.find("/Vorna/") == std::string_view::npos)
        return std::nullopt;
    const auto question = text.find('?');
    if (question == std::string_view::npos)
        return std::nullopt;
    std::string_view query = text.substr(question + 1);
    if (const auto hash = query.find('#'); hash != std::string_view::npos)
        query = query.substr(0, hash);

    // The page name decides which key counts: `id` needs "/p.html" and `name` needs "/u.html", so
    // "/p.html?name=bob" opens nothing.
    const bool playlist_page = text.find("/p.html") != std::string_view::npos;
    const bool user_page = text.find("/u.html") != std::string_view::npos;
    // Each round drops one part and its "&", so the loop ends. A value that fails its check does
    // not stop the search: in "id=bad&id=abcDEF1234" the second id is taken.
    while (true) {
        const auto amp = query.find('&');
        // For the last part `amp` is npos and substr takes all that is left, so that part is still
        // examined before the return below.
        const std::string_view part = query.substr(0, amp);
        if (const auto eq = part.find('='); eq != std::string_view::npos) {
            const std::string_view key = part.substr(0, eq);
            const std::string_view value = part.substr(eq + 1);
            if (key == "id" && playlist_page && is_public_playlist_id(value))
                return Page::public_playlist(std::string(value));
            if (key == "name" && user_page && is_user_name(value))
                return Page::user(std::string(value));
        }
        if (amp == std::string_view::npos)
            return std::nullopt;
        query.remove_prefix(amp + 1);
    }
}

// share_link_page does not decode values, so a link reads back only if encoding leaves the id
// unchanged.
std::string public_share_link(std::string_view public_id) {
    return fmt::format("{}p.html?id={}", share_site_base, url_encode(public_id));
}

std::string user_share_link(std::string_view username, bool own) {
    // "&me=1" follows the name, and share_link_page returns at a valid name before reaching it, so
    // both forms open the same page.
    return fmt::format("{}u.html?name={}{}", share_site_base, url_encode(username), own ? "&me=1" : "");
}

std::string public_playlist_link(const std::string& public_id) { return public_share_link(public_id); }

// Always passes false, so the copied link carries no "&me=1", even for the user's own profile.
std::string profile_link(const std::string& username) { return user_share_link(username, false); }

} // namespace vorna
