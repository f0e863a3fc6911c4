// Lines as the toolkit gets them: Arabic joined, right-to-left runs in visual order, characters
// beyond the first plane as stand-ins; everything else untouched.
#include "gui/text_shaping.h"

#include <gtest/gtest.h>

#include "base/unicode.h"
#include "gui/font_fallback.h"

using namespace vorna;
using namespace vorna::gui;

namespace {

std::u32string chars(std::string_view s) {
    std::u32string out;
    size_t pos = 0;
    while (pos < s.size())
        out.push_back(next_char(s, pos));
    return out;
}

TEST(TextShaping, VisualOrderAndJoinedForms) {
    struct Case {
        const char* name;
        std::string logical;
        std::u32string visual; // left to right on screen
    };
    const std::vector<Case> cases = {
        // An RTL line: its letters right to left, the number keeps its own order, at the line's left end.
        {"hebrew with digits", "שלום 123", U"123 םולש"},
        // Arabic letters become their initial, medial and final forms before they are reversed.
        {"arabic joined", "حبيبي", U"\uFEF2\uFE92\uFEF4\uFE92\uFEA3"},
        {"arabic title with year", "حب 2024", U"2024 \uFE90\uFEA3"},
        // A left-to-right line keeps its order; only the Arabic run inside turns.
        {"latin line with arabic word", "Track 7 حب", U"Track 7 \uFE90\uFEA3"},
        // Lam followed by alef is one ligature.
        {"lam alef", "لا", U"\uFEFB"},
        {"latin", "Night Drive 3", U"Night Drive 3"},
        {"cjk", "夜の街", U"夜の街"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(chars(shape_line(c.logical)), c.visual);
        std::string shown;
        EXPECT_EQ(display_line(c.logical, shown), c.logical != shape_line(c.logical));
        if (!shown.empty())
            EXPECT_EQ(shown, shape_line(c.logical)); // remembered, the same answer
    }
}

TEST(TextShaping, BeyondTheFirstPlaneGoesThroughStandIns) {
    const std::u32string shown = chars(shape_line("🎵 a 🎶🎵"));
    ASSERT_EQ(shown.size(), 6u);
    EXPECT_GE(shown[0], standin_first);
    EXPECT_LE(shown[0], standin_last);
    EXPECT_EQ(shown[0], shown[5]); // one stand-in per character
    EXPECT_NE(shown[0], shown[4]);
    EXPECT_EQ(standin_source(shown[0]), U'🎵');
    EXPECT_EQ(standin_source(shown[4]), U'🎶');
    EXPECT_EQ(standin_source(U'a'), U'a');
    EXPECT_FALSE(needs_shaping("Ωμέγα Привет 北京"));
}

} // namespace
