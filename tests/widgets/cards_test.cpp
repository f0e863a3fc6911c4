// Text helpers, media cards, card grids, artwork and page scaffolding.
#include "app/pages/page.h"
#include "base/perf.h"
#include "gui/loaders.h"
#include "gui/pictures.h"
#include "widget_harness.h"
#include "widgets/artwork.h"
#include "widgets/card_grid.h"
#include "widgets/media_card.h"
#include "widgets/scaffold.h"
#include "widgets/text.h"

namespace vorna {
namespace {

// Each table row pairs an input with the exact text the interface shows, so a changed threshold or
// rounding rule in the helpers shows up here with the input that broke.
TEST(TextHelpersTest, AgesCountsAndQueries) {
    const uint64_t now = 1'750'000'000;
    struct Age {
        uint64_t age;
        // The rows sit on both sides of each limit. Days are spans of 86400 s and not calendar
        // days, so 86399 is still "Today". Weeks round down: 2419199 / 604800 is 3.99 and gives 3
        // weeks.
        std::string text;
    } ages[] = {
        {0, "Today"},           {86399, "Today"},       {86400, "Yesterday"},     {172800, "2 days ago"},
        {604799, "6 days ago"}, {604800, "1 week ago"}, {1209600, "2 weeks ago"}, {2419199, "3 weeks ago"}};
    for (const auto& a : ages)
        EXPECT_EQ(relative_age_text(now - a.age, now), a.text) << a.age;
    // A time 50 s in the future, as a skewed clock can give. The unsigned difference now - then
    // would wrap to a huge age, so the helper has to catch this case before it subtracts.
    EXPECT_EQ(relative_age_text(now + 50, now), "Today");
    // 2419200 s is exactly 28 days, the first age that is written as a date instead of "4 weeks
    // ago".
    EXPECT_EQ(relative_age_text(1741305600, 1741305600 + 2419200), "Mar 7, 2025");
    // 2000 is divisible by 400 and therefore a leap year, so the date conversion must know a 29
    // February in it.
    EXPECT_EQ(relative_age_text(951782400, 951782400 + 9999999), "Feb 29, 2000");
    struct Count {
        uint64_t n;
        // The unit is picked before rounding: 999950 is below a million, so 999.95 rounds to
        // "1000K" and not to "1M". 1250 and 1750 are exact ties, 1.25 and 1.75, and go to the even
        // digit, 1.2 and 1.8. A trailing ".0" is dropped, and M is the largest unit, hence
        // "2500M".
        const char* text;
    } counts[] = {{0, "0"},
                  {999, "999"},
                  {1000, "1K"},
                  {1250, "1.2K"},
                  {1750, "1.8K"},
                  {12345, "12.3K"},
                  {999949, "999.9K"},
                  {999950, "1000K"},
                  {1000000, "1M"},
                  {1050000, "1.1M"},
                  {2500000000ull, "2500M"}};
    for (const auto& c : counts)
        EXPECT_EQ(compact_count(c.n), c.text) << c.n;
    struct Thousands {
        uint64_t n;
        const char* text;
    } th[] = {{0, "0"}, {999, "999"}, {1000, "1,000"}, {1234567, "1,234,567"}};
    for (const auto& t : th)
        EXPECT_EQ(format_thousands(t.n), t.text);
    // Case, accents, punctuation and runs of spaces must not matter, so differently typed forms of
    // one search give the same string.
    EXPECT_EQ(normalize_query("  Beyoncé —  Halo!! "), "beyonce halo");
    // A query of punctuation alone becomes empty, so callers must be ready for an empty result
    // from non-empty input.
    EXPECT_EQ(normalize_query("?!…"), "");
}

TEST(TextHelpersTest, EllipsisAndLinks) {
    gui::Galley zero, lines;
    gui::Response link;
    ArtistLinks artists;
    Track t;
    t.artist.name = "Main";
    t.featured = {ArtistRef{"2", "Guest", {}}, ArtistRef{"3", "Other", {}}};
    // The harness has already drawn a frame when its constructor returns, which is why the results
    // can be checked without calling frame() first. The lambda runs again on later frames and
    // overwrites the captured variables.
    test::Harness h([&](gui::Ui& ui) {
        FontId f{"proportional", 12.5f};
        // No room at all still gives the ellipsis rather than an empty galley.
        zero = ellipsis_text(ui, "Long text", f, Color::rgb(9, 9, 9), 0);
        // A line break becomes a space, so the text stays on one line even with 500 points to
        // spare.
        lines = ellipsis_text(ui, "a\nb", f, Color::rgb(9, 9, 9), 500);
        link = text_link(ui, gui::make_id(0, "l"), ImVec2(10, 100), "Link", f, Color::rgb(9, 9, 9), 200);
        artists = artist_links(ui, gui::make_id(0, "a"), ImVec2(10, 200), t, f, Color::rgb(9, 9, 9), 300);
    });
    EXPECT_EQ(zero.text, "…");
    EXPECT_EQ(lines.text, "a b");
    // Hovered: text colour and an underline; with hover effects off only the cursor.
    h.move(12, 105);
    h.frame();
    EXPECT_EQ(h.count(gui::ShapeKind::Line, test::test_look().colors.text), 1u);
    // Mode and flags are global, not part of the harness, so the test has to set the normal mode
    // again before it goes on.
    perf_set_mode(Mode::UltraLow, {"animations"});
    active_perf_flags = perf::animations;
    h.frame();
    EXPECT_EQ(h.count(gui::ShapeKind::Line, test::test_look().colors.text), 0u);
    perf_set_mode(Mode::Normal, {});
    // A featured artist's link reports that artist.
    const gui::WidgetInfo* guest = h.widget("Guest");
    ASSERT_NE(guest, nullptr);
    EXPECT_EQ(guest->role, gui::Role::Link);
    // The click goes to the centre of the rectangle the widget reported, so the test does not
    // depend on how wide the font draws "Main, ".
    h.click(guest->rect.GetCenter().x, guest->rect.GetCenter().y);
    // Asserted before the dereference below, since the pointer is set only when a featured artist
    // was clicked.
    ASSERT_TRUE(artists.featured_clicked);
    EXPECT_EQ(artists.featured_clicked->name, "Guest");
    // The separator is a text shape of its own, outside the links on either side.
    EXPECT_NE(h.text(", "), nullptr);
}

TEST(MediaCardTest, ResponsesAndGeometry) {
    CardResponse last = CardResponse::Nothing;
    // A response lasts one frame. The list keeps the whole sequence, so a repeated response can be
    // told from a single one.
    std::vector<CardResponse> seen;
    CardItem item;
    item.title = "Album";
    item.subtitle = "2021 · Single";
    item.id = gui::make_id(0, "c");
    test::Harness h([&](gui::Ui& ui) {
        last = media_card(ui, 200, item);
        seen.push_back(last);
    });
    // Title 10 and subtitle 30 below the 180-point artwork.
    EXPECT_FLOAT_EQ(h.text("Album")->rect.Min.y, 10 + 180 + 10);
    EXPECT_FLOAT_EQ(h.text("2021 · Single")->rect.Min.y, 10 + 180 + 30);
    // Resting on the card: Hovered once, 0.25 s after the hover began.
    seen.clear();
    h.move(50, 50);
    // 30 frames of 0.02 s make 0.6 s, more than twice the delay, so a card that reported Hovered
    // again and again would be caught.
    for (int i = 0; i < 30; ++i)
        h.frame(0.02);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), CardResponse::Hovered), 1);
    // The Play button: Play, not Open.
    h.click(200 - 10 - 26, 10 + 180 - 26);
    EXPECT_EQ(last, CardResponse::Play);
    h.click(50, 50);
    EXPECT_EQ(last, CardResponse::Open);
    // The accessible name joins title and subtitle with a comma. Other tests find cards by this
    // form, so changing it breaks them too.
    ASSERT_NE(h.widget("Album, 2021 · Single"), nullptr);
    ASSERT_NE(h.widget("Play Album"), nullptr);
}

