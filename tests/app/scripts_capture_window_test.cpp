// Titles in every script drawn by the page router in a real window: each row of the song table differs
// from a row of "?" of the same length once the fonts are baked, and with no desktop fonts at all the
// program still starts and draws Latin. Captures go to test-artifacts/scripts_*.png.
#include <fstream>

#include <gtest/gtest.h>

#include "app/app.h"
#include "base/unicode.h"
#include "gui/fonts.h"
#include "gui/loaders.h"
#include "support/temp.h"
#include "support/window_capture.h"

namespace vorna {
namespace {

const std::vector<std::string> titles = {"夜の街", "北京欢", "사랑해", "حبيبي", "שלום", "🎵🎶🎸"};

std::string question_marks(const std::string& title) {
    size_t n = 0, pos = 0;
    while (pos < title.size()) {
        next_char(title, pos);
        ++n;
    }
    return std::string(n, '?');
}

Saved library(const std::vector<std::string>& names) {
    Saved s;
    for (size_t i = 0; i < names.size(); ++i) {
        Track t;
        t.id = "dz:" + std::to_string(5000 + i);
        t.title = names[i];
        t.duration = 200;
        t.artist = ArtistRef{"9", "Artist", {}};
        s.liked.push_back(t);
    }
    return s;
}

// The Liked page, captured once the fonts have nothing left to bake (at frame 40 or later).
class TableHooks : public gui::AppHooks {
public:
    TableHooks(gui::Ctx& ctx, const std::vector<std::string>& names,
               std::shared_ptr<const painter::ColorImage>& image)
        : image_(image) {
        app_ = std::make_unique<App>(ctx, nullptr, test::still_app_options());
        app_->saved = library(names);
        app_->liked_snapshot.reset();
        app_->page = Page(Page::Kind::Liked);
    }
    std::array<float, 4> clear_color() const override { return test::main_clear_color(); }
    void ui(gui::Ctx& ctx) override {
        const int frame = ++frames_;
        test::draw_page_area(*app_, ctx);
        const bool now = !asked_ && frame >= 40 && !ctx.fonts().pending();
        asked_ = asked_ || now;
        if (!asked_)
            ctx.request_repaint();
        test::capture_step(ctx, now, frame, 2000, image_);
    }

private:
    std::shared_ptr<const painter::ColorImage>& image_;
    std::unique_ptr<App> app_;
    int frames_ = 0;
    bool asked_ = false;
};

std::shared_ptr<const painter::ColorImage> capture(const std::string& name,
                                                   const std::vector<std::string>& names) {
    std::shared_ptr<const painter::ColorImage> image;
    const bool ran = test::run_window("Vorna scripts", 1000, 700, [&](gui::Ctx& ctx, gui::KvStore*) {
        return std::make_unique<TableHooks>(ctx, names, image);
    });
    if (ran && image)
        test::keep_png(*image, "scripts_" + name);
    return ran ? image : nullptr;
}

// The bands of window lines (top, bottom) where two captures differ.
std::vector<std::pair<int, int>> differing_bands(const painter::ColorImage& a, const painter::ColorImage& b) {
    std::vector<std::pair<int, int>> bands;
    int last = -100;
    for (int y = 0; y < 700; ++y) {
        bool differs = false;
        for (int x = 0; x < 1000 && !differs; x += 1) {
            auto p = test::pixel(a, float(x), float(y), 1000, 700),
                 q = test::pixel(b, float(x), float(y), 1000, 700);
            differs = std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 60;
        }
        if (!differs)
            continue;
        if (y - last > 4)
            bands.push_back({y, y});
        bands.back().second = y;
        last = y;
    }
    return bands;
}

class ScriptsWindow : public ::testing::Test {
protected:
    test::TempDir dir;
    test::ScopedEnv env;
    void SetUp() override {
        if (auto why = test::window_unavailable())
            GTEST_SKIP() << *why;
        test::window_test_env(env, dir.path());
    }
};

TEST_F(ScriptsWindow, EveryTitleRowDiffersFromARowOfQuestionMarks) {
    std::vector<std::string> marks;
    for (const auto& t : titles)
        marks.push_back(question_marks(t));
    auto drawn = capture("titles", titles);
    if (!drawn)
        GTEST_SKIP() << "no window could be opened";
    auto placeholders = capture("placeholders", marks);
    ASSERT_TRUE(placeholders);
    const auto bands = differing_bands(*drawn, *placeholders);
    // One band per row, each as high as a line of text at most.
    ASSERT_EQ(bands.size(), titles.size());
    for (const auto& [top, bottom] : bands)
        EXPECT_LT(bottom - top, 30) << top;
}

TEST_F(ScriptsWindow, NoDesktopFontsStillStartsAndDrawsLatin) {
    const auto conf = dir.path() / "fonts.conf";
    std::ofstream(conf) << "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n";
    env.set("FONTCONFIG_FILE", conf.string());
    auto latin = capture("no_desktop_fonts", {"Night Drive", "夜の街"});
    if (!latin)
        GTEST_SKIP() << "no window could be opened";
    auto marks = capture("no_desktop_fonts_marks", {"???????????", "???"});
    ASSERT_TRUE(marks);
    // The Latin row is drawn; the CJK one stays "?" with no font for it.
    EXPECT_EQ(differing_bands(*latin, *marks).size(), 1u);
}

} // namespace
} // namespace vorna
