#include "ui/pages/public_panel.h"

#include <fmt/format.h>

#include "app/app.h"
#include "app/share_link.h"
#include "net/net.h"

namespace vorna {

std::string public_playlist_link(const std::string& public_id) {
    return fmt::format("{}p.html?id={}", share_site_base, public_id);
}

std::string profile_link(const std::string& username) {
    // A name from the server must not change the link's shape.
    return fmt::format("{}u.html?name={}", share_site_base, url_encode(username));
}

} // namespace vorna