TEST(MediaCardTest, RoundCardsHaveNoPlayButton) {
    CardResponse last = CardResponse::Nothing;
    CardItem item;
    // The leading spaces and the ß reach the placeholder letter, which skips the spaces and
    // upper-cases ß to the two letters "SS".
    item.title = "  ßand";
    item.round = true;
    item.id = gui::make_id(0, "r");
    test::Harness h([&](gui::Ui& ui) { last = media_card(ui, 200, item); });
    h.move(50, 50);
    // Half a second of hovering, so the missing button cannot be put down to a hover that was too
    // short.
    for (int i = 0; i < 10; ++i)
        h.frame(0.05);
    EXPECT_EQ(h.widget("Play   ßand"), nullptr);
    // The same point that gives Play on a square card opens a round one.
    h.click(200 - 10 - 26, 10 + 180 - 26);
    EXPECT_EQ(last, CardResponse::Open);
    EXPECT_NE(h.text("SS"), nullptr);
}

// The letter is the first letter or digit of the name, in upper case. Names with neither,
// including the empty one, fall back to "?". Upper-casing works on Unicode text: "é" becomes "É",
// and "ß" grows to two letters.
TEST(MediaCardTest, PlaceholderLetters) {
    struct Case {
        const char* name;
        const char* letter;
    } cases[] = {{"", "?"},    {"!!!", "?"}, {"  hello", "H"}, {"ßeta", "SS"}, {"99 Luftballons", "9"},
                 {"élan", "É"}};
    for (const auto& c : cases)
        EXPECT_EQ(placeholder_letter(c.name), c.letter) << c.name;
}

