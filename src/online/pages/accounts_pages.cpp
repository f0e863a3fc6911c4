/*
 * Runs the accounts server's page requests, passing on a failed request's error text and moving a
 * good reply into PageData.
 */
#include "online/pages/accounts_pages.h"

namespace vorna {

PageResult load_user_page(std::string name) {
    auto page = fetch_user_page(name);
    if (!page)
        return fail(std::move(page.error()));
    return PageData{std::move(*page)};
}

PageResult fetch_public_playlist(std::string id) {
    // The id is joined to the path as it stands, so it has to pass the check first.
    if (auto ok = check_public_playlist_id(id); !ok)
        return fail(ok.error());
    auto reply = accounts_request("GET", "/playlists/" + id, std::nullopt, false);
    if (!reply)
        return fail(std::move(reply.error()));
    auto playlist = public_from_json(*reply);
    if (!playlist)
        return fail("The accounts server sent something Vorna couldn't read.");
    return PageData{std::move(*playlist)};
}

} // namespace vorna
