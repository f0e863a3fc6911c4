// The home page's quick-access tiles in a real window, in the Default and the Lunar theme: Liked
// Songs, a visited album with a picture and one without, an own playlist with a cover and one
// without. Each card and its picture share one rounded outline: the card's corners show the page
// behind it, and where the picture rounds off inside the card only the card shows. Captures go to
// test-artifacts/home_tiles_*.png.
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "app/app.h"
#include "base/picture.h"
#include "gui/loaders.h"
#include "support/window_capture.h"
#include "themes/look.h"

namespace vorna {
namespace {

constexpr float shot_width = 1000, shot_height = 420;

// Every "pic://" picture in one flat colour, so that a picture's corner reads as the picture.
class FlatPictures : public gui::BytesLoader {
public:
    std::string_view id() const override { return "flat pictures"; }
    gui::BytesPoll load(std::string_view uri) override {
        if (uri.rfind("pic://", 0) != 0)
            return gui::BytesPoll::not_supported();
        Pixels p{64, 64, 3, std::vector<uint8_t>(64 * 64 * 3)};
        for (size_t i = 0; i < p.data.size(); i += 3)
            p.data[i] = 230, p.data[i + 1] = 120, p.data[i + 2] = 20;
        return gui::BytesPoll::ready(encode_png(p).value());
    }
    void forget(std::string_view) override {}
    void forget_all() override {}
    void end_pass(uint64_t) override {}
    size_t byte_size() const override { return 0; }
    bool has_pending() const override { return false; }
};

Track song(int i, bool picture) {
    Track t;
    t.id = "dz:" + std::to_string(5000 + i);
    t.title = "Song " + std::to_string(i);
    t.duration = 200;
    t.artist.name = "Artist";
    if (picture)
        t.cover_small = t.cover_big = "pic://tile" + std::to_string(i);
    return t;
}

Visit visit(std::string id, std::string title, std::optional<std::string> image) {
    Visit v;
    v.place = Place::album(std::move(id));
    v.title = std::move(title);
    v.image = std::move(image);
    v.count = 1;
    v.last = 1700000000;
    return v;
}

const char* const tile_titles[] = {"Liked Songs", "Discovery", "Homework", "Covered", "Bare"};

struct Shot {
    std::shared_ptr<const painter::ColorImage> image;
    std::vector<gui::WidgetInfo> log;
    LookColors colors;
    float radius = 0;
};

Shot capture(const std::string& theme, float width = shot_width) {
    Shot shot;
    test::PageAreaScene scene;
    scene.prepare = [&](App& app, gui::Ctx& ctx) {
        ctx.loaders().add(std::make_shared<FlatPictures>());
        app.saved.settings.theme = theme;
        app.saved.setup_done = true;
        app.apply_theme(ctx);
        app.saved.liked = {song(1, true)};
        app.saved.visits = {visit("302127", "Discovery", "pic://discovery"),
                            visit("301775", "Homework", std::nullopt)};
        LocalPlaylist covered, bare;
        covered.name = "Covered";
        covered.tracks = {song(2, true)};
        bare.name = "Bare";
        bare.tracks = {song(3, false)};
        app.saved.playlists = {covered, bare};
        app.page = Page(Page::Kind::Home);
    };
    scene.after = [&](App&, gui::Ctx& ctx) {
        shot.log = ctx.access_log();
        shot.colors = current_look().colors;
        shot.radius = current_look().radius_md;
    };
    shot.image =
        test::capture_page_area("Vorna home tiles", width, shot_height, test::still_app_options(), scene);
    return shot;
}

class HomeTilesWindow : public test::WindowTest {};

const gui::WidgetInfo* tile_named(const Shot& shot, std::string_view title) {
    for (const gui::WidgetInfo& w : shot.log)
        if (w.label == title && w.rect.GetHeight() == 56)
            return &w;
    return nullptr;
}

TEST_F(HomeTilesWindow, CardAndPictureShareTheRoundedOutline) {
    for (const char* theme : {"Default", "Lunar"}) {
        SCOPED_TRACE(theme);
        const Shot shot = capture(theme);
        if (!shot.image)
            GTEST_SKIP() << "no window could be opened";
        const std::string name = fmt::format("home_tiles_{}", theme);
        test::keep_png(*shot.image, name);
        const auto at = [&](float x, float y) {
            return test::pixel(*shot.image, x, y, shot_width, shot_height);
        };
        const Color page = shot.colors.main;
        for (const char* title : tile_titles) {
            const gui::WidgetInfo* tile = nullptr;
            for (const gui::WidgetInfo& w : shot.log)
                if (w.label == title && w.rect.GetHeight() == 56)
                    tile = &w;
            ASSERT_TRUE(tile) << "no tile \"" << title << "\"";
            const ImRect t = tile->rect;
            // The corner pixels of the card lie outside its rounded outline: the page shows there.
            const ImVec2 corners[] = {{t.Min.x + 0.5f, t.Min.y + 0.5f},
                                      {t.Max.x - 0.5f, t.Min.y + 0.5f},
                                      {t.Min.x + 0.5f, t.Max.y - 0.5f},
                                      {t.Max.x - 0.5f, t.Max.y - 0.5f}};
            for (const ImVec2& p : corners)
                EXPECT_LE(test::distance(at(p.x, p.y), page), 12)
                    << title << ": the corner at " << p.x << "," << p.y << " is not the page's colour";
            // At the picture's right end, where it rounds off inside the card, the corner shows the
            // card or the picture, nothing of another colour.
            const float x = t.Min.x + 56 - 0.5f, r = shot.radius + 1;
            for (auto [y, beside] :
                 {std::pair{t.Min.y + 0.5f, t.Min.y + r}, std::pair{t.Max.y - 0.5f, t.Max.y - r}}) {
                const auto in = at(x, beside);
                const auto corner = at(x, y);
                EXPECT_TRUE(
                    test::distance(corner, shot.colors.highlight) <= 12 ||
                    test::distance(corner, Color{uint8_t(in[0]), uint8_t(in[1]), uint8_t(in[2]), 255}) <= 36)
                    << title << ": the picture's corner at " << x << "," << y
                    << " is neither the card nor the picture";
            }
        }
    }
}

// The picture rounds its two left corners with the card and meets the card square on its right:
// at its top-right and bottom-right corner pixels the picture shows, as it does just inside them,
// not the card. Four columns of tiles in the wide window, two in the narrow one.
TEST_F(HomeTilesWindow, PictureMeetsTheCardSquareOnItsRight) {
    for (const char* theme : {"Default", "Lunar"})
        for (const float width : {shot_width, 800.0f}) {
            SCOPED_TRACE(fmt::format("{} at {}", theme, width));
            const Shot shot = capture(theme, width);
            if (!shot.image)
                GTEST_SKIP() << "no window could be opened";
            test::keep_png(*shot.image, fmt::format("home_tiles_right_{}_{:.0f}", theme, width));
            const auto at = [&](float x, float y) {
                return test::pixel(*shot.image, x, y, width, shot_height);
            };
            for (const char* title : tile_titles) {
                const gui::WidgetInfo* tile = tile_named(shot, title);
                ASSERT_TRUE(tile) << "no tile \"" << title << "\"";
                const ImRect t = tile->rect;
                const float x = t.Min.x + 56 - 0.5f, inside = shot.radius + 2;
                for (auto [y, beside] : {std::pair{t.Min.y + 0.5f, t.Min.y + inside},
                                         std::pair{t.Max.y - 0.5f, t.Max.y - inside}}) {
                    const auto picture = at(x - 2, beside);
                    const auto corner = at(x, y);
                    EXPECT_LE(test::distance(corner, Color{uint8_t(picture[0]), uint8_t(picture[1]),
                                                           uint8_t(picture[2]), 255}),
                              36)
                        << title << ": the picture's corner at " << x << "," << y << " is not the picture";
                    EXPECT_GT(test::distance(corner, shot.colors.highlight), 12)
                        << title << ": the card shows at the picture's corner at " << x << "," << y;
                }
            }
        }
}

} // namespace
} // namespace vorna
