// The charts page drawn by the page router in a real window, in the Default theme's dark and light
// schemes: the genre picker's closed box takes the scheme's control fill and text colour, as the
// other pickers do. Captured to test-artifacts/charts_picker_*.png.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/app.h"
#include "support/window_capture.h"
#include "themes/look.h"

namespace vorna {
namespace {

constexpr float shot_width = 1000, shot_height = 500;

struct Shot {
    std::shared_ptr<const painter::ColorImage> image;
    std::vector<gui::WidgetInfo> log;
    LookColors colors;
};

class ChartsWindow : public test::WindowTest {};

TEST_F(ChartsWindow, TheGenrePickerTakesTheSchemesColours) {
    for (const char* scheme : {"Dark", "Light"}) {
        SCOPED_TRACE(scheme);
        Shot shot;
        test::PageAreaScene scene;
        scene.prepare = [&](App& app, gui::Ctx& ctx) {
            app.saved.settings.theme = "Default";
            app.saved.settings.scheme = scheme;
            app.apply_theme(ctx);
            app.page = Page(Page::Kind::Charts);
        };
        scene.after = [&](App&, gui::Ctx& ctx) {
            shot.log = ctx.access_log();
            shot.colors = current_look().colors;
        };
        shot.image = test::capture_page_area("Vorna charts", shot_width, shot_height,
                                             test::still_app_options(), scene);
        if (!shot.image)
            GTEST_SKIP() << "no window could be opened";
        test::keep_png(*shot.image, std::string("charts_picker_") + scheme);
        const gui::WidgetInfo* box = nullptr;
        for (const gui::WidgetInfo& w : shot.log)
            if (w.label.find("All genres") != std::string::npos)
                box = &w;
        ASSERT_TRUE(box) << "no genre picker";
        const ImRect r = box->rect;
        const auto at = [&](float x, float y) {
            return test::pixel(*shot.image, x, y, shot_width, shot_height);
        };
        // The box's fill, beside its caret and clear of the text.
        EXPECT_LE(test::distance(at(r.Max.x - 30, r.Min.y + 4), shot.colors.highlight), 12)
            << "the closed box is not filled in the scheme's highlight";
        // Its text in the scheme's text colour: the pixel nearest to it is close.
        int nearest = 1 << 20;
        for (float y = r.Min.y + 4; y < r.Max.y - 4; y += 1)
            for (float x = r.Min.x + 8; x < r.Max.x - 30; x += 1)
                nearest = std::min(nearest, test::distance(at(x, y), shot.colors.text));
        EXPECT_LE(nearest, 90) << "no text in the scheme's text colour";
    }
}

} // namespace
} // namespace vorna
