/*
 * Draws the home page's tiles of places to return to and the cards of mixes around the most played
 * artists. Each App method builds its list from the saved state, splits it into rows by the width
 * at hand, and passes one outcome through all the rows. The rows only note what was clicked or
 * hovered, and the App method opens, plays or prefetches after the last row. A later note replaces
 * an earlier one, so a frame starts at most one navigation and one prefetch for each section.
 */
#include "ui/pages/personal.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/app.h"
#include "base/tr.h"
#include "library/changes.h"
#include "library/taste.h"
#include "widgets/artwork.h"
#include "widgets/card_grid.h"
#include "widgets/focus.h"
#include "widgets/media_card.h"
#include "widgets/scaffold.h"
#include "widgets/text.h"

namespace vorna::pages {

namespace {

// Compares the place alone, so two entries with different titles or pictures still count as one.
bool has_place(const std::vector<HomeTile>& tiles, const Place& place) {
    return std::any_of(tiles.begin(), tiles.end(), [&](const HomeTile& t) { return t.place == place; });
}

// Gives an index because playlist_cover takes the list and a position. None means that no playlist
// has this name now; a visited one then keeps the picture stored with the visit.
std::optional<size_t> playlist_named(const std::vector<LocalPlaylist>& playlists, const std::string& name) {
    for (size_t i = 0; i < playlists.size(); ++i)
        if (playlists[i].name == name)
            return i;
    return std::nullopt;
}

} // namespace

// Fills the tiles from four sources in order of rank: liked songs, visits, own playlists, played
// albums. Each place appears once, under the first source that has it, and the later sources only
// fill what is left up to home_tile_limit.
std::vector<HomeTile> home_tile_list(const Saved& saved) {
    std::vector<HomeTile> tiles;
    if (!saved.liked.empty())
        tiles.push_back({Place::liked(), std::string(tr("Liked Songs")), std::string(liked_songs_uri), 0xE2A8});
    for (const Visit& v : saved.visits) {
        if (tiles.size() >= home_tile_limit)
            break;
        // The liked songs are decided above. Skipping their visit also keeps an emptied list from
        // coming back as a tile.
        if (v.place.kind == Place::Kind::Liked || has_place(tiles, v.place))
            continue;
        tiles.push_back({v.place, v.title, v.image, 0xE340});
    }
    for (size_t i = 0; i < saved.playlists.size() && tiles.size() < home_tile_limit; ++i) {
        // Built by name, the same form as a visit to an own playlist, so a visited one is not
        // added twice.
        const Place place = Place::yours(saved.playlists[i].name);
        if (has_place(tiles, place))
            continue;
        tiles.push_back({place, saved.playlists[i].name, playlist_cover(saved.playlists, i), 0xE6AA});
    }
    // A visited own playlist shows its cover as it is now.
    for (HomeTile& t : tiles)
        if (t.place.kind == Place::Kind::Yours)
            if (auto i = playlist_named(saved.playlists, t.place.value))
                t.image = playlist_cover(saved.playlists, *i);
    // Last in rank: played albums show only when the sources above leave room.
    for (const Visit& v : saved.played_albums) {
        if (tiles.size() >= home_tile_limit)
            break;
        if (has_place(tiles, v.place))
            continue;
        tiles.push_back({v.place, v.title, v.image, 0xECAC});
    }
    return tiles;
}

// Also the source of each tile's id in home_tile_row, so different places must give different
// texts. Escaping quotes and backslashes keeps the end of the value clear: an album with value 12
// gives Album("12"), and a quote inside a value comes out as \".
std::string place_debug_text(const Place& place) {
    // Indexed by the kind's number, so the order must follow Place::Kind, and a new kind needs its
    // name here or the index runs past the end.
    static constexpr std::string_view names[] = {"Album", "Artist", "Playlist", "Yours", "Liked", "Mix"};
    std::string out(names[static_cast<size_t>(place.kind)]);
    if (place.kind == Place::Kind::Liked)
        return out;
    out += "(\"";
    for (char c : place.value) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    out += "\")";
    return out;
}

// A width of exactly 900 still gives 2 columns.
size_t tile_columns(float available_width) {
    return available_width > 900 ? 4 : 2;
}

namespace {

// A vertical gradient inside the picture's outline: a square one would show its corners outside
// the rounded corners of the picture it lies on.
void rounded_gradient(gui::Ui& ui, const ImRect& r, float radius, ImDrawFlags corners, Color top,
                      Color bottom) {
    // At least 1, so that a flat rectangle does not divide by zero.
    const float h = std::max(r.GetHeight(), 1.0f);
    auto colour_at = [&](float y) {
        const float t = std::clamp((y - r.Min.y) / h, 0.0f, 1.0f);
        // The difference is taken in int, so a channel can fall as well as rise: from 40 to 0 at t
        // = 0.5 gives 20.
        auto ch = [t](uint8_t a, uint8_t b) { return static_cast<uint8_t>(std::lround(a + (b - a) * t)); };
        return Color{ch(top.r, bottom.r), ch(top.g, bottom.g), ch(top.b, bottom.b), ch(top.a, bottom.a)};
    };
    // A fan from the middle over the outline.
    std::vector<gui::GradientVertex> v{{r.GetCenter(), colour_at(r.GetCenter().y)}};
    // The colour changes evenly with the height, so blending between these corner points gives the
    // same gradient as a plain rectangle would have.
    for (const ImVec2& at : rounded_outline(r, radius, corners))
        v.push_back({at, colour_at(at.y)});
    // Vertex 0 is the middle, and each triangle joins it to two neighbouring outline points. The
    // last one wraps to vertex 1: with four outline points the triangles end with 0, 4, 1, which
    // closes the fan.
    std::vector<uint32_t> idx;
    for (uint32_t i = 1; i < v.size(); ++i)
        idx.insert(idx.end(), {0, i, i + 1 < v.size() ? i + 1 : 1});
    ui.painter().mesh(v, idx);
}

} // namespace

// The 8 is the gap that home_tiles passes to the row, and the two must agree for a full row to
// fit. At 1000 wide with 4 columns a tile is (1000 - 24) / 4 = 244. Needs at least one column,
// since the count is unsigned.
float tile_width(float available_width, size_t columns) {
    return (available_width - 8 * static_cast<float>(columns - 1)) / static_cast<float>(columns);
}

void home_tile_row(gui::Ui& ui, float gap, const std::vector<HomeTile>& tiles, float width, TileOutcome& outcome) {
    ui.set_item_spacing(ImVec2(gap, ui.item_spacing().y));
    gui::Ctx& ctx = ui.ctx();
    const LookColors& c = look().colors;
    for (const HomeTile& tile : tiles) {
        // Made from the place and not from the position, so hover time and fade stay with a tile
        // when the order changes. It relies on home_tile_list giving each place once.
        const gui::Id id = gui::make_id(gui::make_id(0, "tile"), place_debug_text(tile.place));
        const gui::Response r = ui.allocate(ImVec2(width, 56), gui::SenseClick | gui::SenseFocus, id);
        report_button(ui, r, tile.title);
        focus_ring(ui, r);
        hand_on_hover(ui, r);
        // The Play button drawn over the tile keeps it hovered.
        const bool hovered = r.hovered || ui.pointer_in(r.rect);
        const ImRect& t = r.rect;
        gui::Painter p = ui.painter();
        // With hover looks off a hovered tile keeps its resting colour.
        p.rect_filled(t, look().radius_md, hovered && hover_effects_on() ? c.highlight_elevated : c.highlight);

        // The picture rounds with the card on the left; its right edge meets the card square.
        const ImRect art(t.Min, ImVec2(t.Min.x + 56, t.Min.y + 56));
        constexpr ImDrawFlags left = ImDrawFlags_RoundCornersLeft;
        if (tile.image) {
            cover_image(ui, art, *tile.image, look().radius_md, left);
        } else {
            p.rect_filled(art, look().radius_md, c.button, left);
            // A faint shade over the plain fill that fades to nothing at the bottom, for tiles
            // without a picture.
            rounded_gradient(ui, art, look().radius_md, left, Color{40, 40, 40, 40}, Color{0, 0, 0, 0});
            std::string glyph;
            glyph = icon(tile.icon);
            p.icon_text(art.GetCenter(), glyph, font(family_phosphor_fill, 24), Color::rgb(255, 255, 255));
        }
        // The title starts at 68, past the 56 wide picture and a gap of 12, and ends 52 before the
        // right edge. The Play button's area starts 44 before that edge, so a long title is cut 8
        // short of it. A tile 244 wide leaves 124 for the title.
        const gui::Galley title =
            ellipsis_text(ui, tile.title, font(family_semibold, 13.5f), c.text, std::max(width - 120, 1.0f));
        p.text(ImVec2(t.Min.x + 68, t.GetCenter().y - 9), title);

        // Local to this tile, so that a click on Play can replace the click the tile itself may
        // have noted. The bool says whether to play.
        std::optional<std::pair<Place, bool>> clicked;
        // A clicked tile is not also reported as hovered, since opening it loads the page anyway.
        if (r.clicked)
            clicked = std::pair{tile.place, false};
        else if (hover_delay(ui, id, hovered))
            outcome.hovered = tile.place;

        const gui::Id play_id = gui::make_id(id, "play");
        const float v = gui::animate_bool(ctx, play_id, hovered, gui::style_animation_time());
        // Fully faded out, the button is neither drawn nor able to take a click. While it fades it
        // does both.
        if (v > 0) {
            const PartLook& pb = look().play_button;
            const ImVec2 centre(t.Max.x - 26, t.GetCenter().y);
            p.circle_filled(centre, 17, pb.fill.value_or(c.button).scaled(v));
            p.icon_text(centre, icon(0xE3D0), font(family_phosphor_fill, 14),
                        pb.text_color.value_or(Color::rgb(255, 255, 255)).scaled(v));
            // A square of 36 around the circle of radius 17, so 1 beyond it on each side.
            const ImRect hit(centre.x - 18, centre.y - 18, centre.x + 18, centre.y + 18);
            // Placed after the tile's own area, which it overlaps, and under its own id, apart
            // from the fade's.
            const gui::Response play = ui.interact(hit, gui::make_id(play_id, "button"), gui::SenseClick | gui::SenseFocus);
            report_button(ui, play, tr_fill("Play {}", tile.title));
            focus_ring(ui, play);
            hand_on_hover(ui, play);
            if (play.clicked)
                clicked = std::pair{tile.place, true};
        }
        if (clicked)
            outcome.clicked = std::move(clicked);
    }
}

// The sorted list holds pointers into the played artists. The result holds copies, so it stays
// valid by itself.
std::vector<Visit> orbit_artists(const std::vector<Visit>& played_artists, uint64_t now) {
    std::vector<Visit> out;
    for (const Visit* v : sort_by_play_score(played_artists, now)) {
        if (out.size() >= orbit_limit)
            break;
        out.push_back(*v);
    }
    return out;
}

// The position counts over all the rows, not within this one: it picks the label and makes the
// card's id, so cards in different rows do not share an id.
void orbit_card_row(gui::Ui& ui, float gap, const std::vector<std::pair<size_t, const Visit*>>& cards,
                    const std::vector<std::string>& labels, OrbitOutcome& outcome, float width) {
    ui.set_item_spacing(ImVec2(gap, ui.item_spacing().y));
    const std::string similar(tr("and similar artists"));
    const std::string badge(tr("Orbit"));
    for (const auto& [position, visit] : cards) {
        // Only an artist's value can start a mix, so another kind of visit gets no card.
        if (visit->place.kind != Place::Kind::Artist) {
            ui.reserve(ImVec2(width, width + 66)); // the position stays, empty
            continue;
        }
        CardItem item;
        item.title = labels[position];
        item.subtitle = visit->title + " " + similar;
        item.artwork = visit->image;
        item.badge = badge;
        // Tied to the position, so a card's state stays with its place in the order and not with
        // the artist.
        item.id = gui::make_id(gui::make_id(0, "orbit"), static_cast<uint64_t>(position));
        switch (media_card(ui, width, item)) {
        // The bool says whether to play at once, as for the tiles. The value noted is the
        // artist's, from which orbit_mixes makes the page.
        case CardResponse::Open: outcome.clicked = std::pair{visit->place.value, false}; break;
        case CardResponse::Play: outcome.clicked = std::pair{visit->place.value, true}; break;
        case CardResponse::Hovered: outcome.hovered = visit->place.value; break;
        case CardResponse::Nothing: break;
        }
    }
}

} // namespace vorna::pages