TEST(CardGridTest, ColumnsAndSubtitles) {
    struct Case {
        float w;
        size_t n;
        float card;
    } cases[] = {{200, 2, 96}, {740, 4, 179}, {1840, 10, 176}};
    for (const auto& c : cases) {
        EXPECT_EQ(card_columns(c.w), c.n) << c.w;
        EXPECT_FLOAT_EQ(card_width(c.w, c.n), c.card) << c.w;
    }
    AlbumInfo a;
    a.record_type = "single";
    a.release_date = "2021-05-01";
    a.artist.name = "Band";
    EXPECT_EQ(album_subtitle(a), "2021 · Single · Band");
    // The record type is matched by exact case: "single" is known, but "Single" falls back to
    // "Album". The zero date and the empty artist name drop out together with their separators.
    a.record_type = "Single";
    a.release_date = "0000-00-00";
    a.artist.name = "";
    EXPECT_EQ(album_subtitle(a), "Album");
    // The prefix counts only with its colon, and it is removed from the id. "vornaabc" is an
    // ordinary playlist id and stays whole.
    EXPECT_EQ(playlist_page("vorna:abc"), Page::public_playlist("abc"));
    EXPECT_EQ(playlist_page("vornaabc"), Page::playlist("vornaabc"));
    PlaylistInfo p;
    // Without a creator the subtitle is the song count, with the singular for 1. Once a creator is
    // set, the name takes the place of the count.
    p.nb_tracks = 1;
    EXPECT_EQ(playlist_card_item(p).subtitle, "1 song");
    p.creator = "Ana";
    EXPECT_EQ(playlist_card_item(p).subtitle, "Playlist · Ana");
    ArtistInfo ar;
    // The fan count uses the short form, 1250 as "1.2K". With 0 fans the subtitle says what the
    // card is instead of "0 fans".
    ar.fans = 1250;
    EXPECT_EQ(artist_card_item(ar).subtitle, "1.2K fans");
    ar.fans = 0;
    EXPECT_EQ(artist_card_item(ar).subtitle, "Artist");
}

