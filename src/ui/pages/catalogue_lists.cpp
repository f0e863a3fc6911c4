/*
 * Draws the pages of a playlist, an album and an artist's mix, and forms the texts they show. Each
 * page builds its texts, draws the hero, records the visit, hands the songs to play_if_pending and
 * then draws the play controls and the song list. The text functions take plain records and, for
 * the mix, the time, so they need neither the App nor a gui. pages_now supplies that time and the
 * time of each recorded visit.
 */
#include "ui/pages/catalogue_lists.h"

#include <chrono>

#include <fmt/format.h>

#include "app/app.h"
#include "base/tr.h"
#include "library/changes.h"
#include "library/taste.h"
#include "ui/pages/collection_header.h"
#include "ui/pages/hero.h"
#include "ui/pages/song_list.h"
#include "widgets/focus.h"

namespace vorna::pages {

namespace {

// Every "{}" of a translated template replaced by the value.
std::string fill_all(std::string_view pattern, std::string_view value) {
    std::string out;
    // Only the pattern is scanned, never the output, so a value that itself contains "{}" is
    // inserted as it is and cannot cause endless filling. At the last character compare sees a
    // single character, which cannot match, and it is copied.
    for (size_t i = 0; i < pattern.size();) {
        if (pattern.compare(i, 2, "{}") == 0) {
            out += value;
            i += 2;
        } else {
            out += pattern[i++];
        }
    }
    return out;
}

void label_line(gui::Ui& ui, std::string_view text, float size, Color color) {
    gui::Galley g = gui::layout_elided(ui.ctx(), text, font(family_proportional, size), color, ui.available_width());
    const ImRect r = ui.reserve(g.size);
    ui.painter().text(r.Min, g);
}

} // namespace

uint64_t pages_now(const App& app) {
    if (app.page_frame_cache.unix_now)
        return app.page_frame_cache.unix_now();
    return app.unix_now();
}

std::string_view album_kind_word(std::string_view record_type) {
    if (record_type == "single")
        return "Single";
    if (record_type == "compile")
        return "Compilation";
    if (record_type == "ep")
        return "EP";
    // Any other value ends here, including an empty one and "Single" with a capital. The words are
    // English literals, so the view stays valid and callers translate where they need to.
    return "Album";
}

std::optional<std::string> album_year(const std::optional<std::string>& release_date) {
    // Shorter strings must be turned away first: the test of the fifth byte and the cut below rely
    // on at least four bytes. "2021-03-05" gives "2021", and "0000-00-00" gives none.
    if (!release_date || release_date->size() < 4)
        return std::nullopt;
    const std::string& d = *release_date;
    // A fifth byte that continues a character means the fourth byte cut one in two.
    if (d.size() > 4 && (static_cast<unsigned char>(d[4]) & 0xC0) == 0x80)
        return std::nullopt;
    std::string year = d.substr(0, 4);
    if (year == "0000")
        return std::nullopt;
    return year;
}

std::optional<std::string> date_year(const std::optional<std::string>& release_date) {
    if (!release_date)
        return std::nullopt;
    const std::string& d = *release_date;
    size_t end = 0, chars = 0;
    // Here end counts bytes and chars counts characters: each round takes one byte and then the
    // UTF-8 continuation bytes (top bits 10) that belong to it. For "é2021" the result is "é202"
    // in five bytes, where album_year stops after four bytes with "é20".
    while (end < d.size() && chars < 4) {
        ++end;
        while (end < d.size() && (static_cast<unsigned char>(d[end]) & 0xC0) == 0x80)
            ++end;
        ++chars;
    }
    if (chars < 4)
        return std::nullopt;
    std::string year = d.substr(0, end);
    if (year == "0000")
        return std::nullopt;
    return year;
}

std::string playlist_detail(const PlaylistInfo& info, const std::vector<Track>& songs) {
    std::string detail = fmt::format("{} · {}", song_count_text(songs.size()), total_duration_text(songs));
    // Count and duration come from the songs passed in, not from the playlist's record. An empty
    // creator is left out with its dot, so the line does not begin with a separator.
    if (!info.creator.empty())
        detail = fmt::format("{} · {}", info.creator, detail);
    return detail;
}

std::string album_detail(const AlbumInfo& album, const std::vector<Track>& songs, bool artist_linked) {
    std::string detail = artist_linked ? std::string() : album.artist.name.str();
    if (auto year = album_year(album.release_date))
        detail += " · " + *year;
    detail += fmt::format(" · {}, {}", song_count_text(songs.size()), total_duration_text(songs));
    // An unlinked album without an artist name would begin with the separator of the year or the
    // count, so " · 2020 · …" becomes "2020 · …". With a link that separator has to stay, because
    // the name stands before it.
    if (!artist_linked)
        while (detail.starts_with(" · "))
            detail.erase(0, 4); // " · " is four bytes: the dot takes two
    return detail;
}

std::optional<std::string> album_label_line(const AlbumInfo& album) {
    if (!album.label || album.label->empty())
        return std::nullopt;
    return fmt::format("{}  ·  {}", album.release_date.value_or(std::string()), *album.label);
}

MixHeader mix_header(std::string_view artist_id, const std::vector<Visit>& played_artists,
                     const std::vector<Track>& songs, uint64_t now) {
    MixHeader h;
    const auto is_artist = [&](const Visit& v) { return v.place.kind == Place::Kind::Artist && v.place.value == artist_id; };
    // The first matching visit is kept whatever its rank; the ranking below decides only between
    // Orbit and Radio.
    const Visit* visit = nullptr;
    for (const Visit& v : played_artists)
        if (is_artist(v)) {
            visit = &v;
            break;
        }
    const std::vector<const Visit*> order = sort_by_play_score(played_artists, now);
    // Only the first six places by play score count. An artist in seventh place, or one missing
    // from the played artists, gets a Radio.
    for (size_t i = 0; i < order.size() && i < 6; ++i)
        if (is_artist(*order[i]))
            h.orbit = true;
    const Track* by_artist = nullptr;
    for (const Track& t : songs)
        if (t.artist.id == artist_id) {
            by_artist = &t;
            break;
        }
    // Name and image are chosen separately: a visit without an image still gives the name, while
    // the picture comes from the first song by the artist. With neither source the name is empty
    // and there is no image.
    if (visit)
        h.name = visit->title;
    else if (by_artist)
        h.name = by_artist->artist.name;
    if (visit && visit->image)
        h.image = visit->image;
    else if (by_artist && by_artist->artist.picture)
        h.image = by_artist->artist.picture;
    h.kind = std::string(tr(h.orbit ? "Orbit" : "Radio"));
    // The template is translated first and filled afterwards, so the lookup uses the fixed text
    // and the name can stand wherever the translation puts it.
    h.title = fill_all(tr(h.orbit ? "{} Orbit" : "{} Radio"), h.name);
    h.detail = fmt::format("{} {} · {} {}", h.name, tr("and similar artists"), songs.size(),
                           tr(songs.size() == 1 ? "song" : "songs"));
    return h;
}

void playlist_page(App& app, gui::Ui& ui, const PageData::Playlist& data) {
    const PlaylistInfo& info = data.info;
    const std::vector<Track>& songs = data.tracks;
    const std::string detail = playlist_detail(info, songs);
    HeroItem item;
    if (info.picture)
        item.cover = *info.picture;
    item.kind = "Playlist";
    item.title = info.title;
    item.detail = detail;
    const std::string glyph = icon(0xE6AA);
    item.icon = glyph;
    page_hero(ui, item);
    record_visit(app.saved.visits, Place::playlist(info.id), info.title, fmt::format("Playlist · {}", info.creator),
                 info.picture, false, pages_now(app));
    // Comes before the header row and the list, so a pending request to play is dealt with before
    // they are drawn.
    app.play_if_pending(ui.ctx(), songs);
    ui.row(52, gui::Dir::LeftToRight, true, [&](gui::Ui& row) { playlist_header_row(app, row, songs, info); });
    ui.add_space(10);
    app.song_list(ui, "playlist", songs, false, 0);
}

void album_page(App& app, gui::Ui& ui, const PageData::Album& data) {
    const AlbumInfo& album = data.info;
    const std::vector<Track>& songs = data.tracks;
    // One flag steers the detail text, the hero's link, the click and the header row. They must
    // agree: the detail leaves the artist's name out exactly when the link shows it.
    const bool linked = all_ascii_digits(album.artist.id);
    const std::string detail = album_detail(album, songs, linked);
    const std::string_view kind = album_kind_word(album.record_type);
    HeroItem item;
    if (album.cover)
        item.cover = *album.cover;
    item.kind = kind;
    item.title = album.title;
    item.detail = detail;
    const std::string glyph = icon(0xECAC);
    item.icon = glyph;
    if (linked)
        item.links.push_back(album.artist.name);
    const HeroResponse hero = page_hero(ui, item);
    record_visit(app.saved.visits, Place::album(album.id), album.title, fmt::format("{} · {}", kind, album.artist.name),
                 album.cover, false, pages_now(app));
    // The visit is recorded before this, so an album left through its artist link in the same
    // frame still counts. Drawing carries on after navigate, as nothing returns here.
    if (hero.link_clicked && linked)
        app.navigate(Page::artist(album.artist.id), ui.ctx());
    app.play_if_pending(ui.ctx(), songs);
    ui.row(52, gui::Dir::LeftToRight, true,
           [&](gui::Ui& row) { album_header_row(app, row, songs, album, linked); });
    ui.add_space(10);
    app.song_list(ui, "album", songs, false, 0);
    // Albums without a label, or with an empty one, end at the song list with no extra space.
    if (auto line = album_label_line(album)) {
        ui.add_space(10);
        label_line(ui, *line, 12, look().colors.subtext);
    }
}

void mix_page(App& app, gui::Ui& ui, std::string_view artist_id, const std::vector<Track>& songs) {
    // The heading is worked out anew on each draw from the saved plays and the current time, so a
    // mix can change between Orbit and Radio as the ranking shifts.
    const MixHeader h = mix_header(artist_id, app.saved.played_artists, songs, pages_now(app));
    HeroItem item;
    if (h.image)
        item.cover = *h.image;
    item.kind = h.kind;
    item.title = h.title;
    item.detail = h.detail;
    const std::string glyph = icon(0xE652);
    item.icon = glyph;
    page_hero(ui, item);
    // The kind is passed in English here, unlike h.kind, which is already translated for the hero.
    record_visit(app.saved.visits, Place::mix(std::string(artist_id)), h.title, h.orbit ? "Orbit" : "Radio", h.image,
                 false, pages_now(app));
    app.play_if_pending(ui.ctx(), songs);
    app.list_play_buttons(ui, songs);
    app.song_list(ui, "mix", songs, false, 0);
}

} // namespace vorna::pages
