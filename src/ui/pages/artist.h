#pragma once
// The artist page: a round hero with fans and releases, the popular songs with Follow, the latest
// release, the way into the artist's radio, the discography, albums of namesakes behind Show/Hide,
// songs like the artist's and related artists. Drawn by the router once the page's data is there.
#include <string>
#include <string_view>

#include "gui/ui.h"
#include "library/records.h"
#include "online/deezer/deezer_pages.h"

namespace vorna {
class App;
}

namespace vorna::pages {

// "{} fans · {} releases" with the fans in short form.
std::string artist_hero_detail(const ArtistInfo& artist);
// The details line of the latest-release card: the kind word, the year, the song count.
std::string latest_release_details(const AlbumInfo& release);
// The radio's description: the artist and up to three related artists "and more", or the artist
// "and similar artists".
std::string artist_radio_description(const PageData::Artist& data);

void artist_page(App& app, gui::Ui& ui, const PageData::Artist& data);

// The pieces the page draws inside its rows.
void artist_header_row(App& app, const PageData::Artist& data, gui::Ui& row);
void artist_radio_row(App& app, const ArtistInfo& artist, std::string_view description, gui::Ui& row);
void artist_radio_text(const ArtistInfo& artist, std::string_view description, gui::Ui& column);

} // namespace vorna::pages