TEST(CardGridTest, ResponsesBecomePages) {
    std::vector<AlbumInfo> albums(12);
    for (size_t i = 0; i < albums.size(); ++i) {
        albums[i].id = std::to_string(i);
        albums[i].title = "A" + std::to_string(i);
    }
    CardGridOutcome out;
    // Empty means no row limit. The lambda captures it by reference, so the value set at the end
    // of the test applies from the next frame.
    std::optional<size_t> rows;
    test::Harness h([&](gui::Ui& ui) { out = album_card_grid(ui, albums, rows); }, 740, 900);
    // Width 740: 4 columns of 179; a click on the second card opens album "1".
    h.click(179 + 8 + 50, 50);
    ASSERT_TRUE(out.open);
    EXPECT_EQ(*out.open, Place::album("1"));
    // Opening a card and playing it both fill the place; this flag tells them apart.
    EXPECT_FALSE(out.play);
    // Resting on the first card prefetches it.
    h.move(50, 50);
    bool prefetched = false;
    for (int i = 0; i < 20; ++i) {
        h.frame(0.02);
        // The outcome is replaced on each frame and the prefetch appears in one of them, so the
        // results have to be gathered inside the loop.
        prefetched |= out.prefetch == std::optional<Place>(Place::album("0"));
    }
    EXPECT_TRUE(prefetched);
    // Carrying out: the prefetch first, then the navigation.
    std::vector<std::string> calls;
    CardGridActions app{[&](Page) { calls.push_back("prefetch"); },
                        [&](Page) { calls.push_back("navigate"); }, [&](Page) { calls.push_back("play"); }};
    // The outcome lists prefetch, open and play in that order. With play false, the opened place
    // goes to navigate and the play callback stays silent.
    carry_out(CardGridOutcome{Place::album("1"), Place::album("2"), false}, app, {});
    EXPECT_EQ(calls, (std::vector<std::string>{"prefetch", "navigate"}));
    // The App reads the places: a "vorna:" playlist is public; an own playlist that is gone opens nothing.
    std::vector<Page> opened;
    // Prefetch and play can stay empty, because the outcomes below carry no prefetch and have play
    // set to false.
    CardGridActions open{{}, [&](Page p) { opened.push_back(std::move(p)); }, {}};
    carry_out(CardGridOutcome{std::nullopt, Place::playlist("vorna:abc"), false}, open, {});
    // The list of own playlists passed here is empty, so the name finds no match and no page is
    // added.
    carry_out(CardGridOutcome{std::nullopt, Place::yours("Gone"), false}, open, {});
    EXPECT_EQ(opened, (std::vector<Page>{Page::public_playlist("abc")}));
    // A maximum of 0 rows draws nothing.
    rows = 0;
    h.frame();
    EXPECT_EQ(h.widget("A0, Album"), nullptr);
}

TEST(CardGridTest, RedirectedArtistsAndPlaces) {
    std::vector<ArtistInfo> artists(2);
    artists[0].id = "1";
    artists[0].name = "One";
    artists[1].id = "2";
    artists[1].name = "Two";
    // Both ids have an entry in the redirects, which is what keeps their cards out of the grid.
    std::unordered_map<std::string, std::string> redirects{{"1", "10"}, {"2", "20"}};
    std::vector<Visit> visits(12);
    for (size_t i = 0; i < visits.size(); ++i) {
        visits[i].place = Place::album(std::to_string(i));
        visits[i].title = "V" + std::to_string(i);
    }
    // The mix and the played artist share the id "7". That match replaces the visit's own title
    // "Mix" with one built from the artist's name.
    visits[0].place = Place::mix("7");
    visits[0].title = "Mix";
    std::vector<Visit> played(1);
    played[0].place = Place::artist("7");
    played[0].title = "Seven";
    std::vector<LocalPlaylist> playlists;
    test::Harness h(
        [&](gui::Ui& ui) {
            artist_card_grid(ui, artists, false, redirects);
            place_card_grid(ui, visits, playlists, played);
        },
        1000, 900);
    EXPECT_EQ(h.widget("One, Artist"), nullptr);
    EXPECT_EQ(h.widget("Two, Artist"), nullptr);
    // Five columns at 1000: the first five visits; the mix of a played artist takes its name.
    EXPECT_NE(h.widget("Seven Orbit, "), nullptr);
    EXPECT_NE(h.widget("V4, "), nullptr);
    // Twelve visits would fill more than two rows, so the missing sixth card shows that the grid
    // stops after one.
    EXPECT_EQ(h.widget("V5, "), nullptr);
}

