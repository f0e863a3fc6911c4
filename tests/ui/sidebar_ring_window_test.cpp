// Tab through the sidebar with 40 playlists in the real App in a real window, the keys driven
// through the test display, in both forms (the default theme's rows and the Lunar theme's icon
// strip) at the smallest window and the default one: each navigation entry, playlist and the
// credit link is scrolled into view with its ring whole on all four sides in the App's own capture,
// wherever the row stands in its list (Home and Playlist 01 at the top edges of theirs, the last
// playlist at the bottom). Captures of those rows are kept as test-artifacts/sidebar_ring_*.png.
#include <algorithm>
#include <array>
#include <cctype>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "app/app.h"
#include "base/tr.h"
#include "support/keys_script.h"
#include "support/program_keys.h"
#include "support/window_capture.h"
#include "themes/look.h"

namespace vorna {
namespace {

using test::KeysHooks;
using test::Stop;
using test::stop_of;

constexpr int playlists = 40;

std::string playlist_name(int i) {
    return fmt::format("Playlist {:02}", i);
}

// A label as part of a file name.
std::string file_part(std::string_view label) {
    std::string out;
    for (char ch : label)
        out += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '-';
    return out;
}

struct Case {
    std::string name;
    std::string theme;
    float width, height;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

// A sidebar stop as the App's capture of its frame shows it.
struct Seen {
    Stop stop;
    std::string gaps; // the ring's missing sides
};

class SidebarRingWindow : public test::KeysWindow, public ::testing::WithParamInterface<Case> {};

TEST_P(SidebarRingWindow, EveryRowTabReachesShowsItsWholeRing) {
    const Case& c = GetParam();
    Saved lib = test::settled_library();
    lib.settings.theme = c.theme;
    lib.settings.show_local_files = false;
    for (int i = 1; i <= playlists; ++i) {
        LocalPlaylist p;
        p.name = playlist_name(i);
        lib.playlists.push_back(p);
    }
    test::write_file(dir / "library.ron", *Saved::write_text(lib));
    std::vector<std::string> sidebar;
    for (const char* l :
         {"Home", "Charts", "Liked Songs", "Liked Albums", "Liked Playlists", "Your Artists",
          "Recently Played", "Queue", "Create playlist", "Import playlist", "Music info by Deezer"})
        sidebar.push_back(std::string(tr(l)));
    for (int i = 1; i <= playlists; ++i)
        sidebar.push_back(playlist_name(i));
    const auto in_sidebar = [&](const Stop& s) {
        return std::find(sidebar.begin(), sidebar.end(), s.label) != sidebar.end();
    };
    const std::string credit(tr("Music info by Deezer"));
    const std::vector<std::string> kept = {"Home", "Liked Songs", playlist_name(1), playlist_name(playlists),
                                           credit};

    std::vector<Seen> seen;
    std::deque<Stop> waiting; // stops whose capture has not come yet
    Color ring{};
    const bool ran = test::run_window("Vorna keys", c.width, c.height, [&](gui::Ctx& ctx, gui::KvStore*) {
        // A page no sidebar row stands for: no row is drawn selected.
        auto prepare = [](App& app) { app.page = Page(Page::Kind::Settings); };
        return std::make_unique<KeysHooks>(ctx, x, prepare, [&](KeysHooks& k) {
            k.until([](gui::Ctx& ctx, App&) { return test::page_area(ctx) != 0; });
            k.wait(20);
            k.take_keys();
            k.now([&](gui::Ctx&, App&) { ring = current_look().colors.button_active; });
            k.on_screenshot([&](std::shared_ptr<const painter::ColorImage> img) {
                if (waiting.empty() || !img)
                    return;
                Seen s{waiting.front(), ""};
                waiting.pop_front();
                const float sx = img->width / c.width, sy = img->height / c.height;
                const ImRect r(s.stop.rect.Min.x * sx, s.stop.rect.Min.y * sy, s.stop.rect.Max.x * sx,
                               s.stop.rect.Max.y * sy);
                const auto at = [&](int px, int py) -> std::optional<std::array<float, 3>> {
                    if (px < 0 || py < 0 || px >= int(img->width) || py >= int(img->height))
                        return std::nullopt;
                    const uint8_t* o = img->rgba.data() + (size_t(py) * img->width + px) * 4;
                    return std::array<float, 3>{float(o[0]), float(o[1]), float(o[2])};
                };
                // A ring pixel has the ring's full colour over the row's own ground (inside it, past
                // the ring): a blended edge alone, all that shows of a side the list's clip cut, is
                // not a ring a user sees.
                const auto ground =
                    at(int(r.Min.x + 6 * sx), int(r.GetCenter().y)).value_or(std::array<float, 3>{});
                const std::array<float, 3> d{ring.r - ground[0], ring.g - ground[1], ring.b - ground[2]};
                const float dd = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
                const auto is_ring = [&](int px, int py) {
                    const auto p = at(px, py);
                    if (!p || dd <= 0)
                        return false;
                    float a = 0;
                    for (int k = 0; k < 3; ++k)
                        a += ((*p)[k] - ground[k]) * d[k];
                    a /= dd;
                    float off = 0;
                    for (int k = 0; k < 3; ++k) {
                        const float e = (*p)[k] - ground[k] - a * d[k];
                        off += e * e;
                    }
                    return a >= 0.9f && off < 45 * 45;
                };
                s.gaps = test::ring_gaps(int(std::lround(r.Min.x)), int(std::lround(r.Min.y)),
                                         int(std::lround(r.GetWidth())), int(std::lround(r.GetHeight())), 2,
                                         is_ring);
                if (std::find(kept.begin(), kept.end(), s.stop.label) != kept.end() || !s.gaps.empty())
                    test::keep_png(*img, fmt::format("sidebar_ring_{}_{}", c.name, file_part(s.stop.label)));
                seen.push_back(std::move(s));
            });
            // Tab until the focus comes to the sidebar's first row, then through the sidebar: each
            // stop once its list has scrolled to it, with a capture of that frame.
            auto started = std::make_shared<bool>(false);
            test::tab_settled(
                k,
                [&, started](gui::Ctx& ctx, const Stop& s) {
                    *started = *started || s.label == tr("Home");
                    if (*started && in_sidebar(s)) {
                        waiting.push_back(s);
                        ctx.request_screenshot(41);
                    }
                    return *started && s.label == credit;
                },
                200);
            k.until([&](gui::Ctx&, App&) { return waiting.empty(); }, 60);
        });
    });
    if (!ran)
        GTEST_SKIP() << "no window could be opened";
    std::vector<std::string> order, gaps;
    for (const Seen& s : seen) {
        order.push_back(s.stop.label);
        if (!s.gaps.empty())
            gaps.push_back(s.stop.label + ": no ring on its " + s.gaps);
    }
    // Each row once, the playlists in their order (the two playlist buttons share a line in the
    // rows form, walked left to right).
    std::vector<std::string> sorted_order = order, sorted_sidebar = sidebar;
    std::sort(sorted_order.begin(), sorted_order.end());
    std::sort(sorted_sidebar.begin(), sorted_sidebar.end());
    EXPECT_EQ(sorted_order, sorted_sidebar)
        << "Tab did not walk the sidebar: " << ::testing::PrintToString(order);
    std::vector<std::string> lists;
    for (const std::string& l : order)
        if (l.rfind("Playlist ", 0) == 0)
            lists.push_back(l);
    EXPECT_EQ(lists, std::vector<std::string>(sidebar.end() - playlists, sidebar.end()));
    EXPECT_TRUE(gaps.empty()) << ::testing::PrintToString(gaps);
}

INSTANTIATE_TEST_SUITE_P(Forms, SidebarRingWindow,
                         ::testing::Values(Case{"rows_980x620", "Default", 980, 620},
                                           Case{"rows_1280x800", "Default", 1280, 800},
                                           Case{"icons_980x620", "Lunar", 980, 620},
                                           Case{"icons_1280x800", "Lunar", 1280, 800}),
                         [](const ::testing::TestParamInfo<Case>& i) { return i.param.name; });

} // namespace
} // namespace vorna
