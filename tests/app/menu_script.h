#pragma once
// A script of steps for the App in a real window: each step runs once a frame until it says it is
// done, moving the pointer and pressing buttons and keys through the test display, and sees the
// frame as a user does: the controls of the accessibility log, what is lit and where the open popups
// are. A Liked Songs library to run it on.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <SDL2/SDL.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <imgui/imgui.h>
#include <imgui/imgui_internal.h>

#include "app/app.h"
#include "base/tr.h"
#include "gui/fonts.h"
#include "gui/runner.h"
#include "library/saved.h"
#include "support/temp.h"
#include "support/window_capture.h"
#include "support/x_display.h"

namespace vorna::test {

constexpr unsigned long key_control = 0xffe3; // XK_Control_L
constexpr unsigned long key_escape = 0xff1b;  // XK_Escape
constexpr unsigned button_primary = 1, button_secondary = 3;

constexpr int liked_songs = 8, playlist_count = 6;

inline Track song(int i) {
    Track t;
    t.id = fmt::format("dz:{}", 4100 + i);
    t.title = fmt::format("Song {}", i);
    t.duration = 150 + 11 * static_cast<uint32_t>(i);
    t.artist = ArtistRef{std::to_string(60 + i % 3), fmt::format("Artist {}", i % 3), {}};
    t.album = AlbumRef{std::to_string(800 + i), fmt::format("Album {}", i)};
    return t;
}

inline std::string playlist_name(int i) {
    return fmt::format("Mix {}", i);
}

inline Saved library(Language language) {
    Saved s = test::settled_library();
    s.settings.language = language;
    for (int i = 1; i <= liked_songs; ++i)
        s.liked.push_back(song(i));
    for (int i = 1; i <= playlist_count; ++i) {
        LocalPlaylist p;
        p.name = playlist_name(i);
        p.tracks.push_back(song(100 + i));
        s.playlists.push_back(p);
    }
    return s;
}

// One frame as the test sees it: the controls of the accessibility log, the filled rects the
// painter drew and the places of the open popups, outermost first, with their root windows.
struct View {
    std::vector<gui::WidgetInfo> log;
    std::vector<ImRect> fills;
    std::vector<ImRect> popups;
    std::vector<ImGuiID> popup_roots;

    // The last control of that label (menus are drawn after the page).
    const gui::WidgetInfo* find(const std::string& label) const {
        for (auto it = log.rbegin(); it != log.rend(); ++it)
            if (it->label == label)
                return &*it;
        return nullptr;
    }
    const gui::WidgetInfo* find_prefix(const std::string& start) const {
        for (const gui::WidgetInfo& w : log)
            if (w.label.rfind(start, 0) == 0)
                return &w;
        return nullptr;
    }
    // Whether the control is an entry of the popup at that level (0: the menu, 1: its submenu). The
    // page's controls under a popup are not, nor a submenu's entries those of the menu it shares a
    // root window with.
    bool in_popup(const gui::WidgetInfo& w, size_t level) const {
        if (level >= popups.size() || w.window != popup_roots[level] || !popups[level].Contains(w.rect))
            return false;
        for (size_t above = level + 1; above < popups.size(); ++above)
            if (popup_roots[above] == w.window && popups[above].Contains(w.rect))
                return false;
        return true;
    }
    const gui::WidgetInfo* entry(const std::string& label, size_t level) const {
        for (const gui::WidgetInfo& w : log)
            if (w.label == label && in_popup(w, level))
                return &w;
        return nullptr;
    }
    std::vector<const gui::WidgetInfo*> entries(size_t level) const {
        std::vector<const gui::WidgetInfo*> out;
        for (const gui::WidgetInfo& w : log)
            if (in_popup(w, level))
                out.push_back(&w);
        return out;
    }
    bool lit(const ImRect& r) const {
        return std::any_of(fills.begin(), fills.end(), [&](const ImRect& f) {
            return std::abs(f.Min.x - r.Min.x) < 0.5f && std::abs(f.Min.y - r.Min.y) < 0.5f &&
                   std::abs(f.Max.x - r.Max.x) < 0.5f && std::abs(f.Max.y - r.Max.y) < 0.5f;
        });
    }
    // The labels of the menu's lit entries.
    std::set<std::string> lit_entries(size_t level) const {
        std::set<std::string> out;
        for (const gui::WidgetInfo* w : entries(level))
            if (lit(w->rect))
                out.insert(w->label);
        return out;
    }
    // The label of the menu's entry under the point, or "".
    std::string entry_at(ImVec2 p, size_t level) const {
        for (const gui::WidgetInfo* w : entries(level))
            if (w->rect.Contains(p))
                return w->label;
        return "";
    }
};

inline std::string describe(const ImRect& r) {
    return fmt::format("({:.0f},{:.0f})-({:.0f},{:.0f})", r.Min.x, r.Min.y, r.Max.x, r.Max.y);
}

// The App in a window, driven by a script of steps: each runs once a frame until it says it is done.
class ScriptHooks : public gui::AppHooks {
public:
    using Step = std::function<bool(ScriptHooks&)>;