// Serves PNG pictures made in the test under "test://".
class TestLoader : public gui::BytesLoader {
public:
    std::string_view id() const override { return "test"; }
    gui::BytesPoll load(std::string_view uri) override {
        // Counted before the address is looked at, so even a request that ends as not supported
        // shows up in the count.
        ++loads;
        // Three bytes that are no picture: the load itself succeeds, and the failure comes at the
        // decode.
        if (uri.rfind("test://bad", 0) == 0)
            return gui::BytesPoll::ready(std::vector<uint8_t>{1, 2, 3});
        if (uri.rfind("test://", 0) != 0 && uri.find("ytimg") == std::string_view::npos)
            return gui::BytesPoll::not_supported();
        // Large enough to get reduced copies; the other pictures are 8 by 8.
        if (uri == "test://big")
            return gui::BytesPoll::ready(test::png_of(640, 640, false));
        return gui::BytesPoll::ready(test::png_of(8, 8, false));
    }
    // The loader stores nothing, so there is nothing to drop, and its byte size stays 0.
    void forget(std::string_view) override {}
    void forget_all() override {}
    void end_pass(uint64_t) override {}
    size_t byte_size() const override { return 0; }
    // Bytes are returned at once, so the decode is the only step left to wait for.
    bool has_pending() const override { return false; }
    int loads = 0;
};

TEST(ArtworkTest, TilesCropsAndFadeOnce) {
    // The test swaps this list between frames to change what is drawn, while the context keeps its
    // loaded pictures and fades.
    std::vector<std::pair<ImRect, std::optional<std::string>>> tiles;
    test::Harness h([&](gui::Ui& ui) {
        for (auto& [r, uri] : tiles)
            cover_image(ui, r, uri ? std::optional<std::string_view>(*uri) : std::nullopt, 6);
    });
    auto loader = std::make_shared<TestLoader>();
    h.ctx().loaders().add(loader);
    const LookColors& c = test::test_look().colors;
    // No link: the placeholder; the liked tile: a gradient mesh, nothing loaded.
    tiles = {{ImRect(0, 0, 40, 40), std::nullopt}, {ImRect(50, 0, 90, 40), std::string("vorna://liked")}};
    h.frame();
    EXPECT_EQ(h.count(gui::ShapeKind::RectFilled, c.highlight_elevated), 1u);
    size_t meshes = 0;
    for (const auto& s : h.shapes())
        meshes += s.kind == gui::ShapeKind::Mesh;
    EXPECT_EQ(meshes, 1u);
    // The loader counts every request, so 0 means that the liked tile's address was never passed
    // to it.
    EXPECT_EQ(loader->loads, 0);
    // A picture fades in over 0.22 s, once per address.
    tiles = {{ImRect(0, 0, 40, 40), std::string("test://a")}};
    // The order matters: this frame requests the picture, finish_decodes waits for it, and the
    // frame of 0 s draws it with no time passed, so the alpha is still near its start.
    h.frame();
    h.ctx().loaders().finish_decodes();
    h.frame(0.0);
    // Looks through the shapes of the latest frame, so it is called again after each frame instead
    // of keeping the pointer.
    auto image = [&]() -> const gui::Shape* {
        for (const auto& s : h.shapes())
            if (s.kind == gui::ShapeKind::Image)
                return &s;
        return nullptr;
    };
    ASSERT_NE(image(), nullptr);
    EXPECT_LT(image()->color.a, 60);
    // 10 frames of 0.05 s make 0.5 s, past the end of the fade.
    for (int i = 0; i < 10; ++i)
        h.frame(0.05);
    EXPECT_EQ(image()->color.a, 255);
    // A second tile with another place and size but the same address. It must start opaque, since
    // the fade belongs to the address and not to the tile.
    tiles.push_back({ImRect(100, 0, 300, 200), std::string("test://a")});
    h.frame();
    for (const auto& s : h.shapes())
        if (s.kind == gui::ShapeKind::Image)
            EXPECT_EQ(s.color.a, 255);
    // A picture that cannot be decoded keeps its placeholder.
    tiles = {{ImRect(0, 0, 40, 40), std::string("test://bad")}};
    h.frame();
    h.ctx().loaders().finish_decodes();
    h.frame();
    EXPECT_EQ(image(), nullptr);
    EXPECT_EQ(h.count(gui::ShapeKind::RectFilled, c.highlight_elevated), 1u);
}

