// The home page's quick-access tiles and Orbit cards: which places the tiles show, their columns,
// their hover look, Play and prefetch, and the Orbit artists by play score.
#include <gtest/gtest.h>

#include "../widgets/widget_harness.h"
#include "base/perf.h"
#include "home_pages_harness.h"
#include "ui/pages/personal.h"
#include "widgets/card_grid.h"

namespace vorna {
namespace {

using K = Page::Kind;

// Builds a visit whose play count and last time keep their defaults; tests that rank by score set
// them afterwards.
Visit visit(Place place, std::string title, std::optional<std::string> image = std::nullopt) {
    Visit v;
    v.place = std::move(place);
    v.title = std::move(title);
    v.image = std::move(image);
    return v;
}

std::vector<std::string> titles(const std::vector<pages::HomeTile>& tiles) {
    std::vector<std::string> out;
    for (const auto& t : tiles)
        out.push_back(t.title);
    return out;
}

TEST(HomeTileList, WhichPlacesTheTilesShow) {
    Saved s;
    // Eight tiles at most: Liked Songs takes one, so V0 to V6 fill the rest. V7 to V9, the own
    // playlist and the played album come later in the order and find no room.
    s.liked = {test::song("dz:1", "Liked")};
    for (int i = 0; i < 10; ++i)
        s.visits.push_back(visit(Place::album(std::to_string(i)), "V" + std::to_string(i)));
    LocalPlaylist own;
    own.name = "Own";
    s.playlists = {own};
    s.played_albums = {visit(Place::album("99"), "Played")};
    // Liked Songs and the seven newest visits; nothing else fits.
    auto tiles = pages::home_tile_list(s);
    EXPECT_EQ(titles(tiles), (std::vector<std::string>{"Liked Songs", "V0", "V1", "V2", "V3", "V4", "V5", "V6"}));
    EXPECT_EQ(tiles[0].place, Place::liked());
    EXPECT_EQ(tiles[0].image, std::optional<std::string>("vorna://liked"));
    EXPECT_EQ(tiles[0].icon, U'\U0000E2A8');
    EXPECT_EQ(tiles[1].icon, U'\U0000E340');

    // A visit of Liked Songs is never a second Liked tile, nor one at all without liked songs.
    Saved t;
    // Without liked songs the visit of Liked Songs gives no tile. Album 5 is in both lists and
    // shows once, from its visit, so played albums only add places not shown yet.
    t.visits = {visit(Place::liked(), "Liked Songs"), visit(Place::album("5"), "Both")};
    t.played_albums = {visit(Place::album("5"), "Both"), visit(Place::album("6"), "Only played")};
    tiles = pages::home_tile_list(t);
    EXPECT_EQ(titles(tiles), (std::vector<std::string>{"Both", "Only played"}));
    EXPECT_EQ(tiles[0].icon, U'\U0000E340') << "the visit's tile, with the music-notes icon";
    EXPECT_EQ(tiles[1].icon, U'\U0000ECAC');
    // One liked song brings the fixed first tile, while the visit of Liked Songs still adds none:
    // three tiles, not four.
    t.liked = {test::song("dz:1", "Liked")};
    EXPECT_EQ(titles(pages::home_tile_list(t)), (std::vector<std::string>{"Liked Songs", "Both", "Only played"}));
}

TEST(HomeTileList, OwnPlaylistsShowOnceWithTheirCurrentCover) {
    Saved s;
    LocalPlaylist road;
    road.name = "Road";
    // The playlist's cover comes from its song, and it must win over the older picture stored with
    // the visit.
    Track covered = test::song("dz:1", "One");
    covered.cover_small = "https://cdn.example/now.jpg";
    road.tracks = {covered};
    LocalPlaylist other;
    other.name = "Other";
    s.playlists = {road, other};
    // A visit names an own playlist by its title. "Road" matches one and is not listed again among
    // the own playlists; "Gone" matches none; "Other" was never visited and follows the visits.
    s.visits = {visit(Place::yours("Road"), "Road", "https://cdn.example/old.jpg"),
                visit(Place::yours("Gone"), "Gone", "https://cdn.example/gone.jpg")};
    const auto tiles = pages::home_tile_list(s);
    ASSERT_EQ(titles(tiles), (std::vector<std::string>{"Road", "Gone", "Other"}));
    EXPECT_EQ(tiles[0].image, std::optional<std::string>("https://cdn.example/now.jpg"));
    EXPECT_EQ(tiles[1].image, std::optional<std::string>("https://cdn.example/gone.jpg"))
        << "a renamed or deleted playlist keeps its visit's picture";
    EXPECT_EQ(tiles[2].icon, U'\U0000E6AA');
    EXPECT_FALSE(page_for_visit(tiles[1].place, s.playlists)) << "and opens nothing";
}

TEST(HomeTileList, ColumnsAndWidths) {
    // More than 900 wide gives four columns, and 900 itself still two. With gaps of 8 the widths
    // are (901 - 24) / 4 = 219.25 and (900 - 8) / 2 = 446.
    EXPECT_EQ(pages::tile_columns(901), 4u);
    EXPECT_FLOAT_EQ(pages::tile_width(901, 4), 219.25f);
    EXPECT_EQ(pages::tile_columns(900), 2u);
    EXPECT_FLOAT_EQ(pages::tile_width(900, 2), 446.0f);
    // The Orbit cards: the card grid's columns.
    EXPECT_EQ(card_columns(560), 3u);
    // Cards get whole widths, unlike the tiles: (560 - 16) / 3 is 181.33 and comes out as 181.
    EXPECT_FLOAT_EQ(card_width(560, 3), 181.0f);
    EXPECT_EQ(card_columns(300), 2u);
    EXPECT_FLOAT_EQ(card_width(300, 2), 146.0f);
    EXPECT_EQ(pages::place_debug_text(Place::album("7")), "Album(\"7\")");
    EXPECT_EQ(pages::place_debug_text(Place::liked()), "Liked");
}

TEST(HomeOrbits, SixArtistsByPlayScore) {
    // Day 100, far enough from zero that taking 28 days off the unsigned time below does not wrap
    // round.
    const uint64_t now = 100 * 86400;
    std::vector<Visit> played;
    for (int i = 0; i < 5; ++i) {
        // Counts run from 20 down to 16, all played now, so these five take the first five places
        // in this order.
        Visit v = visit(Place::artist(std::to_string(i)), "A" + std::to_string(i));
        v.count = 20 - static_cast<uint32_t>(i);
        v.last = now;
        played.push_back(v);
    }
    Visit old = visit(Place::artist("old"), "Old");
    old.count = 10;
    // Seven artists compete for six places: 10 / 3 is about 3.33, less than the 4 of the artist
    // played today, so this one drops out.
    old.last = now - 28 * 86400; // 10 / 3
    Visit fresh = visit(Place::artist("fresh"), "Fresh");
    fresh.count = 4;
    fresh.last = now;
    played.push_back(old);
    played.push_back(fresh);
    const auto six = pages::orbit_artists(played, now);
    ASSERT_EQ(six.size(), 6u);
    EXPECT_EQ(six[4].title, "A4");
    EXPECT_EQ(six[5].title, "Fresh") << "4 today outranks 10 four weeks ago";
}

TEST(HomeTileRow, HoverLookPlayAndPrefetch) {
    std::vector<pages::HomeTile> tiles = {{Place::album("1"), "First", std::nullopt, 0xECAC},
                                          {Place::album("2"), "Second", std::nullopt, 0xECAC}};
    pages::TileOutcome last;
    std::vector<pages::TileOutcome> seen;
    // Drawn anew for each frame with a fresh outcome. All outcomes are kept because a click or a
    // prefetch is reported in one frame only and would be missed in the last one.
    test::Harness h([&](gui::Ui& ui) {
        pages::TileOutcome out;
        ui.row(56, gui::Dir::LeftToRight, true, [&](gui::Ui& row) { pages::home_tile_row(row, 8, tiles, 300, out); });
        last = out;
        seen.push_back(out);
    });
    const ThemeLook look = test::test_look();
    const gui::WidgetInfo* first = h.widget("First");
    ASSERT_NE(first, nullptr);
    // Copied, as the frames drawn below replace the widgets the pointer leads to.
    const ImRect tile = first->rect;
    EXPECT_FLOAT_EQ(tile.GetWidth(), 300);
    EXPECT_FLOAT_EQ(tile.GetHeight(), 56);
    EXPECT_FLOAT_EQ(h.widget("Second")->rect.Min.x, tile.Max.x + 8);
    EXPECT_EQ(h.widget("Play First"), nullptr) << "no Play button at rest";
    // The colour of the first filled rectangle with the tile's corner and width; a default colour
    // when there is none, which then fails the comparison.
    auto tile_fill = [&] {
        for (const auto& s : h.shapes())
            if (s.kind == gui::ShapeKind::RectFilled && s.rect.Min.x == tile.Min.x && s.rect.Min.y == tile.Min.y &&
                s.rect.GetWidth() == 300)
                return s.color;
        return Color{};
    };
    EXPECT_EQ(tile_fill(), look.colors.highlight);

    // Hovered: the raised colour, the title cut to width - 120, the Play button, and after a
    // quarter of a second one prefetch.
    seen.clear();
    h.move(tile.Min.x + 100, tile.GetCenter().y);
    // 30 frames of 0.02 make 0.6 seconds, more than twice the delay, so a prefetch that repeated
    // would be counted more than once.
    for (int i = 0; i < 30; ++i)
        h.frame(0.02);
    EXPECT_EQ(tile_fill(), look.colors.highlight_elevated);
    ASSERT_NE(h.widget("Play First"), nullptr);
    size_t prefetches = 0;
    // Each comparison adds 0 or 1, so the sum is the number of frames that asked for this
    // prefetch.
    for (const auto& o : seen)
        prefetches += o.hovered == std::optional<Place>(Place::album("1"));
    EXPECT_EQ(prefetches, 1u);

    // With hover looks off the hovered tile keeps its resting colour, not another one.
    perf_set_mode(Mode::UltraLow, {"animations"});
    active_perf_flags = perf::animations;
    h.frame();
    EXPECT_EQ(tile_fill(), look.colors.highlight);
    // The mode and the flags are global, so they are put back for the rest of this test and for
    // those after it.
    perf_set_mode(Mode::Normal, {});
    active_perf_flags = 0;

    // Play, not also a plain click; the plain click elsewhere on the tile.
    const ImVec2 play = h.widget("Play First")->rect.GetCenter();
    EXPECT_FLOAT_EQ(play.x, tile.Max.x - 26);
    h.click(play.x, play.y);
    // A click carries its place and whether it was on Play. Both kinds are gathered over the
    // frames, since one press reported as Play and as a plain click would open the place twice.
    bool played = false, plain = false;
    for (const auto& o : seen)
        if (o.clicked) {
            played |= o.clicked->second;
            plain |= !o.clicked->second;
        }
    EXPECT_TRUE(played);
    EXPECT_FALSE(plain);
    // Forgets the Play click, so that only the plain one can satisfy the check below.
    seen.clear();
    h.click(tile.Min.x + 100, tile.GetCenter().y);
    bool opened = false;
    for (const auto& o : seen)
        opened |= o.clicked && o.clicked->first == Place::album("1") && !o.clicked->second;
    EXPECT_TRUE(opened);
}

class PagesPersonal : public test::TallRouterHarness {};

TEST_F(PagesPersonal, TilesAndOrbitsOpenPlayAndPrefetchTheirPlaces) {
    Saved saved;
    saved.liked = {test::song("dz:1", "Liked")};
    saved.visits = {visit(Place::album("302127"), "Discovery")};
    Visit artist = visit(Place::artist("27"), "Daft Punk");
    artist.count = 5;
    saved.played_artists = {artist, visit(Place::mix("x"), "Not an artist")};
    // The library must be stored before the start, which is when the app reads it.
    stored_library(saved);
    start_tall();
    frame();
    EXPECT_TRUE(drew("Your Orbits"));
    EXPECT_TRUE(drew("Mixes that circle the artists you play most"));
    EXPECT_TRUE(drew("Daft Punk Orbit"));
    EXPECT_TRUE(drew("Daft Punk and similar artists"));

    // The tile's Play opens the album and leaves the play request for it.
    const ImRect tile = widget("Discovery")->rect;
    // The Play button exists only while its tile is hovered, so the pointer rests there for a
    // frame before the click.
    move_to(tile.GetCenter());
    frame();
    ASSERT_TRUE(click("Play Discovery"));
    EXPECT_EQ(app->page, Page::album("302127"));
    // Taking the request also tells it apart from a plain open: the Liked Songs click below
    // changes the page and leaves none.
    EXPECT_TRUE(app->take_play_marker(ctx()));

    open(Page(K::Home));
    ASSERT_TRUE(click("Liked Songs"));
    EXPECT_EQ(app->page, Page(K::Liked));
    EXPECT_FALSE(app->take_play_marker(ctx()));

    // An Orbit card opens the artist's mix; resting on it prefetches the mix.
    open(Page(K::Home));
    const gui::WidgetInfo* card = nullptr;
    // The card's label goes on after the comma, so it is found by its beginning.
    for (const auto& w : ctx().access_log())
        if (w.label.rfind("Daft Punk Orbit,", 0) == 0)
            card = &w;
    ASSERT_NE(card, nullptr);
    const ImVec2 at(card->rect.Min.x + 20, card->rect.Min.y + 20);
    move_to(at);
    // 20 frames of 0.02 are 0.4 seconds, past the prefetch delay. The entry is looked for before
    // the click, as opening the page would load it as well.
    for (int i = 0; i < 20; ++i)
        step(0.02);
    EXPECT_NE(entry("mix:27"), nullptr) << "prefetched";
    click_at(at);
    // The mix is opened under the artist's own id.
    EXPECT_EQ(app->page, Page::mix("27"));
}

} // namespace
} // namespace vorna
