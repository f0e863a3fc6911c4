// The profile editor in the real program (opened at start by VORNA_DEBUG_OPEN), at the smallest
// window and the default one, driven through the test display. A main button drawn dimmed (no
// name yet, or the name cleared) is recorded as disabled in the access log, and enabled again once
// the name is good; Tab's ring around the round picture is round, as the window's pixels show (no
// ring along the straight sides of its square). Captures go to test-artifacts/profile_editor_*.png.
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include <X11/keysym.h>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "library/saved.h"
#include "support/program_keys.h"
#include "support/temp.h"
#include "support/window_capture.h"

namespace vorna {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::KeyedProgram;
using test::LoggedControl;

struct Size {
    std::string name;
    int width, height;
};

void PrintTo(const Size& s, std::ostream* os) {
    *os << s.name;
}

class ProfileEditorWindow : public ::testing::TestWithParam<Size> {
protected:
    void SetUp() override {
        if (auto why = test::real_program_unavailable())
            GTEST_SKIP() << *why;
        if (!x.loaded() || !x.ok())
            GTEST_SKIP() << "libX11 or libXtst is missing";
    }
    // The program on a settled library (with a profile named "Mira" when `profile`), the editor open.
    std::unique_ptr<KeyedProgram> start(const std::string& open, bool profile) {
        Saved lib = test::settled_library();
        if (profile) {
            lib.profile.name = "Mira";
            lib.profile.created = 1700000000;
        }
        const fs::path data = dir / "data";
        test::write_file(data / "library.ron", *Saved::write_text(lib));
        test::window_size_file(data, GetParam().width, GetParam().height);
        const fs::path log = dir / "access.log";
        return std::make_unique<KeyedProgram>(
            x,
            test::keyed_program_start(dir.path(), data, log,
                                      {"VORNA_DEBUG_OPEN=" + open, "VORNA_DEBUG_ACCOUNTS="}),
            log);
    }
    test::XDisplay x;
    test::TempDir dir;
};

TEST_P(ProfileEditorWindow, ADimmedMainButtonIsRecordedDisabled) {
    {
        // The first-run form: nothing typed yet, then a name.
        auto p = start("new-profile", false);
        ASSERT_TRUE(p->started());
        const auto create = p->wait_for("Create profile", 60s);
        ASSERT_TRUE(create) << "the editor did not open";
        EXPECT_NE(create->state.find("disabled"), std::string::npos)
            << "\"Create profile\" is dimmed with no name but recorded " << create->state;
        ASSERT_TRUE(p->take_keys());
        p->type("Mira"); // the empty name's field has the keyboard
        EXPECT_TRUE(p->wait_for_state("Create profile", "enabled"))
            << "still " << p->wait_for("Create profile")->state << " with a name";
        p->grab(fs::path("test-artifacts") / fmt::format("profile_editor_{}_named.png", GetParam().name));
    }
    {
        // Editing a profile: the name cleared.
        auto p = start("edit-profile", true);
        ASSERT_TRUE(p->started());
        const auto save = p->wait_for("Save", 60s);
        ASSERT_TRUE(save) << "the editor did not open";
        EXPECT_NE(save->state.find("enabled"), std::string::npos) << save->state;
        const auto name = p->wait_for("What should we call you?", 10s, "text");
        ASSERT_TRUE(name);
        ASSERT_TRUE(p->take_keys());
        ASSERT_TRUE(p->click(*name));
        ASSERT_TRUE(p->wait_for_state("What should we call you?", ",focused"))
            << "the click did not start the editing";
        for (int i = 0; i < 4; ++i)
            p->key(XK_BackSpace, false, 1);
        EXPECT_TRUE(p->wait_for_state("Save", "disabled", 15s))
            << "\"Save\" is dimmed with the name cleared but recorded " << p->wait_for("Save")->state;
        p->grab(fs::path("test-artifacts") / fmt::format("profile_editor_{}_cleared.png", GetParam().name));
    }
}

TEST_P(ProfileEditorWindow, TheRoundPicturesRingIsRound) {
    auto p = start("edit-profile", true);
    ASSERT_TRUE(p->started());
    const auto pic = p->wait_for("Choose picture", 60s);
    ASSERT_TRUE(pic) << "the editor did not open";
    ASSERT_TRUE(p->take_keys());
    // The editor holds still before the press: two looks a moment apart agree around the picture.
    const auto around = [&](const KeyedProgram::Pixels& a, const KeyedProgram::Pixels& b) {
        for (int y = pic->y - 12; y < pic->y + pic->h + 12; ++y)
            for (int x = pic->x - 12; x < pic->x + pic->w + 12; ++x) {
                const size_t i = (static_cast<size_t>(y) * a.width + x) * 4;
                if (std::memcmp(&a.rgba[i], &b.rgba[i], 3) != 0)
                    return false;
            }
        return true;
    };
    std::optional<KeyedProgram::Pixels> before;
    ASSERT_TRUE(test::eventually(
        [&] {
            auto a = p->pixels();
            std::this_thread::sleep_for(300ms);
            auto b = p->pixels();
            if (!a || !b || a->width != b->width || !around(*a, *b))
                return false;
            before = std::move(b);
            return true;
        },
        30s, 50ms));
    p->key(XK_Tab, false, 0);
    std::optional<KeyedProgram::Pixels> now;
    std::string gaps;
    const bool ringed = test::eventually(
        [&] {
            now = p->pixels();
            if (!now)
                return false;
            gaps = test::ring_gaps(*pic, 3, test::lighter_than(*now, *before));
            return gaps.empty();
        },
        30s, 50ms);
    ASSERT_TRUE(now);
    test::write_png(*now, fs::path("test-artifacts") /
                              fmt::format("profile_editor_{}_picture_ring.png", GetParam().name));
    ASSERT_TRUE(ringed) << "Tab shows no ring around the picture: none on its " << gaps;
    const test::RingPixel ring = test::lighter_than(*now, *before);
    // A ring pixel within two pixels of a place.
    const auto near = [&](float px, float py) {
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                if (ring(static_cast<int>(std::lround(px)) + dx, static_cast<int>(std::lround(py)) + dy))
                    return true;
        return false;
    };
    const float cx = pic->x + pic->w / 2.0f, cy = pic->y + pic->h / 2.0f, r = pic->w / 2.0f + 3;
    // On the circle at the three diagonals the badge leaves free...
    for (const auto& [dx, dy] : {std::pair{-1, -1}, std::pair{1, -1}, std::pair{-1, 1}})
        EXPECT_TRUE(near(cx + dx * r * float(M_SQRT1_2), cy + dy * r * float(M_SQRT1_2)))
            << "no ring on the circle towards " << dx << "," << dy;
    // ...and none along the square's sides near its corners, where the circle is far inside.
    const int x0 = pic->x - 3, x1 = pic->x + pic->w + 2, y0 = pic->y - 3, y1 = pic->y + pic->h + 2;
    for (const auto& [px, py] :
         {std::pair{x0, pic->y + 14}, std::pair{x1, pic->y + 14}, std::pair{x0, pic->y + pic->h - 14},
          std::pair{pic->x + 14, y0}, std::pair{pic->x + pic->w - 14, y0}, std::pair{pic->x + 14, y1}})
        EXPECT_FALSE(near(px, py)) << "a square ring at " << px - pic->x << "," << py - pic->y
                                   << " from the picture's corner";
}

INSTANTIATE_TEST_SUITE_P(Sizes, ProfileEditorWindow,
                         ::testing::Values(Size{"smallest", 980, 620}, Size{"default", 1280, 800}),
                         [](const ::testing::TestParamInfo<Size>& i) { return i.param.name; });

} // namespace
} // namespace vorna
