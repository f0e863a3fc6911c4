// Tab through a page that scrolls, in the real App in a real window with the keys driven through
// the test display: from the page's first control to its last and back with Shift+Tab. Each
// control the focus lands on shows whole in the page's view with its ring (the page scrolls to
// it), Shift+Tab walks the same way back, and the controls of a line are walked from left to
// right ("Sign in", then "Create account" right of it). Settings in German at the smallest window and in
// English at 1280 × 800, and Diagnostics; captures of focused controls are kept. The sidebar's
// long playlists list is walked the same way.
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <SDL2/SDL.h>
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include "app/app.h"
#include "base/tr.h"
#include "support/keys_script.h"
#include "support/temp.h"
#include "support/window_capture.h"

namespace vorna {
namespace {

using test::KeyPress;
using test::KeysHooks;
using test::Stop;
using test::stop_of;

// Presses Tab (Shift+Tab), waits until the focus rests on a control whose place has not moved for
// two frames, at least half a second on (the page's scroll takes 0.3 s), and hands that stop to
// `next`, which says whether to press again; at most `most` presses.
void walk(KeysHooks& h, bool shift, int most, std::function<bool(gui::Ctx&, const Stop&)> next) {
    struct State {
        std::optional<KeyPress> key;
        bool settling = false;
        int presses = 0, still = 0, left = 0;
        double since = 0;
        gui::Id id = 0;
        ImVec2 at;
    };
    auto st = std::make_shared<State>();
    h.then([&h, shift, most, next, st](gui::Ctx& ctx, App&) {
        if (!st->settling) {
            if (!st->key)
                st->key.emplace(h.x(), XK_Tab, SDL_SCANCODE_TAB, shift);
            if (!(*st->key)(ctx))
                return false;
            st->key.reset();
            st->settling = true;
            st->still = 0;
            st->left = 120;
            st->since = ctx.time();
            st->id = 0;
            ++st->presses;
        }
        const Stop s = stop_of(ctx);
        const bool same = s.drawn && s.id == st->id && s.rect.Min.x == st->at.x && s.rect.Min.y == st->at.y;
        st->still = same ? st->still + 1 : 0;
        st->id = s.id;
        st->at = s.rect.Min;
        if ((st->still < 2 || ctx.time() - st->since < 0.5) && --st->left > 0)
            return false;
        st->settling = false;
        return !next(ctx, s) || st->presses >= most;
    });
}

struct PageCase {
    std::string name;
    Page::Kind page;
    Language language;
    float width, height;
    std::string last; // the label of the page's last control (English), or "" for any
};

void PrintTo(const PageCase& c, std::ostream* os) {
    *os << c.name;
}

struct Walked {
    std::vector<Stop> forward, backward;
    std::vector<std::pair<std::string, std::shared_ptr<const painter::ColorImage>>> shots;
    std::vector<std::string> shot_labels;
};

class FocusScrollWindow : public test::KeysWindow, public ::testing::WithParamInterface<PageCase> {
protected:
    void SetUp() override {
        test::KeysWindow::SetUp();
        if (IsSkipped())
            return;
        // Accounts on (no request is made), so that the account buttons show.
        env.set("VORNA_DEBUG_ACCOUNTS", "http://127.0.0.1:9");
        env.set("VORNA_DEBUG_SECRET_STORE", "memory");
    }
    void TearDown() override { ui_language.store(0); }
};

std::string ids_backwards_differ(const std::vector<Stop>& forward, const std::vector<Stop>& backward) {
    std::string out;
    const size_t n = std::max(forward.size(), backward.size());
    for (size_t i = 0; i < n; ++i) {
        const Stop* f = i < forward.size() ? &forward[i] : nullptr;
        const Stop* b = i < backward.size() ? &backward[backward.size() - 1 - i] : nullptr;
        if (!f || !b || f->id != b->id)
            out += (f ? f->label : "(none)") + " / " + (b ? b->label : "(none)") + "\n";
    }
    return out;
}

TEST_P(FocusScrollWindow, TabWalksThePageToItsLastControlAndBackEachShownWholeWithItsRing) {
    const PageCase& c = GetParam();
    ui_language.store(static_cast<uint8_t>(c.language));
    // Past the first-run steps (the account question among them), in the case's language.
    Saved lib = test::settled_library();
    lib.settings.language = c.language;
    test::write_file(dir / "library.ron", *Saved::write_text(lib));
    Walked w;
    unsigned page = 0;
    int outside = 0;
    const bool ran = test::run_window("Vorna keys", c.width, c.height, [&](gui::Ctx& ctx, gui::KvStore*) {
        auto prepare = [&](App& app) {
            ui_language.store(static_cast<uint8_t>(c.language));
            app.page = Page(c.page);
        };
        return std::make_unique<KeysHooks>(ctx, x, prepare, [&](KeysHooks& k) {
            k.until([](gui::Ctx& ctx, App&) { return test::page_area(ctx) != 0; });
            k.wait(20);
            k.take_keys();
            k.now([&](gui::Ctx& ctx, App&) { page = test::page_area(ctx); });
            k.on_screenshot([&](std::shared_ptr<const painter::ColorImage> img) {
                const size_t i = w.shots.size();
                w.shots.emplace_back(i < w.shot_labels.size() ? w.shot_labels[i] : "", std::move(img));
            });
            // On to the page's first control from wherever Tab starts.
            walk(k, false, 60, [&](gui::Ctx&, const Stop& s) {
                if (s.area != page)
                    return true;
                w.forward.push_back(s);
                return false;
            });
            walk(k, false, 300, [&](gui::Ctx& ctx, const Stop& s) {
                if (s.area != page)
                    return false;
                w.forward.push_back(s);
                // Every seventh stop as the user sees it.
                if (w.forward.size() % 7 == 0) {
                    w.shot_labels.push_back(s.label);
                    ctx.request_screenshot(41);
                }
                return true;
            });
            // Back from the control after the page's last (a few presses to come back to it).
            walk(k, true, 300, [&](gui::Ctx&, const Stop& s) {
                if (s.area != page)
                    return w.backward.empty() && ++outside < 4;
                w.backward.push_back(s);
                return true;
            });
            k.wait(10);
        });
    });
    if (!ran)
        GTEST_SKIP() << "no window could be opened";
    for (size_t i = 0; i < w.shots.size(); ++i)
        if (w.shots[i].second)
            test::keep_png(*w.shots[i].second, "focus-scroll-" + c.name + "-" + std::to_string(i));
    const std::string walked =
        "forward: " + test::labels(w.forward) + "\nbackward: " + test::labels(w.backward);
    ASSERT_GT(w.forward.size(), 3u) << walked;
    EXPECT_EQ(test::unseen(w.forward, 0), "") << walked;
    EXPECT_EQ(test::unseen(w.backward, 0), "") << walked;
    if (!c.last.empty())
        EXPECT_EQ(w.forward.back().label, std::string(tr(c.last))) << walked;
    EXPECT_EQ(ids_backwards_differ(w.forward, w.backward), "")
        << "Shift+Tab does not walk back the way Tab came";
    EXPECT_EQ(test::against_reading(w.forward), "") << walked;
    if (c.page == Page::Kind::Settings) {
        // "Sign in" stands left of "Create account".
        const std::string sign_in(tr("Sign in")), create(tr("Create account"));
        bool pair = false;
        for (size_t i = 1; i < w.forward.size(); ++i)
            pair = pair || (w.forward[i - 1].label == sign_in && w.forward[i].label == create);
        EXPECT_TRUE(pair) << "\"" << sign_in << "\" is not followed by \"" << create << "\": " << walked;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Pages, FocusScrollWindow,
    ::testing::Values(PageCase{"settings_de", Page::Kind::Settings, Language::German, 980, 620, "Run again"},
                      PageCase{"settings_en", Page::Kind::Settings, Language::English, 1280, 800,
                               "Run again"},
                      PageCase{"diagnostics_de", Page::Kind::Diagnostics, Language::German, 980, 620, ""}),
    [](const ::testing::TestParamInfo<PageCase>& i) { return i.param.name; });

// The sidebar's playlists list, long enough to scroll: Tab walks every playlist in turn to the
// credit link under the list, each shown whole in the list's view, and Shift+Tab walks them back.
class SidebarFocusWindow : public test::KeysWindow {};

TEST_F(SidebarFocusWindow, TabWalksEveryPlaylistOfALongListAndBack) {
    if (IsSkipped())
        return;
    constexpr int count = 24;
    const auto name = [](int i) { return "Walked list " + std::to_string(i); };
    Saved lib = test::settled_library();
    for (int i = 1; i <= count; ++i) {
        LocalPlaylist p;
        p.name = name(i);
        lib.playlists.push_back(p);
    }
    test::write_file(dir / "library.ron", *Saved::write_text(lib));
    const std::string credit(tr("Music info by Deezer"));
    const auto is_list = [](const Stop& s) { return s.label.rfind("Walked list ", 0) == 0; };
    std::vector<Stop> forward, backward;
    std::shared_ptr<const painter::ColorImage> shot;
    const bool ran = test::run_window("Vorna keys", 1280, 800, [&](gui::Ctx& ctx, gui::KvStore*) {
        return std::make_unique<KeysHooks>(ctx, x, [](App&) {}, [&](KeysHooks& k) {
            k.until([](gui::Ctx& ctx, App&) { return test::page_area(ctx) != 0; });
            k.wait(20);
            k.take_keys();
            k.on_screenshot([&](std::shared_ptr<const painter::ColorImage> img) { shot = std::move(img); });
            // On to the first playlist from wherever Tab starts.
            walk(k, false, 80, [&](gui::Ctx&, const Stop& s) {
                if (s.label != name(1))
                    return true;
                forward.push_back(s);
                return false;
            });
            walk(k, false, count + 10, [&](gui::Ctx& ctx, const Stop& s) {
                forward.push_back(s);
                if (s.label == name(count - 3))
                    ctx.request_screenshot(41);
                return s.label != credit;
            });
            walk(k, true, count + 10, [&](gui::Ctx&, const Stop& s) {
                backward.push_back(s);
                return s.label != name(1);
            });
            k.wait(10);
        });
    });
    if (!ran)
        GTEST_SKIP() << "no window could be opened";
    if (shot)
        test::keep_png(*shot, "focus-scroll-sidebar");
    const std::string walked = "forward: " + test::labels(forward) + "\nbackward: " + test::labels(backward);
    ASSERT_FALSE(forward.empty()) << "Tab never reached the first playlist: " << walked;
    std::vector<std::string> expected;
    for (int i = 1; i <= count; ++i)
        expected.push_back(name(i));
    expected.push_back(credit);
    std::vector<std::string> got;
    for (const Stop& s : forward)
        got.push_back(s.label);
    EXPECT_EQ(got, expected) << walked;
    std::vector<std::string> back;
    for (const Stop& s : backward)
        back.push_back(s.label);
    std::vector<std::string> back_expected(expected.rbegin() + 1, expected.rend());
    EXPECT_EQ(back, back_expected) << walked;
    std::vector<Stop> lists;
    for (const Stop& s : forward)
        if (is_list(s))
            lists.push_back(s);
    for (const Stop& s : backward)
        if (is_list(s))
            lists.push_back(s);
    EXPECT_EQ(test::unseen(lists, 0), "") << walked;
    EXPECT_TRUE(shot) << "no capture";
}

} // namespace
} // namespace vorna