    // The script is made once the App is, so that its labels are in the App's language.
    ScriptHooks(gui::Ctx& ctx, gui::KvStore* kv, XDisplay& x, AppOptions options,
                std::function<void(App&)> prepare, const std::function<std::vector<Step>()>& script,
                std::string name, std::vector<std::string>& failures)
        : x_(x), name_(std::move(name)), failures_(failures) {
        app_ = std::make_unique<App>(ctx, kv, std::move(options));
        if (prepare)
            prepare(*app_);
        steps_ = script();
    }
    std::array<float, 4> clear_color() const override { return app_->clear_color(); }
    void logic(gui::Ctx& ctx) override { app_->logic(ctx); }
    void save(gui::KvStore&) override {}

    void ui(gui::Ctx& ctx) override {
        ctx_ = &ctx;
        ++frames_;
        ctx.shapes().enable(true);
        ctx.shapes().clear();
        app_->ui(ctx);
        read_view(ctx);
        read_input();
        ctx.shapes().enable(false);
        for (const auto& s : ctx.screenshots())
            if (auto it = shots_.find(s.item); it != shots_.end()) {
                keep_png(*s.image, it->second.name);
                if (it->second.seen)
                    it->second.seen(*s.image);
                shots_.erase(it);
            }
        ctx.request_repaint();
        if (!gui::sdl_window(ctx) || ctx.time() - started_ > 60) {
            failures_.push_back(fmt::format("the script stopped at step {}", index_ + 1));
            ctx.send(gui::ViewportCommand::close());
            return;
        }
        if (index_ >= steps_.size()) {
            if (shots_.empty() || frames_in_step_ > 200)
                ctx.send(gui::ViewportCommand::close());
            ++frames_in_step_;
            return;
        }
        if (frames_ == 1) {
            started_ = ctx.time();
            if (auto w = x_.window_of(getpid()))
                x_.focus(w->id); // for the keys
        }
        if (steps_[index_](*this)) {
            ++index_;
            frames_in_step_ = 0;
            step_start_ = ctx.time();
        } else {
            ++frames_in_step_;
        }
    }

