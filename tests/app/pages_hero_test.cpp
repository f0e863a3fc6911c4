// The page hero on the widget harness: the two styles, title sizes, the kind line and the editable
// cover and title.
#include <gtest/gtest.h>

#include "ui/pages/hero.h"
#include "../widgets/widget_harness.h"

namespace vorna {
namespace {

struct Drawn {
    float title_size = 0;
    bool fullbleed = false;
    pages::HeroResponse response;
};

// The callers below take null to mean that the text was not drawn.
const gui::Shape* text_shape(test::Harness& h, const std::string& t) {
    return h.text(t);
}

TEST(PagesHero, TitleSizesAndTheKindLine) {
    struct Case {
        std::string title;
        std::optional<float> theme_size;
        float want;
    };
    // The first two rows sit on either side of the limit: 28 characters still get 44, 29 drop to
    // 30. Each é takes two bytes in UTF-8, so a byte count would wrongly give the third title the
    // small size. The last row shows that a theme's own size wins over the 44 a short title would
    // get.
    const std::vector<Case> cases = {
        {std::string(28, 'a'), std::nullopt, 44},
        {std::string(29, 'a'), std::nullopt, 30},
        {"ééééééééééééééééééééééééééé", std::nullopt, 44}, // counted in characters, not bytes
        {"Short", 20.0f, 20},
    };
    for (const Case& c : cases) {
        ThemeLook look = test::test_look();
        look.hero.font_size = c.theme_size;
        pages::HeroItem item;
        item.title = c.title;
        item.kind = "Playlist";
        item.icon = "\xee\x9a\xaa";
        // The lambda holds the item by reference and runs on each frame, so the item must be
        // declared before the harness and outlive it.
        test::Harness h([&](gui::Ui& ui) { pages::page_hero(ui, item); }, 1000, 700, look);
        h.frame();
        const gui::Shape* t = text_shape(h, c.title);
        ASSERT_NE(t, nullptr) << c.title;
        EXPECT_EQ(t->size, c.want) << c.title;
        // The kind was given as "Playlist"; the hero draws it in capitals.
        EXPECT_NE(text_shape(h, "PLAYLIST"), nullptr);
    }
}

TEST(PagesHero, AVeryLongTitleStaysOnOneLineCut) {
    const std::string title(2000, 'x');
    pages::HeroItem item;
    item.title = title;
    item.kind = "Library";
    test::Harness h([&](gui::Ui& ui) { pages::page_hero(ui, item); }, 800, 600);
    h.frame();
    bool cut = false;
    // The title counts as cut only if its text starts with the x's, ends in an ellipsis and has
    // its right edge inside the 800-point window. An ellipsis alone would not show that the line
    // fits.
    for (const auto& s : h.shapes())
        if (s.kind == gui::ShapeKind::Text && s.text.ends_with("…") && s.text.starts_with("xxx"))
            cut = s.rect.Max.x <= 800;
    EXPECT_TRUE(cut);
}

TEST(PagesHero, FullBleedOnlyForRoundPicturesUnderAThemeThatAsks) {
    ThemeLook look = test::test_look();
    look.layout.hero = HeroLayout::Fullbleed;
    struct Case {
        bool round;
        bool cover;
        bool fullbleed;
    };
    // The theme asks for full-bleed in all three cases. The first has both a round picture and a
    // cover; the other two each lack one of them and must fall back to the normal hero.
    for (const Case& c : {Case{true, true, true}, Case{false, true, false}, Case{true, false, false}}) {
        pages::HeroItem item;
        item.title = "Name";
        item.kind = "Artist";
        item.round = c.round;
        // Editing and a link are switched on in every case, so where their widgets are absent
        // below, the style is the cause.
        item.editable = true;
        item.links = {"Someone"};
        if (c.cover)
            item.cover = "https://pics.example/a.jpg";
        float band = 0, gap = 0;
        pages::HeroResponse got;
        test::Harness h(
            [&](gui::Ui& ui) {
                // The height is the distance the layout cursor travels over the call, so it
                // includes the spacing the hero leaves beneath itself.
                const float top = ui.cursor().y;
                got = pages::page_hero(ui, item);
                band = ui.cursor().y - top;
                gap = ui.item_spacing().y;
            },
            1000, 700, look);
        h.frame();
        // Apart from the gap, the band is 8 + 260 + 18 = 286 for full-bleed and 8 + 192 + 18 = 218
        // otherwise. The gap is read from the ui, so the check follows the look's spacing.
        EXPECT_EQ(band, 8 + (c.fullbleed ? 260 : 192) + gap + 18) << c.round << c.cover;
        // Full-bleed has no editable controls and no links.
        EXPECT_EQ(h.widget("Change cover") != nullptr, !c.fullbleed);
        EXPECT_EQ(h.widget("Someone") != nullptr, !c.fullbleed);
    }
}

TEST(PagesHero, TheEditableCoverAndTitleReportClicks) {
    pages::HeroItem item;
    item.title = "Road trip";
    item.kind = "Playlist";
    item.editable = true;
    pages::HeroResponse got;
    test::Harness h([&](gui::Ui& ui) { got = pages::page_hero(ui, item); });
    const gui::WidgetInfo* title = h.widget("Rename: Road trip");
    ASSERT_NE(title, nullptr);
    const ImVec2 at = title->rect.GetCenter();
    // The move gets a frame of its own, so the cursor shape can be checked before any button goes
    // down. Press and release then take one frame each.
    h.runner.push(gui::Event::moved(at.x, at.y));
    h.frame();
    EXPECT_EQ(h.runner.last().viewports.at(0).cursor, ImGuiMouseCursor_TextInput) << "the I-beam over the title";
    h.runner.push(gui::Event::press(0, true));
    h.frame();
    h.runner.push(gui::Event::press(0, false));
    h.frame();
    // Each frame overwrites the response, so it has to be read right after the release's frame.
    EXPECT_TRUE(got.rename_clicked);
    // An editable hero reports on its cover too, but the click on the title must not count as one
    // on the cover.
    ASSERT_TRUE(got.cover);
    EXPECT_FALSE(got.cover->clicked);
}

} // namespace
} // namespace vorna
