// Tab and Space in the real App in a real window, the keys driven through the test display. With
// saved recent searches, Tab walks on from the search field through every control of the window and
// back, Shift+Tab the same way backwards, each stop drawn with its ring, and the controls of a line
// from left to right; Space presses the control Tab reached, and plays or pauses once a click took
// the focus away. In each dialog Tab walks the dialog's own enabled controls only, from left to
// right on a line, and Space presses the one it reached: never playback behind it.
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <cctype>
#include <string>
#include <vector>

#include <SDL2/SDL.h>
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include "app/app.h"
#include "gui/runner.h"
#include "support/dialog_scenes.h"
#include "support/keys_script.h"
#include "support/window_capture.h"
#include "themes/look.h"
#include "ui/crop/crop_dialog.h"
#include "ui/dialogs/account_dialog.h"
#include "ui/dialogs/host.h"
#include "ui/search.h"

namespace vorna {
namespace {

using test::frame_log;
using test::KeyPress;
using test::KeysHooks;
using test::KeysWindow;
using test::labels;
using test::playback;
using test::Stop;
using test::stop_of;
using test::tab_around;
using test::tab_to;
using test::unseen;

// One round of stops: those after the first press up to the one before the focus came back.
std::vector<Stop> round_of(const std::vector<Stop>& stops) {
    if (stops.size() < 3 || stops.back().id != stops[1].id)
        return {};
    return std::vector<Stop>(stops.begin() + 1, stops.end() - 1);
}

// A round from its first control as the eye reads (the top one, then the left one): Tab comes
// back to it from the last.
std::vector<Stop> from_top_left(std::vector<Stop> round) {
    if (round.empty())
        return round;
    auto first = std::min_element(round.begin(), round.end(),
                                  [](const Stop& a, const Stop& b) { return a.rect.Min.y < b.rect.Min.y; });
    const ImRect top = first->rect;
    for (auto it = round.begin(); it != round.end(); ++it)
        if (it->rect.Min.y < top.Max.y && it->rect.GetCenter().x < first->rect.GetCenter().x)
            first = it; // on the top line, further left
    std::rotate(round.begin(), first, round.end());
    return round;
}

std::set<gui::Id> ids_of(const std::vector<Stop>& stops) {
    std::set<gui::Id> out;
    for (const Stop& s : stops)
        out.insert(s.id);
    return out;
}

// The controls of a frame a user can reach: enabled Tab stops drawn in the window (or scrolled
// out of it) and not under a backdrop.
std::set<gui::Id> reachable_stops(gui::Ctx& ctx) {
    const std::vector<gui::Id>& order = ctx.focus().order();
    std::set<gui::Id> out;
    for (const gui::WidgetInfo& w : frame_log())
        if (w.enabled && !w.covered && w.window != 0 && std::find(order.begin(), order.end(), w.id) != order.end())
            out.insert(w.id);
    return out;
}

// The labels of the controls in one set and not the other.
std::string difference(const std::set<gui::Id>& reached, const std::set<gui::Id>& controls,
                       const std::map<gui::Id, std::string>& names) {
    auto name = [&](gui::Id id) {
        const auto it = names.find(id);
        return it == names.end() ? std::string("(not drawn)") : it->second;
    };
    std::string out;
    for (gui::Id id : controls)
        if (!reached.count(id))
            out += "never reached: " + name(id) + "\n";
    for (gui::Id id : reached)
        if (!controls.count(id))
            out += "not a control: " + name(id) + "\n";
    return out;
}

std::map<gui::Id, std::string> names_of() {
    std::map<gui::Id, std::string> out;
    for (const gui::WidgetInfo& w : frame_log())
        out.emplace(w.id, w.label);
    return out;
}

// The Tab stops drawn in the same window as the control of that label (a dialog's own window).
std::set<gui::Id> stops_beside(gui::Ctx& ctx, const std::string& label) {
    ImGuiID window = 0;
    for (const gui::WidgetInfo& w : frame_log())
        if (w.label == label)
            window = w.window;
    const std::vector<gui::Id>& order = ctx.focus().order();
    std::set<gui::Id> out;
    for (const gui::WidgetInfo& w : frame_log())
        if (w.enabled && window != 0 && w.window == window && std::find(order.begin(), order.end(), w.id) != order.end())
            out.insert(w.id);
    return out;
}

std::string labels_of(const std::set<gui::Id>& ids) {
    std::string out;
    for (const gui::WidgetInfo& w : frame_log())
        if (ids.count(w.id))
            out += w.label + " | ";
    return out;
}

Track song(int i) { return test::dialog_song(i); }

ReleaseInfo release() { return test::dialog_release(); }

// A playlist page under a search box with three recent searches.
void with_playlist(App& app) {
    LocalPlaylist p;
    p.name = "Road trip";
    for (int i = 0; i < 4; ++i)
        p.tracks.push_back(song(i));
    app.saved.playlists = {p};
    app.saved.artists_picked = true;
    app.saved.recent_searches = {"queen", "abba", "night drive"};
    app.page = Page::local(0);
}

TEST_F(KeysWindow, TabWalksEveryControlOnFromTheSearchFieldAndSpacePressesTheOneItReached) {
    const std::string field = "What do you want to listen to?";
    std::vector<Stop> forward, backward;
    std::set<gui::Id> controls;
    std::map<gui::Id, std::string> names;
    std::string control_labels;
    bool field_took_keys = false, dropdown_shown = false;
    std::pair<uint64_t, bool> before{}, after_settings{}, after_click{};
    bool settings_opened = false, space_reached_settings = false;
    const bool ran = test::run_window("Vorna keys", 1280, 800, [&](gui::Ctx& ctx, gui::KvStore*) {
        return std::make_unique<KeysHooks>(ctx, x, with_playlist, [&](KeysHooks& k) {
            k.until([](gui::Ctx& ctx, App&) { return ctx.find_widget("Settings") != nullptr; });
            k.wait(20);
            k.take_keys();
            k.now([&](gui::Ctx& ctx, App&) {
                controls = reachable_stops(ctx);
                control_labels = labels_of(controls);
                names = names_of();
            });
            k.click([&](gui::Ctx& ctx) -> std::optional<ImVec2> {
                const gui::WidgetInfo* f = ctx.find_widget(field);
                return f ? std::optional<ImVec2>(f->rect.GetCenter()) : std::nullopt;
            });
            k.until([](gui::Ctx& ctx, App&) {
                return ctx.focus().has(ui::search_field_id()) && ctx.find_widget("Clear history");
            });
            k.now([&](gui::Ctx& ctx, App&) {
                field_took_keys = ctx.focus().has(ui::search_field_id());
                dropdown_shown = ctx.find_widget("Clear history") != nullptr;
            });
            tab_around(k, forward, false, 120);
            tab_around(k, backward, true, 120);
            // Space on a control Tab reached presses it, and leaves playback alone.
            k.now([&](gui::Ctx&, App& app) { before = playback(app); });
            tab_to(k, "Settings", 120);
            k.now([&](gui::Ctx& ctx, App&) { space_reached_settings = stop_of(ctx).label == "Settings"; });
            k.space();
            k.wait(4);
            k.now([&](gui::Ctx&, App& app) {
                settings_opened = app.page.kind == Page::Kind::Settings;
                after_settings = playback(app);
            });
            // A click on the top bar beside the search box leaves no control ringed: Space plays again.
            k.click([&](gui::Ctx& ctx) -> std::optional<ImVec2> {
                const gui::WidgetInfo* f = ctx.find_widget(field);
                return f ? std::optional<ImVec2>(ImVec2(f->rect.Max.x + 84, f->rect.GetCenter().y)) : std::nullopt;
            });
            k.space();
            k.wait(4);
            k.now([&](gui::Ctx&, App& app) { after_click = playback(app); });
        });
    });
    if (!ran)
        GTEST_SKIP() << "no window could be opened";
    ASSERT_TRUE(field_took_keys) << "the click did not take the search field up";
    ASSERT_TRUE(dropdown_shown) << "the recent searches did not show";
    ASSERT_FALSE(forward.empty());
    EXPECT_EQ(forward.front().label, field);

    const std::string walk = "forward: " + labels(forward) + "\nbackward: " + labels(backward) +
                             "\ncontrols: " + control_labels;
    EXPECT_EQ(unseen(forward), "") << walk;
    EXPECT_EQ(unseen(backward), "");
    const std::vector<Stop> f = round_of(forward), b = round_of(backward);
    // The top bar's buttons among them, as the eye reads them.
    EXPECT_EQ(test::against_reading(f), "") << walk;
    ASSERT_FALSE(f.empty()) << "Tab did not come round";
    ASSERT_FALSE(b.empty()) << "Shift+Tab did not come round";
    // Every control of the window, the top bar's buttons and the page's rows among them.
    EXPECT_EQ(difference(ids_of(f), controls, names), "") << walk;
    std::set<std::string> reached;
    for (const Stop& s : f)
        reached.insert(s.label);
    for (const char* want : {field.c_str(), "Settings", "Profile", "Night Drive 0 by Luma Reyes, 3:32",
                             "Night Drive 3 by Luma Reyes, 3:32"})
        EXPECT_TRUE(reached.count(want)) << "never reached: " << want;
    // Shift+Tab is the same walk backwards.
    std::vector<gui::Id> fi, bi;
    for (const Stop& s : f)
        fi.push_back(s.id);
    for (auto it = b.rbegin(); it != b.rend(); ++it)
        bi.push_back(it->id);
    if (!bi.empty() && !fi.empty())
        std::rotate(bi.begin(), std::find(bi.begin(), bi.end(), fi.front()), bi.end());
    EXPECT_TRUE(bi == fi) << "Shift+Tab does not walk back the way Tab came";

    ASSERT_TRUE(space_reached_settings);
    EXPECT_TRUE(settings_opened) << "Space did not press Settings";
    EXPECT_EQ(after_settings, before) << "Space on Settings played or paused";
    EXPECT_NE(after_click, after_settings) << "Space with nothing ringed did not play";
}

// A label as part of a file name: "Privacy Policy" is privacy-policy.
std::string file_part(std::string_view label) {
    std::string out;
    for (char ch : label)
        out += std::isalnum(static_cast<unsigned char>(ch)) ? char(std::tolower(static_cast<unsigned char>(ch))) : '-';
    return out;
}

struct DialogCase {
    std::string name;
    std::string close; // the button whose press closes the dialog
    std::function<void(App&, gui::Ctx&)> open;
    std::string kept = {}; // a control whose ring is kept as a capture, as the user sees it
};

void close_everything(App& app, gui::Ctx& ctx) { test::close_dialogs(app, ctx); }

std::vector<DialogCase> dialog_cases() {
    std::vector<DialogCase> s;
    s.push_back({"crash-notice", "Not now", [](App& a, gui::Ctx&) {
                     a.crash_notice = CrashNotice{"/tmp/vorna-crash.txt", "Vorna stopped\n  0 vorna::mix_block\n"};
                 }});
    s.push_back({"report-form", "Cancel", [](App& a, gui::Ctx&) { a.report_form = ReportForm{"The queue stops.", true}; }});
    // "Send" is disabled until something is written.
    s.push_back({"report-form", "Cancel", [](App& a, gui::Ctx&) { a.report_form = ReportForm{"", true}; }});
    s.push_back({"update", "Later", [](App& a, gui::Ctx&) { a.update.state = update::Available{release()}; }});
    s.push_back({"restore", "Cancel", [](App& a, gui::Ctx&) {
                     auto lib = std::make_shared<Saved>();
                     lib->playlists.resize(3);
                     a.pending_restore = PendingRestore{"20 December 2026, 18:04", lib};
                 }});
    s.push_back({"credits", "Close", [](App& a, gui::Ctx&) {
                     a.credits_song = song(1);
                     auto c = std::make_shared<SongCredits>();
                     c->contributors = {{"Luma Reyes", "Main artist"}, {"Ines Okafor", "Composer"}};
                     c->album = "Glass Hours";
                     a.credits_state = std::shared_ptr<const SongCredits>(c);
                 }});
    s.push_back({"import", "Cancel", [](App& a, gui::Ctx&) {
                     a.import_dialog_open = true;
                     a.import_link = "https://open.spotify.com/playlist/37i9dQZF1DXcBWIGoYBM5M";
                 }});
    // "Import" is disabled until a link is pasted.
    s.push_back({"import", "Cancel", [](App& a, gui::Ctx&) {
                     a.import_dialog_open = true;
                     a.import_link.clear();
                 }});
    s.push_back({"account", "Cancel", [](App& a, gui::Ctx&) { open_account_dialog(a, AccountMode::SignIn).user = "mira"; }});
    s.push_back({"account", "Cancel", [](App& a, gui::Ctx&) { open_account_dialog(a, AccountMode::SignUp); },
                 "Privacy Policy"});
    s.push_back({"profile-editor", "Cancel", [](App& a, gui::Ctx&) {
                     a.profile_edit = ProfileEdit{"Mira", "Night drives and old synths.", std::nullopt, false};
                 }});
    s.push_back({"pick-artists", "Skip", [](App& a, gui::Ctx&) {
                     PickArtists p;
                     for (const char* n : {"Luma Reyes", "Tomas Vell", "Ines Okafor", "Sola"}) {
                         ArtistInfo ar;
                         ar.id = std::string("5") + n[0];
                         ar.name = n;
                         p.found_artists.push_back(ar);
                     }
                     a.pick_artists = std::move(p);
                 }});
    // Results that scroll: each card's ring, further out than most, comes whole into view.
    s.push_back({"pick-artists", "Skip", [](App& a, gui::Ctx&) {
                     PickArtists p;
                     for (const char* n : {"Luma Reyes", "Tomas Vell", "Ines Okafor", "Sola", "Kaito", "Mare Nox",
                                           "Odd Atlas", "Dario Mint", "Bea Lune", "Cyra", "Elio Fenn", "Gus Holt",
                                           "Hana Ro", "Juno Vale", "Nico Pell", "Pia Quell"}) {
                         ArtistInfo ar;
                         ar.id = std::string("5") + n[0];
                         ar.name = n;
                         p.found_artists.push_back(ar);
                     }
                     a.pick_artists = std::move(p);
                 }});
    s.push_back({"delete-playlist", "Cancel", [](App& a, gui::Ctx&) { a.delete_playlist_confirm = 0; }});
    s.push_back({"new-playlist", "Cancel",
                 [](App& a, gui::Ctx&) {
                     a.new_playlist_dialog.emplace(std::string("Sunday morning"), std::vector<Track>{song(2)});
                 },
                 "Create"});
    s.push_back({"rename-playlist", "Cancel", [](App& a, gui::Ctx&) { a.rename_playlist_form.emplace(0, "Road trip (old)"); }});
    return s;
}

TEST_F(KeysWindow, TabStaysInEachDialogAndSpacePressesItsFocusedButton) {
    const std::vector<DialogCase> cases = dialog_cases();
    struct Seen {
        std::string topmost;
        std::set<gui::Id> controls;
        std::map<gui::Id, std::string> names;
        std::string control_labels;
        std::vector<Stop> walk;
        bool reached_close = false;
        std::string topmost_after;
        std::pair<uint64_t, bool> before{}, after{}, opened{}, after_opened{};
    };
    std::vector<Seen> seen(cases.size());
    std::map<std::string, std::pair<Stop, std::shared_ptr<const painter::ColorImage>>> kept;
    const bool ran = test::run_window("Vorna keys", 980, 620, [&](gui::Ctx& ctx, gui::KvStore*) {
        return std::make_unique<KeysHooks>(ctx, x, with_playlist, [&](KeysHooks& k) {
            k.until([](gui::Ctx& ctx, App&) { return ctx.find_widget("Settings") != nullptr; });
            k.wait(10);
            k.take_keys();
            for (size_t i = 0; i < cases.size(); ++i) {
                Seen& s = seen[i];
                // Space as the dialog opens, before any Tab: nothing behind it plays.
                k.now([&, i](gui::Ctx& ctx, App& app) {
                    close_everything(app, ctx);
                    cases[i].open(app, ctx);
                });
                k.wait(12);
                k.now([&](gui::Ctx&, App& app) { s.opened = playback(app); });
                k.space();
                k.wait(6);
                k.now([&](gui::Ctx&, App& app) { s.after_opened = playback(app); });
                k.now([&, i](gui::Ctx& ctx, App& app) {
                    close_everything(app, ctx);
                    cases[i].open(app, ctx);
                });
                k.wait(12);
                k.now([&, i](gui::Ctx& ctx, App& app) {
                    s.topmost = ui::topmost_dialog_name(app);
                    s.controls = stops_beside(ctx, cases[i].close);
                    s.control_labels = labels_of(s.controls);
                    s.names = names_of();
                });
                tab_around(k, s.walk, false, 40);
                if (const std::string& label = cases[i].kept; !label.empty()) {
                    tab_to(k, label, 20);
                    k.wait(3);
                    k.now([&, label](gui::Ctx& ctx, App&) { kept[label].first = stop_of(ctx); });
                    k.screenshot([&, label](std::shared_ptr<const painter::ColorImage> img) {
                        kept[label].second = std::move(img);
                    });
                }
                tab_to(k, cases[i].close, 40);
                k.now([&, i](gui::Ctx& ctx, App& app) {
                    s.reached_close = stop_of(ctx).label == cases[i].close;
                    s.before = playback(app);
                });
                k.space();
                k.wait(6);
                k.now([&](gui::Ctx&, App& app) {
                    s.topmost_after = ui::topmost_dialog_name(app);
                    s.after = playback(app);
                });
            }
            k.now([](gui::Ctx& ctx, App& app) { close_everything(app, ctx); });
        });
    });
    if (!ran)
        GTEST_SKIP() << "no window could be opened";
    for (size_t i = 0; i < cases.size(); ++i) {
        const Seen& s = seen[i];
        SCOPED_TRACE(cases[i].name + " (case " + std::to_string(i) + ")");
        const std::string walk = "walk: " + labels(s.walk) + "\ncontrols: " + s.control_labels;
        ASSERT_EQ(s.topmost, cases[i].name);
        EXPECT_EQ(unseen(s.walk), "") << walk;
        for (const Stop& stop : s.walk)
            EXPECT_TRUE(stop.enabled) << "a disabled control is a Tab stop: " << stop.label;
        const std::vector<Stop> r = round_of(s.walk);
        EXPECT_EQ(test::against_reading(from_top_left(r)), "") << walk;
        EXPECT_FALSE(r.empty()) << "Tab did not come round";
        // The dialog's own controls, every one of them; none behind the backdrop.
        EXPECT_EQ(difference(ids_of(r), s.controls, s.names), "");
        EXPECT_FALSE(s.controls.empty());
        EXPECT_TRUE(s.reached_close) << cases[i].close;
        EXPECT_NE(s.topmost_after, cases[i].name) << "Space on " << cases[i].close << " left the dialog open";
        EXPECT_EQ(s.after, s.before) << "Space on " << cases[i].close << " played or paused";
        EXPECT_EQ(s.after_opened, s.opened) << "Space in the open dialog played or paused behind it";
    }
    // The kept rings, as the user sees them.
    for (const DialogCase& c : cases)
        if (!c.kept.empty()) {
            const auto& [stop, shot] = kept[c.kept];
            EXPECT_EQ(stop.label, c.kept);
            EXPECT_TRUE(stop.ring) << c.kept;
            ASSERT_TRUE(shot) << c.kept;
            test::keep_png(*shot, "keys-" + c.name + "-" + file_part(c.kept));
        }
}

} // namespace
} // namespace vorna