    // For the steps.
    App& app() { return *app_; }
    gui::Ctx& ctx() { return *ctx_; }
    const View& view() const { return view_; }
    int frames() const { return frames_; }
    int frames_in_step() const { return frames_in_step_; }
    double in_step() const { return ctx_->time() - step_start_; }
    double now() const { return ctx_->time(); }
    // Ends the script, keeping the frame as test-artifacts/<name>_failed.png.
    void fail(std::string why) {
        failures_.push_back(std::move(why));
        index_ = steps_.size();
        shoot(name_ + "_failed");
    }
    // The pointer to a point of the window.
    void move(ImVec2 p) {
        int wx = 0, wy = 0;
        SDL_GetWindowPosition(gui::sdl_window(*ctx_), &wx, &wy);
        sent_ = ImVec2(std::round(p.x), std::round(p.y));
        x_.move_to(wx + static_cast<int>(sent_.x), wy + static_cast<int>(sent_.y));
        pointer_ = p;
        sent_at_ = now();
    }
    // Where the last move took the pointer.
    ImVec2 pointer() const { return pointer_; }
    // The pointer as the program saw it this frame, in the window's points: the X server's motion
    // may reach it a frame or more after the move.
    ImVec2 seen() const { return seen_; }
    // Whether the program saw the pointer this frame where the last move put it; one it never sees
    // there fails the script after 8 s.
    bool pointer_seen() {
        if (seen_.x == sent_.x && seen_.y == sent_.y)
            return true;
        if (now() - sent_at_ > 8)
            fail(fmt::format("the pointer was moved to {:.0f},{:.0f} but the program saw it at {:.0f},{:.0f}",
                             sent_.x, sent_.y, seen_.x, seen_.y));
        return false;
    }
    void press(unsigned button, bool down) {
        x_.press(down, button);
        sent_at_ = now();
    }
    // Whether the program saw the button held (or up) this frame as last pressed; fails the script
    // after 8 s without.
    bool button_seen(unsigned button, bool down) {
        const int b = button == button_secondary ? 1 : 0;
        if (held_[b] == down)
            return true;
        if (now() - sent_at_ > 8)
            fail(fmt::format("the program never saw button {} {}", button, down ? "pressed" : "let go"));
        return false;
    }
    void hold(unsigned long key, bool down) { x_.hold(key, down); }
    // A capture of this frame, kept as test-artifacts/<name>.png and shown to `seen` once it is taken.
    void shoot(const std::string& name, std::function<void(const painter::ColorImage&)> seen = {}) {
        const painter::CaptureItem item = ++shot_items_;
        shots_[item] = Shot{name, std::move(seen)};
        ctx_->request_screenshot(item);
    }
    // Whether every capture asked for has been taken.
    bool shots_taken() const { return shots_.empty(); }

private:
    void read_input() {
        const ImGuiIO& io = ImGui::GetIO();
        seen_ = io.MousePos;
        held_ = {io.MouseDown[0], io.MouseDown[1]};
    }
    void read_view(gui::Ctx& ctx) {
        view_.log = ctx.access_log();
        view_.fills.clear();
        for (const gui::Shape& s : ctx.shapes().shapes())
            if (s.kind == gui::ShapeKind::RectFilled && s.color.a > 0)
                view_.fills.push_back(s.rect);
        view_.popups.clear();
        view_.popup_roots.clear();
        ImGuiContext& g = *ImGui::GetCurrentContext();
        for (const ImGuiPopupData& p : g.OpenPopupStack)
            if (p.Window && p.Window->Active && !p.Window->Hidden) {
                view_.popups.push_back(p.Window->Rect());
                view_.popup_roots.push_back(p.Window->RootWindow ? p.Window->RootWindow->ID : p.Window->ID);
            }
    }