TEST(ArtworkTest, LargeCoversDrawnSmallUseTheirBoxFilteredCopy) {
    float side = 40;
    test::Harness h(
        [&](gui::Ui& ui) { cover_image(ui, ImRect(0, 0, side, side), std::string_view("test://big"), 0); });
    auto loader = std::make_shared<TestLoader>();
    h.ctx().loaders().add(loader);
    h.frame();
    h.ctx().loaders().finish_decodes();
    h.frame();
    // Asks for the same address directly, to learn which texture ids belong to which size. The
    // load count at the end shows that this did not fetch the picture again.
    gui::TexturePoll poll = h.ctx().loaders().load_texture("test://big");
    ASSERT_EQ(poll.state, gui::TexturePoll::State::Ready);
    ASSERT_EQ(poll.smaller.size(), 3u); // 64, 128 and 256 from the one decode
    EXPECT_EQ(poll.smaller[0].width, 64u);
    auto drawn = [&] {
        for (const auto& s : h.shapes())
            if (s.kind == gui::ShapeKind::Image)
                return s.texture;
        return painter::TextureId{};
    };
    // The smallest copy that covers the box is taken: 40 uses 64, 200 skips 128 and uses 256, and
    // 400 is larger than any copy and uses the full 640 picture.
    EXPECT_EQ(drawn(), poll.smaller[0].texture);
    side = 200;
    h.frame();
    EXPECT_EQ(drawn(), poll.smaller[2].texture);
    side = 400;
    h.frame();
    EXPECT_EQ(drawn(), poll.texture);
    EXPECT_EQ(loader->loads, 1);
}

TEST(ArtworkTest, Bands) {
    // This thumbnail is 480 by 360 with a 16:9 picture inside, so 45 rows at the top and bottom
    // are black: 45 / 360 = 0.125. A square of the remaining 270 rows spans 270 / 480 = 0.5625 of
    // the width, leaving 0.21875 on either side.
    ImRect hq = cover_uv("https://i.ytimg.com/vi/x/hqdefault.jpg");
    EXPECT_FLOAT_EQ(hq.Min.x, 0.21875f);
    EXPECT_FLOAT_EQ(hq.Max.x, 0.78125f);
    EXPECT_FLOAT_EQ(hq.Min.y, 0.125f);
    EXPECT_FLOAT_EQ(hq.Max.y, 0.875f);
    // This size is 16:9 itself and has no bands, so the full height is used.
    ImRect mq = cover_uv("https://i.ytimg.com/vi/x/mqdefault.jpg");
    EXPECT_FLOAT_EQ(mq.Min.y, 0);
    EXPECT_FLOAT_EQ(mq.Max.y, 1);
    // The same file name on another host is not cropped: the host decides as well as the name.
    ImRect plain = cover_uv("https://example.com/hqdefault.jpg");
    EXPECT_FLOAT_EQ(plain.Min.x, 0);
    // A 3:1 box shows a third of a square picture's height. The spare two thirds are split 35 to
    // 65, so the crop starts at 0.2333 and sits above the middle. Tall boxes are cropped evenly at
    // both sides.
    ImRect wide = fill_uv(ImVec2(300, 100));
    EXPECT_NEAR(wide.Min.y, 0.2333f, 1e-4);
    EXPECT_NEAR(wide.Max.y, 0.5667f, 1e-4);
    ImRect tall = fill_uv(ImVec2(100, 300));
    EXPECT_NEAR(tall.Min.x, 1.0f / 3, 1e-4);
    EXPECT_NEAR(tall.Max.x, 2.0f / 3, 1e-4);
    ImRect sq = fill_uv(ImVec2(50, 50));
    EXPECT_FLOAT_EQ(sq.Min.y, 0);
    EXPECT_FLOAT_EQ(sq.Max.y, 1);
    ImRect flat = fill_uv(ImVec2(50, 0)); // a zero height counts as 1
    EXPECT_NEAR(flat.GetHeight(), 1.0f / 50, 1e-5);
}

