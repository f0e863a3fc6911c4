/*
 * Turns albums, artists, playlists and visited places into cards and lays them out in a grid that
 * fills the available width. The public grid functions pick a limit and pass a card maker and a
 * page maker to one shared template, which makes and draws the cards of rows near the clip
 * rectangle. Clicks and hovers come back as a CardGridOutcome holding a page to open, play or
 * prefetch; navigation is left to the caller. Column count and card width must come from the same
 * available width throughout, or limits and rows would disagree.
 */
#include "widgets/card_grid.h"

#include <algorithm>
#include <cmath>

#include "base/tr.h"
#include "library/changes.h"
#include "widgets/text.h"

namespace vorna {

// Fits n cards of at least 176 points with 8 between them: n × 176 + (n − 1) × 8 ≤ w. A width of
// 1000 gives 1008 / 184 = 5.47, so 5 columns. Narrow widths get 2, and so do infinite or NaN ones,
// which could not be cast to an integer.
size_t card_columns(float w) {
    float n = std::floor((w + 8) / 184);
    return n < 2 || !std::isfinite(n) ? 2 : static_cast<size_t>(std::min(n, 1000.0f));
}

// Shares out what the gaps leave, rounded down: 1000 points in 5 columns is 968 / 5, so 193 each,
// with the remainder left at the right. n must not be 0.
float card_width(float w, size_t n) {
    return std::floor((w - static_cast<float>(n - 1) * 8) / static_cast<float>(n));
}

namespace {

// Lays the shown items out in rows and folds the cards' responses into the outcome; rows outside
// the clip rectangle (with one row of margin) take their exact height but draw nothing.
template <class Item, class MakeCard, class PageOf>
CardGridOutcome grid(gui::Ui& ui, std::span<const Item> items, size_t limit, MakeCard&& make,
                     PageOf&& page_of) {
    CardGridOutcome out;
    size_t shown = std::min(items.size(), limit);
    if (shown == 0)
        return out;
    float W = ui.available_width();
    size_t n = card_columns(W);
    float w = card_width(W, n);
    const float row_height = w + 66;
    ImVec2 spacing = ui.item_spacing();
    constexpr float interact_height = 18;
    const float h = std::max(row_height, interact_height);
    const float pitch = h + 8; // each row is followed by 8 points
    // Rounds up, so a partly filled last row counts.
    const size_t rows = (shown + n - 1) / n;
    // Rows outside the clip rectangle (one row of margin) take their height in one block each.
    const float top = ui.cursor().y;
    const ImRect clip = ui.clip_rect();
    // With a pitch of 267 and a clip from 1000 to 1600 points below the top, lo is 3 − 1 = 2 and
    // hi is 6 + 1 = 7, so rows 2 to 6 are drawn.
    float lo = std::floor((clip.Min.y - top) / pitch) - 1, hi = std::ceil((clip.Max.y - top) / pitch) + 1;
    // The sign is tested before the cast, as a negative float cannot be converted to size_t.
    size_t first_row = lo <= 0 ? 0 : std::min(rows, static_cast<size_t>(lo));
    size_t end_row = hi <= 0 ? 0 : std::min(rows, static_cast<size_t>(hi));
    // Keeps the range from running backwards, so the loop and the rows left below it stay well
    // defined.
    end_row = std::max(end_row, first_row);
    auto skip = [&](size_t count, bool above) {
        if (count == 0)
            return;
        // Above, the region's own spacing makes up the rest of the last row's pitch.
        ui.reserve(ImVec2(W, pitch * static_cast<float>(count) - (above ? ui.item_spacing().y : 0.0f)));
    };
    skip(first_row, true);
    for (size_t row_index = first_row; row_index < end_row; ++row_index) {
        size_t first = row_index * n;
        ui.row(h, gui::Dir::LeftToRight, true, [&](gui::Ui& row) {
            row.set_item_spacing(ImVec2(8, spacing.y));
            for (size_t i = first; i < std::min(first + n, shown); ++i) {
                CardItem item = make(items[i]);
                CardResponse r = media_card(row, w, item);
                // When several cards respond in one frame, the last one wins for each of open and
                // prefetch. A card without a page is ignored.
                if (r == CardResponse::Nothing)
                    continue;
                std::optional<Place> page = page_of(items[i]);
                if (!page)
                    continue;
                if (r == CardResponse::Hovered)
                    out.prefetch = page;
                else {
                    out.open = page;
                    out.play = r == CardResponse::Play;
                }
            }
        });
        // Together with the region's own spacing this makes 8 points, so a drawn row takes exactly
        // one pitch. The skipped blocks count on that; otherwise the content would shift as rows
        // scroll in and out.
        ui.add_space(8 - ui.item_spacing().y);
    }
    skip(rows - end_row, false);
    return out;
}

std::string kind_of(const std::string& record_type) {
    if (record_type == "ep")
        return "EP";
    if (record_type == "compile")
        return "Compilation";
    if (record_type == "single")
        return "Single";
    return "Album";
}

// Seeding with the kind keeps an album and an artist with equal ids apart, and leaving out the
// position lets a card keep its id when the grid reflows.
gui::Id item_id(std::string_view kind, std::string_view id) {
    return gui::make_id(gui::make_id(0, kind), id);
}

} // namespace

// Joins year, kind and artist, leaving out what is absent: "2019-05-03", "ep" and the artist Ann
// give "2019 · EP · Ann".
std::string album_subtitle(const AlbumInfo& a) {
    std::string s = kind_of(a.record_type);
    if (a.release_date && a.release_date->size() >= 4) {
        const std::string& d = *a.release_date;
        // The year is cut by bytes, so byte 4 must not be a UTF-8 continuation byte, or the cut
        // would split a character. A year of 0000 counts as unknown.
        bool boundary = d.size() == 4 || (static_cast<unsigned char>(d[4]) & 0xC0) != 0x80;
        if (boundary && d.compare(0, 4, "0000") != 0)
            s = d.substr(0, 4) + " · " + s;
    }
    if (!a.artist.name.empty())
        s += " · " + a.artist.name;
    return s;
}

CardItem album_card_item(const AlbumInfo& a) {
    CardItem item;
    item.title = a.title;
    item.subtitle = album_subtitle(a);
    item.artwork = a.cover;
    item.id = item_id("album", a.id);
    return item;
}

CardItem artist_card_item(const ArtistInfo& a) {
    CardItem item;
    item.title = a.name;
    item.subtitle = a.fans > 0 ? compact_count(a.fans) + " fans" : "Artist";
    item.artwork = a.picture;
    item.round = true;
    item.id = item_id("artist", a.id);
    return item;
}

CardItem playlist_card_item(const PlaylistInfo& p) {
    CardItem item;
    item.title = p.title;
    // The creator takes precedence over the track count, and a count of 0 falls back to the plain
    // word.
    if (!p.creator.empty())
        item.subtitle = "Playlist · " + p.creator;
    else if (p.nb_tracks == 1)
        item.subtitle = "1 song";
    else if (p.nb_tracks > 1)
        item.subtitle = std::to_string(p.nb_tracks) + " songs";
    else
        item.subtitle = "Playlist";
    item.artwork = p.picture;
    item.id = item_id("pl", p.id);
    return item;
}

// Starts from what the visit recorded and then replaces the title or picture where the current
// data offers a better one.
CardItem place_card_item(const Visit& v, const std::vector<LocalPlaylist>& playlists,
                         std::span<const Visit> played_artists) {
    CardItem item;
    item.title = v.title;
    static thread_local std::string orbit; // the title text outlives the item for this card
    if (v.place.kind == Place::Kind::Mix) {
        // A mix shares its value with the artist it is built on. If that artist is not among the
        // played ones, the recorded title stays.
        for (const Visit& a : played_artists)
            if (a.place.kind == Place::Kind::Artist && a.place.value == v.place.value) {
                // One buffer per thread serves all these titles. That works because grid draws
                // each card before it makes the next; items collected for later would not keep
                // their own text.
                orbit = fill_template(tr("{} Orbit"), a.title);
                item.title = orbit;
                break;
            }
    }
    item.subtitle = std::string(tr(v.subtitle));
    item.artwork = v.image;
    if (v.place.kind == Place::Kind::Liked) {
        // The same address as liked_songs_uri, for which cover_image draws the built-in tile.
        item.artwork = "vorna://liked";
    } else if (v.place.kind == Place::Kind::Yours) {
        for (size_t i = 0; i < playlists.size(); ++i)
            if (playlists[i].name == v.place.value) {
                // A playlist without a cover keeps the picture recorded with the visit.
                if (auto cover = playlist_cover(playlists, i))
                    item.artwork = cover;
                break;
            }
    }
    item.round = v.round;
    // The kind number goes into the key because a mix and an artist can have the same value.
    std::string key = std::to_string(static_cast<int>(v.place.kind)) + ":" + v.place.value;
    item.id = item_id("visit", key);
    return item;
}

CardGridOutcome album_card_grid(gui::Ui& ui, std::span<const AlbumInfo> albums,
                                std::optional<size_t> max_rows) {
    size_t n = card_columns(ui.available_width());
    // Counts whole rows: 2 rows at 5 columns allow 10 albums. grid cuts the limit down when there
    // are fewer.
    size_t limit = max_rows ? *max_rows * n : albums.size();
    return grid(ui, albums, limit, album_card_item,
                [](const AlbumInfo& a) { return std::optional<Place>(Place::album(a.id)); });
}

CardGridOutcome artist_card_grid(gui::Ui& ui, std::span<const ArtistInfo> artists, bool one_row,
                                 const std::unordered_map<std::string, std::string>& redirects) {
    // Backs the span when artists are filtered out, so it has to live until grid returns. The copy
    // is made only if some artist's id is a key in `redirects`.
    std::vector<ArtistInfo> kept;
    std::span<const ArtistInfo> list = artists;
    if (!redirects.empty() && std::any_of(artists.begin(), artists.end(),
                                          [&](const ArtistInfo& a) { return redirects.count(a.id); })) {
        for (const ArtistInfo& a : artists)
            if (!redirects.count(a.id))
                kept.push_back(a);
        list = kept;
    }
    // Taken after the filtering, so a single row is filled up by the artists that follow the
    // dropped ones.
    size_t limit = one_row ? card_columns(ui.available_width()) : list.size();
    return grid(ui, list, limit, artist_card_item,
                [](const ArtistInfo& a) { return std::optional<Place>(Place::artist(a.id)); });
}

CardGridOutcome playlist_card_grid(gui::Ui& ui, std::span<const PlaylistInfo> playlists, bool one_row) {
    size_t limit = one_row ? card_columns(ui.available_width()) : playlists.size();
    return grid(ui, playlists, limit, playlist_card_item,
                [](const PlaylistInfo& p) { return std::optional<Place>(Place::playlist(p.id)); });
}

CardGridOutcome place_card_grid(gui::Ui& ui, std::span<const Visit> visits,
                                const std::vector<LocalPlaylist>& playlists,
                                std::span<const Visit> played_artists) {
    // One row at most, however many visits are passed.
    size_t limit = card_columns(ui.available_width());
    return grid(
        ui, visits, limit, [&](const Visit& v) { return place_card_item(v, playlists, played_artists); },
        [](const Visit& v) { return std::optional<Place>(v.place); });
}

} // namespace vorna
