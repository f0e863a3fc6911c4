#pragma once
// The page loaders of the accounts server's pages: a user's page and a public playlist. Each runs
// on a page-data job thread and returns the page's data (PageData holding a UserPage or a Public)
// or a finished error text.
//
// online/pages/ holds the page loaders that stand on more than one client: these give the Deezer
// client's PageData and sit above it, while the Deezer client itself asks the accounts server for
// its fixes.
#include <string>

#include "online/accounts/accounts.h"
#include "online/deezer/deezer_pages.h"

namespace vorna {

// The User page of a name: fetch_user_page with its result wrapped.
PageResult load_user_page(std::string name);
// The Public page of an id: checked with check_public_playlist_id (nothing sent when it fails),
// then GET "/playlists/{id}" unchanged; "The accounts server sent something Vorna couldn't read."
// for a reply that is not a Public.
PageResult fetch_public_playlist(std::string id);

} // namespace vorna