TEST(ScaffoldTest, HeadingEmptyStateAndSkeletons) {
    bool link_clicked = false, retried = false;
    test::Harness h([&](gui::Ui& ui) {
        // Clicks last one frame, so the results are gathered with |= and survive the frames that
        // follow.
        link_clicked |= section_heading(ui, "Albums", std::string_view("Show all"));
        retried |= empty_state(ui, "\xee\x80\xb6", "Something went wrong", "Timed out",
                               std::string_view("Try again"));
        skeleton_rows(ui, 3);
    });
    const gui::Shape* link = h.text("Show all");
    ASSERT_NE(link, nullptr);
    EXPECT_NEAR(link->rect.Max.x, 1000, 0.5);
    h.click(link->rect.GetCenter().x, link->rect.GetCenter().y);
    EXPECT_TRUE(link_clicked);
    const gui::WidgetInfo* button = h.widget("Try again");
    ASSERT_NE(button, nullptr);
    h.click(button->rect.GetCenter().x, button->rect.GetCenter().y);
    EXPECT_TRUE(retried);
    EXPECT_NEAR(button->rect.GetCenter().x, 500, 0.5);
    // Skeleton bars: 140, 177, 214 wide in the glowing highlight, and a repaint 100 ms later.
    EXPECT_FLOAT_EQ(skeleton_title_width(3), 161);
    EXPECT_FLOAT_EQ(skeleton_title_width(9), 203);
    size_t bars = 0;
    // Height and width together single out the title bars, so other filled rectangles do not add
    // to the count.
    for (const auto& s : h.shapes())
        bars += s.kind == gui::ShapeKind::RectFilled && s.rect.GetHeight() == 10 &&
                (s.rect.GetWidth() == 140 || s.rect.GetWidth() == 177 || s.rect.GetWidth() == 214);
    EXPECT_EQ(bars, 3u);
    ASSERT_TRUE(h.runner.next_repaint());
    // The small excess over 0.1 allows for rounding in the clock's arithmetic.
    EXPECT_LE(*h.runner.next_repaint() - h.runner.now(), 0.1001);
}

} // namespace
} // namespace vorna

namespace vorna {
namespace {

TEST(CardGridTest, RowsOutOfViewTakeTheirHeightOnly) {
    std::vector<AlbumInfo> albums(2000);
    for (size_t i = 0; i < albums.size(); ++i) {
        albums[i].id = std::to_string(i);
        albums[i].title = "A" + std::to_string(i);
    }
    gui::Id area = gui::make_id(0, "grid-area");
    test::Harness h(
        [&](gui::Ui& ui) {
            // The area shows 800 points of a grid that is far taller, which leaves most rows out
            // of view.
            gui::scroll_area(ui, area, ImVec2(0, 800),
                             [&](gui::Ui& inner) { album_card_grid(inner, albums, std::nullopt); });
        },
        1280, 800);
    h.frame();
    size_t cards = 0;
    for (const auto& w : h.ctx().access_log())
        cards += w.label.rfind("A", 0) == 0 && w.label.find(", Album") != std::string::npos;
    // 7 columns of 176; rows of 242 + 8: four rows in view, one of margin below.
    EXPECT_LE(cards, 7u * 5);
    EXPECT_GE(cards, 7u * 4);
    // GImGui is the current context of the library, so the harness's own context must be made
    // current before its windows are read.
    gui::ContextScope scope(h.ctx().imgui());
    for (ImGuiWindow* w : GImGui->Windows)
        if (w->ChildId == area)
            EXPECT_FLOAT_EQ(w->ContentSize.y, 286 * 250.0f);
}

} // namespace
} // namespace vorna