namespace vorna {

void App::home_tiles(gui::Ui& ui) {
    using namespace pages;
    const std::vector<HomeTile> tiles = home_tile_list(saved);
    if (tiles.empty())
        return;
    const float available = ui.available_width();
    const size_t columns = tile_columns(available);
    const float width = tile_width(available, columns);
    TileOutcome outcome;
    for (size_t first = 0; first < tiles.size(); first += columns) {
        // The last row may be short: 7 tiles in 4 columns give 0 to 3 and then 4 to 6. The bound
        // keeps the end inside the list.
        const std::vector<HomeTile> row(tiles.begin() + static_cast<std::ptrdiff_t>(first),
                                        tiles.begin() + static_cast<std::ptrdiff_t>(std::min(first + columns, tiles.size())));
        // The height is that of a tile, and the 8 is the gap tile_width counts on.
        ui.row(56, gui::Dir::LeftToRight, true, [&](gui::Ui& r) { home_tile_row(r, 8, row, width, outcome); });
        ui.add_space(8);
    }
    gui::Ctx& ctx = ui.ctx();
    // A place that page_for_visit cannot turn into a page is passed over without a word, here and
    // for a click.
    if (outcome.hovered)
        if (auto target = page_for_visit(*outcome.hovered, saved.playlists))
            prefetch_page(std::move(*target), ctx);
    if (outcome.clicked)
        if (auto target = page_for_visit(outcome.clicked->first, saved.playlists)) {
            if (outcome.clicked->second)
                open_and_play(std::move(*target), ctx);
            else
                navigate(std::move(*target), ctx);
        }
}

void App::orbit_mixes(gui::Ui& ui) {
    using namespace pages;
    // Must live until the last row is drawn, because the rows hold pointers into it.
    const std::vector<Visit> artists = orbit_artists(saved.played_artists, unix_now());
    if (artists.empty())
        return;
    ui.add_space(12);
    section_heading(ui, "Your Orbits");
    {
        // Kept to one line and cut when narrow. The width is at least 1 even when no room is left.
        const gui::Galley g = gui::layout_elided(ui.ctx(), tr("Mixes that circle the artists you play most"),
                                                 font(family_proportional, 12.5f), look().colors.subtext,
                                                 std::max(ui.available_width(), 1.0f));
        const ImRect r = ui.reserve(g.size);
        ui.painter().text(r.Min, g);
    }
    ui.add_space(4);
    // One label for each artist in the same order, since the rows look them up by position.
    std::vector<std::string> labels;
    for (const Visit& v : artists)
        labels.push_back(tr_fill("{} Orbit", v.title));
    const float available = ui.available_width();
    const size_t columns = card_columns(available);
    const float width = card_width(available, columns);
    OrbitOutcome outcome;
    // Each card carries its position in the full list: with 10 artists in 4 columns the third row
    // holds 8 and 9.
    for (size_t first = 0; first < artists.size(); first += columns) {
        std::vector<std::pair<size_t, const Visit*>> row;
        for (size_t i = first; i < std::min(first + columns, artists.size()); ++i)
            row.emplace_back(i, &artists[i]);
        // The same height that orbit_card_row reserves for a position without a card.
        ui.row(width + 66, gui::Dir::LeftToRight, true,
               [&](gui::Ui& r) { orbit_card_row(r, 8, row, labels, outcome, width); });
        ui.add_space(8);
    }
    gui::Ctx& ctx = ui.ctx();
    // The mix page is made straight from the artist's value, so unlike the tiles no lookup can
    // fail here.
    if (outcome.hovered)
        prefetch_page(Page::mix(*outcome.hovered), ctx);
    if (outcome.clicked) {
        if (outcome.clicked->second)
            open_and_play(Page::mix(outcome.clicked->first), ctx);
        else
            navigate(Page::mix(outcome.clicked->first), ctx);
    }
}

} // namespace vorna
