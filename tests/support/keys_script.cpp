/*
 * Drives the App with key presses and clicks sent through an XDisplay, and reads back where the
 * keyboard focus went. KeysHooks::ui draws the App each frame, saves the widget log in frame_log,
 * then runs queued steps from the front until one says it isn't done. The step builders only
 * queue, so nothing is pressed while the script function itself runs. stop_of describes the focus
 * from the last logged frame, tab_around collects such stops press by press, and the text
 * functions at the end turn a list of them into a report.
 */
#include "support/keys_script.h"

#include <algorithm>
#include <cfloat>

#include <unistd.h>

#include <SDL2/SDL.h>
#include <imgui/imgui.h>
#include <imgui/imgui_internal.h>

#include "gui/access_log.h"

namespace vorna::test {

namespace {

// A ring as the controls draw one: a 2-point stroke around the control's middle, at most 10
// points outside it (rounded rectangles of buttons and rows, circles of artist cards).
// The outer edge of the ring found, or none.
std::optional<ImRect> ring_around(const std::vector<gui::Shape>& shapes, const ImRect& r) {
    const ImVec2 c = r.GetCenter();
    for (const gui::Shape& s : shapes) {
        if ((s.kind != gui::ShapeKind::RectStroke && s.kind != gui::ShapeKind::CircleStroke) || s.width < 2)
            continue;
        // The width test keeps small strokes inside the control from passing as its ring, while a
        // circle much narrower than its card still does: for a control 200 wide, 28 is enough. The
        // first match in drawing order wins.
        if (s.rect.Contains(c) && s.rect.Min.x >= r.Min.x - 10 && s.rect.Min.y >= r.Min.y - 10 &&
            s.rect.Max.x <= r.Max.x + 10 && s.rect.Max.y <= r.Max.y + 10 &&
            s.rect.GetWidth() >= std::min(r.GetWidth(), 28.0f)) {
            ImRect edge = s.rect;
            // The limit of 10 was checked before this, so the edge of a circle with a stroke of 2
            // can come back 11 points out.
            if (s.kind == gui::ShapeKind::CircleStroke)
                edge.Expand(s.width / 2);
            return edge;
        }
    }
    return std::nullopt;
}

// A scroll area's window drawn this frame: a child window without bar or background (not the
// toolkit's own, such as a multi-line field's, nor a menu).
bool scroll_area_window(const ImGuiWindow* w) {
    constexpr ImGuiWindowFlags area =
        ImGuiWindowFlags_ChildWindow | ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoBackground;
    return w->Active && (w->Flags & area) == area && !(w->Flags & ImGuiWindowFlags_Popup);
}

} // namespace

// Replaced on every frame by KeysHooks::ui. Whatever reads it, stop_of included, must run in a
// step to see the frame just drawn.
std::vector<gui::WidgetInfo>& frame_log() {
    static std::vector<gui::WidgetInfo> log;
    return log;
}

ScrollView scroll_view_of(gui::Ctx& ctx, const ImRect& r, unsigned root) {
    ScrollView out;
    const ImRect screen(0, 0, ctx.info().width, ctx.info().height);
    out.view = screen;
    const ImVec2 c = r.GetCenter();
    // The smallest area whose view holds the control's centre. (One scrolled out of view lies in
    // none: beside an area, in the band its scrolled content would take, it cannot be told from the
    // panels drawn there.)
    ImGuiWindow* in = nullptr;
    float smallest = FLT_MAX;
    // The root window must match too, so that a control in one window isn't taken for part of an
    // area that lies under or over it in another.
    for (ImGuiWindow* w : GImGui->Windows) {
        const float size = w->InnerRect.GetWidth() * w->InnerRect.GetHeight();
        if (scroll_area_window(w) && w->RootWindow->ID == root && w->InnerClipRect.Contains(c) &&
            size < smallest) {
            smallest = size;
            in = w;
        }
    }
    if (!in)
        return out;
    out.area = in->ID;
    out.scroll = in->Scroll.y;
    // An area with nothing to scroll has a ScrollMax of 0 and is at its top and its bottom at
    // once.
    out.at_top = in->Scroll.y <= 0;
    out.at_bottom = in->Scroll.y >= in->ScrollMax.y;
    out.view = in->InnerClipRect;
    // The part of an area beyond the screen's edge can't be seen, so it doesn't count as view.
    out.view.ClipWithFull(screen);
    return out;
}

// The active scroll area with the largest inner rectangle, of equal ones the first, or 0 when none
// is active.
unsigned page_area(gui::Ctx&) {
    unsigned id = 0;
    float largest = 0;
    for (ImGuiWindow* w : GImGui->Windows) {
        if (!scroll_area_window(w))
            continue;
        const float size = w->InnerRect.GetWidth() * w->InnerRect.GetHeight();
        if (size > largest) {
            largest = size;
            id = w->ID;
        }
    }
    return id;
}

Stop stop_of(gui::Ctx& ctx) {
    Stop s;
    s.id = ctx.focus().focused();
    // Looked up before the return for "no focus", so that a field still taking the typing is named
    // even when the focus is nowhere.
    for (const gui::WidgetInfo& w : frame_log())
        if (w.role == gui::Role::TextField && w.focused && w.id != s.id)
            s.typing_to = w.label;
    if (s.id == 0)
        return s;
    for (const gui::WidgetInfo& w : frame_log()) {
        if (w.id != s.id)
            continue;
        s.label = w.label;
        s.rect = w.rect;
        s.enabled = w.enabled;
        s.drawn = true;
        s.covered = w.covered;
        const ImVec2 c = w.rect.GetCenter();
        s.on_screen = c.x >= 0 && c.y >= 0 && c.x <= ctx.info().width && c.y <= ctx.info().height;
        const std::optional<ImRect> ring = ring_around(ctx.shapes().shapes(), w.rect);
        s.ring = ring.has_value();
        s.text_field = w.role == gui::Role::TextField;
        const ScrollView v = scroll_view_of(ctx, w.rect, w.window);
        s.area = v.area;
        s.scroll = v.scroll;
        // The area scrolls up and down: the control lies in its view, and so does the ring's
        // outer edge (4 points above and below it unless a ring drawn further out was found; half a
        // point is rounding), unless the area can scroll no further that way.
        const bool control = w.rect.Min.y >= v.view.Min.y - 0.5f && w.rect.Max.y <= v.view.Max.y + 0.5f &&
                             w.rect.Min.x >= v.view.Min.x - 0.5f && w.rect.Max.x <= v.view.Max.x + 0.5f;
        // For a control whose top is at 100 and whose ring reaches up to 94, above is 100 - 94 -
        // 0.5 = 5.5. With no ring found, or one 4 points out, it is 3.5.
        const float above = std::max(3.5f, ring ? w.rect.Min.y - ring->Min.y - 0.5f : 0.0f);
        const float below = std::max(3.5f, ring ? ring->Max.y - w.rect.Max.y - 0.5f : 0.0f);
        // Being at the end of the scrolling excuses only the missing room for the ring; the
        // control itself must lie in the view in any case.
        s.whole = control && (w.rect.Min.y - above >= v.view.Min.y || v.at_top) &&
                  (w.rect.Max.y + below <= v.view.Max.y || v.at_bottom);
        break;
    }
    return s;
}

std::pair<uint64_t, bool> playback(const App& app) {
    return {app.player->load_generation->load(), app.player->is_paused()};
}

// Called once a frame until it returns true. The first call sends the key; the later ones wait for
// its key-down to come back as input. sym_ and scancode_ must therefore name the same key, or the
// press never ends by itself and the script stops at its frame limit.
bool KeyPress::operator()(gui::Ctx& ctx) {
    if (!sent_) {
        if (shift_)
            x_.tap(XK_Shift_L, sym_);
        else
            x_.tap(sym_);
        sent_ = true;
        return false;
    }
    if (seen_ < 0)
        for (const gui::Event& e : ctx.input().events())
            if (e.type == gui::Event::Type::Key && e.down && e.scancode == scancode_)
                seen_ = 0;
    // The call that sees the event counts as 1 and the press is done at 3, so the App has drawn
    // two more frames by then to move its focus and its ring.
    return seen_ >= 0 && ++seen_ > 2;
}

KeysHooks::KeysHooks(gui::Ctx& ctx, XDisplay& x, const std::function<void(App&)>& prepare,
                     const std::function<void(KeysHooks&)>& script)
    : x_(x) {
    app_ = std::make_unique<App>(ctx, nullptr, still_app_options());
    Track song;
    song.id = "local:/nowhere/Alder.wav";
    song.title = "Alder";
    song.artist.name = "Test Grove";
    song.duration = 200;
    app_->now_playing = song; // Space without a focused control starts it
    app_->playback_ended = true;
    // The App is prepared before the script is queued, and both happen before the first frame is
    // drawn.
    prepare(*app_);
    script(*this);
}

void KeysHooks::ui(gui::Ctx& ctx) {
    // Must be on before the App draws, since ring_around finds the rings in the shapes of this
    // same frame.
    ctx.shapes().enable(true);
    app_->ui(ctx);
    frame_log() = ctx.access_log();
    {
        // Dear ImGui's implicit window stays open until the frame ends; it covers nothing.
        ImGuiWindow* implicit = ImGui::FindWindowByName("Debug##Default");
        const bool active = implicit && implicit->Active;
        if (implicit)
            implicit->Active = false;
        gui::mark_covered(frame_log());
        if (implicit)
            implicit->Active = active;
    }
    ++frames_;
    // Shots are handed over before the steps run, so a waiting screenshot step sees its picture in
    // the frame that brings it.
    for (const auto& s : ctx.screenshots())
        if (on_shot_)
            on_shot_(s.image);
    // Steps count frames and wait for changes, so frames have to keep coming when there is no
    // input.
    ctx.request_repaint();
    // Past the limit, or once the window is gone, the steps left are dropped without running, and
    // the empty queue closes the run below.
    if (frames_ > frame_limit_ || !gui::sdl_window(ctx))
        steps_.clear();
    // Steps that finish at once share a frame: two now() steps and the first call of a wait()
    // after them all see the same drawing.
    while (!steps_.empty() && steps_.front()(ctx, *app_))
        steps_.pop_front();
    if (steps_.empty())
        ctx.send(gui::ViewportCommand::close());
}

void KeysHooks::wait(int frames) {
    // Shared, so that copies of the step count down together. wait(3) ends on its third call,
    // which is two frames after its first; wait(1) ends at once.
    auto left = std::make_shared<int>(frames);
    then([left](gui::Ctx&, App&) { return --*left <= 0; });
}

void KeysHooks::now(std::function<void(gui::Ctx&, App&)> f) {
    then([f](gui::Ctx& ctx, App& app) {
        f(ctx, app);
        return true;
    });
}

// Running out of frames also ends the step, without a sign of it, so what follows has to check for
// itself whether the condition came true.
void KeysHooks::until(std::function<bool(gui::Ctx&, App&)> done, int frames) {
    auto left = std::make_shared<int>(frames);
    then([done, left](gui::Ctx& ctx, App& app) { return done(ctx, app) || --*left <= 0; });
}

// Focuses this process's own window, then waits until the App's side has noticed, because keys
// sent earlier could go elsewhere.
void KeysHooks::take_keys() {
    now([this](gui::Ctx&, App&) {
        if (const auto w = x_.window_of(getpid()))
            x_.focus(w->id);
    });
    until([](gui::Ctx& ctx, App&) { return ctx.info().focused; });
}

void KeysHooks::key(XDisplay::KeySymbol sym, int scancode, bool shift) {
    auto press = std::make_shared<KeyPress>(x_, sym, scancode, shift);
    then([press](gui::Ctx& ctx, App&) { return (*press)(ctx); });
}

void KeysHooks::tab(bool shift) {
    key(XK_Tab, SDL_SCANCODE_TAB, shift);
}

void KeysHooks::space() {
    key(XK_space, SDL_SCANCODE_SPACE);
}

void KeysHooks::click(std::function<std::optional<ImVec2>(gui::Ctx&)> where) {
    // The place is asked for when the step runs, so it fits the layout of that frame. With no
    // place there is no click, but the wait after it still happens.
    now([this, where](gui::Ctx& ctx, App&) {
        const std::optional<ImVec2> p = where(ctx);
        if (!p)
            return;
        int wx = 0, wy = 0;
        SDL_GetWindowPosition(gui::sdl_window(ctx), &wx, &wy);
        // Window position plus point, with the fraction cut off: a window at 100, 50 and a point
        // at 20.7, 30.2 give a click at 120, 80.
        x_.click(wx + static_cast<int>(p->x), wy + static_cast<int>(p->y));
    });
    wait(4);
}

void KeysHooks::screenshot(std::function<void(std::shared_ptr<const painter::ColorImage>)> got) {
    auto asked = std::make_shared<bool>(false);
    auto done = std::make_shared<bool>(false);
    then([this, got, asked, done](gui::Ctx& ctx, App&) {
        if (!*asked) {
            *asked = true;
            // Called from ui() in a later frame. It stays set after the picture came, until the
            // next screenshot step replaces it.
            on_shot_ = [got, done](std::shared_ptr<const painter::ColorImage> img) {
                got(std::move(img));
                *done = true;
            };
            ctx.request_screenshot(41);
        }
        return *done;
    });
}

// The list must be empty at the start and must outlive the run, as the steps hold a reference to
// it. stops[0] is the focus before any press, and stops[i] the focus after press i.
void tab_around(KeysHooks& h, std::vector<Stop>& stops, bool shift, int most) {
    h.now([&stops](gui::Ctx& ctx, App&) { stops.push_back(stop_of(ctx)); });
    auto presses = std::make_shared<int>(0);
    auto key = std::make_shared<std::optional<KeyPress>>();
    h.then([&h, &stops, shift, most, presses, key](gui::Ctx& ctx, App&) {
        if (!*key)
            key->emplace(h.x(), XK_Tab, SDL_SCANCODE_TAB, shift);
        if (!(**key)(ctx))
            return false;
        key->reset();
        stops.push_back(stop_of(ctx));
        ++*presses;
        // Compared with the first press's stop, since the starting place may be no control at all.
        // From nowhere through A, B and C, the walk ends on the fourth press, with A in the list
        // twice.
        const bool round = stops.size() > 2 && stops.back().id == stops[1].id;
        return round || *presses >= most;
    });
}

void tab_to(KeysHooks& h, const std::string& label, int most) {
    auto presses = std::make_shared<int>(0);
    auto key = std::make_shared<std::optional<KeyPress>>();
    h.then([&h, label, most, presses, key](gui::Ctx& ctx, App&) {
        if (!*key) {
            // Checked before each press, so nothing is pressed when the focus is already there.
            // Giving up after `most` presses ends the step in the same way as finding the label.
            if (stop_of(ctx).label == label || *presses >= most)
                return true;
            key->emplace(h.x(), XK_Tab, SDL_SCANCODE_TAB, false);
        }
        if (!(**key)(ctx))
            return false;
        key->reset();
        ++*presses;
        return false;
    });
}

void tab_settled(KeysHooks& h, std::function<bool(gui::Ctx&, const Stop&)> settled, int most) {
    auto key = std::make_shared<std::optional<KeyPress>>();
    auto settle = std::make_shared<std::optional<std::pair<double, ImVec2>>>();
    auto presses = std::make_shared<int>(0);
    h.then([&h, settled, most, key, settle, presses](gui::Ctx& ctx, App&) {
        if (!*settle) {
            if (!*key)
                key->emplace(h.x(), XK_Tab, SDL_SCANCODE_TAB, false);
            if (!(**key)(ctx))
                return false;
            key->reset();
            ++*presses;
            // No control is expected at -1, -1, so the first look afterwards counts as moved and
            // only records the position.
            settle->emplace(ctx.time(), ImVec2(-1, -1));
            return false;
        }
        const Stop s = stop_of(ctx);
        auto& [since, at] = **settle;
        const bool still = s.drawn && s.rect.Min.x == at.x && s.rect.Min.y == at.y;
        at = s.rect.Min;
        // The half second runs from the end of the press, not from the last movement; on top of
        // that the control must have the same position as one frame before. A focused control that
        // isn't drawn never settles.
        if (!still || ctx.time() - since < 0.5)
            return false;
        // Cleared first, so that the next call, if there is one, starts with a new press.
        settle->reset();
        return settled(ctx, s) || *presses >= most;
    });
}

std::string labels(const std::vector<Stop>& stops) {
    std::string out;
    for (const Stop& s : stops)
        out +=
            (s.drawn ? "" : "(not drawn) ") + s.label + (s.ring || s.text_field ? "" : " (no ring)") + " | ";
    return out;
}

// Empty when nothing is wrong. Only the first reason that fits is given for each stop, from the
// most basic on: a covered control without a ring is reported as covered. Starting at 1 leaves out
// the stop that tab_around records before any press.
std::string unseen(const std::vector<Stop>& stops, size_t from) {
    std::string out;
    for (size_t i = from; i < stops.size(); ++i) {
        const Stop& s = stops[i];
        std::string why;
        if (s.id == 0)
            why = "nowhere";
        else if (!s.drawn)
            why = "not drawn";
        else if (s.covered)
            why = "covered";
        else if (!s.on_screen)
            why = "off the screen";
        else if (!s.whole)
            why = "not whole in view (at " + std::to_string(static_cast<int>(s.rect.Min.y)) + " to " +
                  std::to_string(static_cast<int>(s.rect.Max.y)) + ")";
        else if (!s.ring && !s.text_field)
            why = "no ring";
        else if (!s.typing_to.empty())
            why = "the typing goes to " + s.typing_to;
        if (!why.empty())
            out += "press " + std::to_string(i) + " (" + s.label + "): " + why + "\n";
    }
    return out;
}

// Lists steps that go leftwards within one line; moves to another line aren't judged. It suits
// forward walks, because Shift+Tab goes leftwards by nature.
std::string against_reading(const std::vector<Stop>& stops) {
    std::string out;
    for (size_t i = 1; i < stops.size(); ++i) {
        const Stop& a = stops[i - 1];
        const Stop& b = stops[i];
        // A row and the links inside it are walked row first.
        if (!a.drawn || !b.drawn || a.area != b.area || a.rect.Contains(b.rect) || b.rect.Contains(a.rect))
            continue;
        // Where each lies in its area's content, whatever the area scrolled by between the two.
        const float at = a.rect.Min.y + a.scroll, ab = a.rect.Max.y + a.scroll;
        const float bt = b.rect.Min.y + b.scroll, bb = b.rect.Max.y + b.scroll;
        const float overlap = std::min(ab, bb) - std::max(at, bt);
        // Half of the lower control's height must be shared: 100 to 140 and 110 to 130 overlap by
        // 20, more than the 10 needed.
        const bool one_line = overlap >= 0.5f * std::min(ab - at, bb - bt);
        if (one_line && b.rect.GetCenter().x < a.rect.GetCenter().x)
            out += a.label + " -> " + b.label + "\n";
    }
    return out;
}

} // namespace vorna::test
