#pragma once
// The page the main window shows: the unit of navigation and history, and the identity under which
// a page's outside data is cached.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "library/records.h"

namespace vorna {

struct Page {
    // In this order; the order is part of the page's identity in tests and logs.
    enum class Kind : uint8_t {
        Home,
        Charts, // the genre is App.chart_genre, not part of the page
        Search, // text: the trimmed search as submitted
        Liked,
        LikedAlbums,
        LikedPlaylists,
        FollowedArtists,
        Recent,
        Queue,
        Playlist, // text: catalogue playlist id
        Album,    // text: album id
        Artist,   // text: catalogue artist id, or the name while no id is known
        Local,    // index: position in the saved playlists
        LocalFiles,
        Settings,
        Mix,  // text: catalogue artist id
        Song, // text: song id ("dz:" and the number for catalogue songs)
        Profile,
        Lyrics,
        Diagnostics,
        Public, // text: accounts-server playlist id
        User,   // text: accounts-server username
    };
    static constexpr size_t kind_count = 22;

    Kind kind = Kind::Home;
    std::string text;   // only for the kinds that carry a text
    uint64_t index = 0; // only for Local

    Page() = default;
    explicit Page(Kind k) : kind(k) {}
    Page(Kind k, std::string t) : kind(k), text(std::move(t)) {}

    static Page search(std::string t) { return {Kind::Search, std::move(t)}; }
    static Page playlist(std::string id) { return {Kind::Playlist, std::move(id)}; }
    static Page album(std::string id) { return {Kind::Album, std::move(id)}; }
    static Page artist(std::string id_or_name) { return {Kind::Artist, std::move(id_or_name)}; }
    static Page mix(std::string artist_id) { return {Kind::Mix, std::move(artist_id)}; }
    static Page song(std::string song_id) { return {Kind::Song, std::move(song_id)}; }
    static Page public_playlist(std::string id) { return {Kind::Public, std::move(id)}; }
    static Page user(std::string name) { return {Kind::User, std::move(name)}; }
    static Page local(uint64_t position) {
        Page p(Kind::Local);
        p.index = position;
        return p;
    }

    // Same kind and, for the kinds with a payload, the same payload (texts byte for byte).
    bool operator==(const Page& other) const;
};

// True for the kinds whose payload is `text`.
bool page_has_text(Page::Kind kind);

// The kind's name as declared ("LikedAlbums").
std::string_view page_kind_name(Page::Kind kind);

// Home, Local(2), Search("a \"b\"\n"): different pages always give different texts.
std::string page_debug_text(const Page& page);

// The key of the page's data in the page-data cache; none for pages without outside data.
std::optional<std::string> page_cache_key(const Page& page, uint32_t chart_genre);

// The page of a recent visit. A Yours visit opens the first own playlist of exactly that name.
std::optional<Page> page_for_visit(const Place& place, const std::vector<LocalPlaylist>& playlists);

// The page of a playlist card: "vorna:" and an id is a public playlist, anything else the catalogue's.
Page playlist_page(const std::string& id);
// The page a card of a card grid opens: as a visit, but with playlist ids read as playlist_page does.
std::optional<Page> page_for_card(const Place& place, const std::vector<LocalPlaylist>& playlists);

// The App's page actions for what a card grid asked, called in this order: prefetch, then open or
// open-and-play. A place without a page (an own playlist that is gone) does nothing.
struct CardGridOutcome;
struct CardGridActions {
    std::function<void(Page)> prefetch_page;
    std::function<void(Page)> navigate;
    std::function<void(Page)> open_and_play;
};
void carry_out(const CardGridOutcome& outcome, const CardGridActions& app,
               const std::vector<LocalPlaylist>& playlists);

// An optional "+" and one or more ASCII digits, nothing else, within 64 bits.
std::optional<uint64_t> read_catalog_number(std::string_view text);

// The catalogue number of a song id "dz:" + number (read_catalog_number); none for anything else,
// "dz:dz:7" included.
std::optional<uint64_t> song_catalog_number(std::string_view song_id);

struct StartSwitch;
// The page a start-up switch opens (set directly, no history entry).
Page page_of_start_switch(const StartSwitch& sw);

// True for a non-empty text of ASCII digits only.
bool all_ascii_digits(std::string_view text);

} // namespace vorna
