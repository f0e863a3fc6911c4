#pragma once
// Links to the share-page site: public playlists ("p.html?id=") and user pages ("u.html?name=").
// The pages that make such links use the same base, so what one copies the other recognises.
#include <optional>
#include <string>
#include <string_view>

#include "app/pages/page.h"

namespace vorna {

// The share-page site, ending in "/"; links are it + "p.html?id=" + id or + "u.html?name=" + name.
inline constexpr std::string_view share_site_base = "https://share.vorna.app/";
// The host of the project's own pages, whose links are recognised as well.
inline constexpr std::string_view project_pages_host = "vorna-player.github.io";

// The host part of share_site_base.
std::string_view share_site_host();

// The page a pasted share link opens; none for any other text. Keys and values are taken as they
// stand (no percent-decoding), and the query ends at the first "#".
std::optional<Page> share_link_page(std::string_view text);

// Exactly 10 ASCII letters or digits.
bool is_public_playlist_id(std::string_view text);

// "{base}p.html?id={}" and "{base}u.html?name={}" (own page: "&me=1"), the values percent-encoded.
std::string public_share_link(std::string_view public_id);
std::string user_share_link(std::string_view username, bool own);
// The links the sharing row and the profile copy: the public playlist's and the user page's.
std::string public_playlist_link(const std::string& public_id);
std::string profile_link(const std::string& username);

} // namespace vorna
