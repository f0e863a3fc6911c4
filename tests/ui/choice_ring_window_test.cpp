// Tab through the Settings page's choice rows (the picture cache, the replay cache and Performance)
// in the real App in a real window, the keys driven through the test display, in the default theme
// and Lunar at the smallest window and the default one: in the App's own capture every choice's
// ring stands apart from the button it rings, the selected one's light fill too, so that a keyboard
// user sees which choice has the focus. Captures of the selected choices are kept as
// test-artifacts/choice_ring_*.png.
#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "app/app.h"
#include "base/tr.h"
#include "gui/controls.h"
#include "support/keys_script.h"
#include "support/window_capture.h"

namespace vorna {
namespace {

using test::KeysHooks;
using test::Stop;
using test::stop_of;

struct Case {
    std::string name;
    std::string theme;
    float width, height;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

using Rgb = std::array<float, 3>;

float distance(const Rgb& a, const Rgb& b) {
    float d = 0;
    for (int k = 0; k < 3; ++k)
        d += (a[k] - b[k]) * (a[k] - b[k]);
    return std::sqrt(d);
}

// The sides of the control (capture pixels) where its ring does not stand apart: along the middle
// of each side, looking outward from the edge, the ring's full colour must come within 7 pixels,
// and either some pixel before it or the control's own fill must be far from that colour (else the
// ring joins the fill and the control only looks bigger).
std::string joined_sides(const painter::ColorImage& img, const ImRect& r, const Rgb& ring) {
    const auto at = [&](int px, int py) -> std::optional<Rgb> {
        if (px < 0 || py < 0 || px >= int(img.width) || py >= int(img.height))
            return std::nullopt;
        const uint8_t* o = img.rgba.data() + (size_t(py) * img.width + px) * 4;
        return Rgb{float(o[0]), float(o[1]), float(o[2])};
    };
    constexpr float full = 40, apart = 110;
    const int x0 = int(std::floor(r.Min.x)), y0 = int(std::floor(r.Min.y));
    const int x1 = int(std::ceil(r.Max.x)), y1 = int(std::ceil(r.Max.y));
    // One side: `edge(t, d)` is the pixel d places outward from the edge at place t (0 the first
    // pixel outside, negative ones inside the control).
    const auto side = [&](int from, int to, const std::function<std::optional<Rgb>(int, int)>& edge) {
        int places = 0, apart_places = 0;
        for (int t = from; t < to; ++t) {
            ++places;
            const auto fill = edge(t, -4);
            std::optional<int> ring_at;
            for (int d = 0; d <= 7 && !ring_at; ++d)
                if (auto p = edge(t, d); p && distance(*p, ring) <= full)
                    ring_at = d;
            if (!ring_at)
                continue;
            bool stands = fill && distance(*fill, ring) > apart;
            for (int d = 0; d < *ring_at && !stands; ++d)
                if (auto p = edge(t, d); p && distance(*p, ring) > apart)
                    stands = true;
            apart_places += stands;
        }
        return places > 0 && apart_places * 5 >= places * 4;
    };
    const int mx0 = x0 + (x1 - x0) * 3 / 10, mx1 = x0 + (x1 - x0) * 7 / 10;
    const int my0 = y0 + (y1 - y0) * 3 / 10, my1 = y0 + (y1 - y0) * 7 / 10;
    std::string out;
    const auto add = [&](bool shows, const char* name) {
        if (!shows)
            out += (out.empty() ? "" : " ") + std::string(name);
    };
    add(side(my0, my1, [&](int t, int d) { return at(x0 - 1 - d, t); }), "left");
    add(side(mx0, mx1, [&](int t, int d) { return at(t, y0 - 1 - d); }), "top");
    add(side(my0, my1, [&](int t, int d) { return at(x1 + d, t); }), "right");
    add(side(mx0, mx1, [&](int t, int d) { return at(t, y1 + d); }), "bottom");
    return out;
}

// A choice as the capture of its frame showed it.
struct Seen {
    Stop stop;
    std::string joined;
};

class ChoiceRingWindow : public test::KeysWindow, public ::testing::WithParamInterface<Case> {};

TEST_P(ChoiceRingWindow, EveryChoiceTabReachesShowsARingApartFromItsFill) {
    const Case& c = GetParam();
    Saved lib = test::settled_library();
    lib.settings.theme = c.theme;
    test::write_file(dir / "library.ron", *Saved::write_text(lib));
    // The three rows in the order Tab walks them (each row from its right end), the selected
    // choices (the defaults) marked.
    const std::string off(tr("Off"));
    const std::vector<std::pair<std::string, bool>> want = {
        {"1 GB", false}, {"300 MB", true},  {"100 MB", false},
        {"3 GB", false}, {"1 GB", true},    {"500 MB", false}, {off, false},
        {std::string(tr("Ultra-low resource")), false}, {std::string(tr("Gaming Mode")), false}, {off, true}};
    const auto is_choice = [&](const std::string& label) {
        return std::any_of(want.begin(), want.end(), [&](const auto& w) { return w.first == label; });
    };

    std::vector<Seen> seen;
    std::deque<Stop> waiting; // stops whose capture has not come yet
    Rgb ring{};
    const bool ran = test::run_window("Vorna keys", c.width, c.height, [&](gui::Ctx& ctx, gui::KvStore*) {
        auto prepare = [](App& app) { app.page = Page(Page::Kind::Settings); };
        return std::make_unique<KeysHooks>(ctx, x, prepare, [&](KeysHooks& k) {
            k.until([](gui::Ctx& ctx, App&) { return test::page_area(ctx) != 0; });
            k.wait(20);
            k.take_keys();
            k.now([&](gui::Ctx&, App&) {
                const Color t = gui::control_look().text;
                ring = Rgb{float(t.r), float(t.g), float(t.b)};
            });
            k.on_screenshot([&](std::shared_ptr<const painter::ColorImage> img) {
                if (waiting.empty() || !img)
                    return;
                Seen s{waiting.front(), ""};
                waiting.pop_front();
                const float sx = img->width / c.width, sy = img->height / c.height;
                const ImRect r(s.stop.rect.Min.x * sx, s.stop.rect.Min.y * sy, s.stop.rect.Max.x * sx,
                               s.stop.rect.Max.y * sy);
                s.joined = joined_sides(*img, r, ring);
                const size_t i = seen.size();
                if ((i < want.size() && want[i].second) || !s.joined.empty())
                    test::keep_png(*img, fmt::format("choice_ring_{}_{}", c.name, i));
                seen.push_back(std::move(s));
            });
            // Tab to the control before the picture cache's choices, then on to Performance's
            // last choice: each once its page has scrolled to it, with a capture of that frame.
            test::tab_to(k, std::string(tr("Clear cache")), 300);
            auto choices = std::make_shared<size_t>(0);
            test::tab_settled(
                k,
                [&, choices](gui::Ctx& ctx, const Stop& s) {
                    if (is_choice(s.label)) {
                        waiting.push_back(s);
                        ctx.request_screenshot(43);
                        ++*choices;
                    }
                    return *choices == want.size();
                },
                60);
            k.until([&](gui::Ctx&, App&) { return waiting.empty(); }, 120);
        });
    });
    if (!ran)
        GTEST_SKIP() << "no window could be opened";
    std::vector<std::string> order, joined;
    for (size_t i = 0; i < seen.size(); ++i) {
        order.push_back(seen[i].stop.label);
        if (!seen[i].joined.empty())
            joined.push_back(fmt::format("{}{}: the ring joins the button on its {}", seen[i].stop.label,
                                         i < want.size() && want[i].second ? " (selected)" : "",
                                         seen[i].joined));
    }
    std::vector<std::string> want_order;
    for (const auto& w : want)
        want_order.push_back(w.first);
    EXPECT_EQ(order, want_order) << "Tab did not walk the choices";
    EXPECT_TRUE(joined.empty()) << ::testing::PrintToString(joined);
}

INSTANTIATE_TEST_SUITE_P(Themes, ChoiceRingWindow,
                         ::testing::Values(Case{"default_980x620", "Default", 980, 620},
                                           Case{"default_1280x800", "Default", 1280, 800},
                                           Case{"lunar_980x620", "Lunar", 980, 620},
                                           Case{"lunar_1280x800", "Lunar", 1280, 800}),
                         [](const ::testing::TestParamInfo<Case>& i) { return i.param.name; });

} // namespace
} // namespace vorna