    XDisplay& x_;
    std::string name_;
    std::unique_ptr<App> app_;
    std::vector<Step> steps_;
    std::vector<std::string>& failures_;
    gui::Ctx* ctx_ = nullptr;
    View view_;
    ImVec2 pointer_{-1, -1}, sent_{-1, -1}, seen_{-1, -1};
    std::array<bool, 2> held_{};
    double sent_at_ = 0;
    size_t index_ = 0;
    int frames_ = 0, frames_in_step_ = 0;
    double started_ = 0, step_start_ = 0;
    painter::CaptureItem shot_items_ = 100;
    struct Shot {
        std::string name;
        std::function<void(const painter::ColorImage&)> seen;
    };
    std::map<painter::CaptureItem, Shot> shots_;
};
using Step = ScriptHooks::Step;

// ---- steps shared by the scripts ----

inline Step rest(double seconds) {
    return [seconds](ScriptHooks& s) { return s.in_step() >= seconds; };
}

// Done once the program has seen the pointer there.
inline Step move_to(std::function<ImVec2()> where) {
    return [where](ScriptHooks& s) {
        if (s.frames_in_step() == 0)
            s.move(where());
        return s.pointer_seen();
    };
}

// Move, press, then let go, as a hand clicks: each two frames after the program has seen the one
// before, and done in the frame it sees the release.
inline Step click(std::function<ImVec2()> where, unsigned button = button_primary) {
    struct Hand {
        int stage = 0;     // 0: moved, 1: pressed, 2: let go
        int seen_at = -1;  // the frame the program first saw that
    };
    auto h = std::make_shared<Hand>();
    return [where, button, h](ScriptHooks& s) {
        const int f = s.frames_in_step();
        if (f == 0) {
            *h = Hand{};
            s.move(where());
            return false;
        }
        const bool seen = h->stage == 0 ? s.pointer_seen() : s.button_seen(button, h->stage == 1);
        if (!seen)
            return false;
        if (h->stage == 2)
            return true;
        if (h->seen_at < 0)
            h->seen_at = f;
        if (f - h->seen_at >= 2) {
            s.press(button, h->stage == 0);
            ++h->stage;
            h->seen_at = -1;
        }
        return false;
    };
}

inline Step key(unsigned long k, bool down) {
    return [k, down](ScriptHooks& s) {
        s.hold(k, down);
        return true;
    };
}

// A key pressed and let go.
inline Step tap(unsigned long k) {
    return [k](ScriptHooks& s) {
        if (s.frames_in_step() == 0)
            s.hold(k, true);
        else if (s.frames_in_step() == 2)
            s.hold(k, false);
        return s.frames_in_step() >= 3;
    };
}
inline Step escape() {
    return tap(key_escape);
}

// Waits until the condition has held for `seconds`; fails the script after 8 s.
inline Step wait_for(std::string what, std::function<bool(const View&)> done, double seconds = 0.25) {
    auto since = std::make_shared<std::optional<double>>();
    return [what, done, seconds, since](ScriptHooks& s) {
        if (!done(s.view()))
            since->reset();
        else if (!*since)
            *since = s.now();
        if (*since && s.now() - **since >= seconds)
            return true;
        if (s.in_step() > 8)
            s.fail("timed out waiting for " + what);
        return false;
    };
}

// Waits until the control has kept its place for ten frames after the page's first 40; its rect.
inline Step settle(std::function<const gui::WidgetInfo*(const View&)> find, std::shared_ptr<ImRect> out) {
    auto still = std::make_shared<int>(0);
    return [find, out, still](ScriptHooks& s) {
        const gui::WidgetInfo* w = find(s.view());
        if (!w || w->covered || s.ctx().fonts().pending()) {
            *still = 0;
        } else if (w->rect.Min.x == out->Min.x && w->rect.Min.y == out->Min.y) {
            if (++*still >= 10 && s.frames() > 40)
                return true;
        } else {
            *still = 0;
            *out = w->rect;
        }
        if (s.in_step() > 20)
            s.fail("the page never settled");
        return false;
    };
}

// The pointer from where it is to `to` in even steps of at most `length`, one every 25 ms at most,
// each once the program has seen the one before; `each` sees every frame on the way in which the
// program has the pointer where the last step put it, from the first step on.
inline Step glide(std::function<ImVec2()> to, float length, std::function<void(ScriptHooks&)> each) {
    struct Walk {
        ImVec2 from, to;
        int count = 1, sent = 0;
        double last = -1;
    };
    auto w = std::make_shared<Walk>();
    return [to, length, each, w](ScriptHooks& s) {
        if (s.frames_in_step() == 0) {
            const ImVec2 end = to();
            const float d = std::hypot(end.x - s.pointer().x, end.y - s.pointer().y);
            *w = Walk{s.pointer(), end, std::max(1, static_cast<int>(std::ceil(d / length))), 0, -1};
            return false;
        }
        if (w->sent > 0) {
            if (!s.pointer_seen())
                return false;
            each(s);
        }
        if (w->sent == w->count)
            return true;
        if (s.now() - w->last >= 0.025) {
            ++w->sent;
            const float t = static_cast<float>(w->sent) / static_cast<float>(w->count);
            s.move(ImVec2(w->from.x + (w->to.x - w->from.x) * t, w->from.y + (w->to.y - w->from.y) * t));
            w->last = s.now();
        }
        return false;
    };
}

} // namespace vorna::test
