/*
 * Runs the program on SDL: run() starts SDL, makes the main window, the painter and the Runtime,
 * then loop() turns SDL events into queued GUI events and paints what each pass returns. Runtime
 * calls back through the Platform interface to open, close and command further windows, which
 * windows_ and ids_ track by viewport and by SDL id. The order matters: the painter needs a
 * window, and the Runtime takes the painter's render state before the app is made. Teardown goes
 * the other way round. The loop sleeps in SDL until an event comes or a repaint falls due.
 */
#include "gui/runner.h"

#include <chrono>
#include <map>
#include <tuple>

#include <cstdlib>
#include <cstring>

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <SDL2/SDL_vulkan.h>

#include "base/tr.h"

namespace vorna::gui {

// A driver that was asked for is respected even if it has no screens, and an empty SDL_VIDEODRIVER
// counts as not asked. With video down, the lack of both display variables is what tells a missing
// display; if one of them is set, the caller reports SDL's own error instead.
bool no_display_found(const char* driver, bool video_started, const char* asked_driver, bool display_set) {
    const bool asked = asked_driver && *asked_driver;
    if (!video_started)
        return !asked && !display_set;
    if (asked || !driver)
        return false;
    return std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0;
}

std::string no_display_text() {
    return std::string(tr("No display found: Vorna needs a desktop session (X11 or Wayland)"));
}

namespace {

uint16_t mods_of(uint16_t sdl) {
    uint16_t m = 0;
    if (sdl & KMOD_SHIFT)
        m |= ModShift;
    if (sdl & KMOD_CTRL)
        m |= ModCtrl;
    if (sdl & KMOD_ALT)
        m |= ModAlt;
    if (sdl & KMOD_GUI)
        m |= ModSuper;
    return m;
}

// Dear ImGui counts left, right, middle from 0, while SDL puts the middle button second (2) and
// the right one third (3), so a plain shift by one won't do. -1 tells handle() to drop the event.
int button_of(uint8_t sdl) {
    switch (sdl) {
    case SDL_BUTTON_LEFT:
        return 0;
    case SDL_BUTTON_RIGHT:
        return 1;
    case SDL_BUTTON_MIDDLE:
        return 2;
    case SDL_BUTTON_X1:
        return 3;
    case SDL_BUTTON_X2:
        return 4;
    default:
        return -1;
    }
}

// What the runner keeps on each SDL window (SDL_SetWindowData under window_record_key).
constexpr const char* window_record_key = "vorna-window";
// Made by make_window and deleted by destroy_window: SDL keeps the bare pointer and doesn't free
// it. Code that holds just an SDL_Window can reach the record, as title_bar_attributes does.
struct WindowRecord {
    ViewportId id = main_viewport;
    std::map<uint32_t, uint32_t> title_bar;
};

class NativeRunner final : public Platform {
public:
    explicit NativeRunner(const RunOptions& options) : options_(options) {}

    // The Runtime goes first, with the app and its contexts, then the painter, whose surfaces must
    // be gone before their windows are.
    ~NativeRunner() override {
        runtime_.reset();
        painter_.reset();
        for (auto& [id, w] : windows_)
            destroy_window(w);
        for (auto& [id, c] : cursors_)
            SDL_FreeCursor(c);
        if (wake_type_ != 0)
            SDL_Quit();
    }

    // Sets up in order of dependence, loops until a pass asks to quit, then saves once more for
    // the changes since the last auto-save. An early return leaves the clean-up to the destructor,
    // which copes with members that were never made.
    Result<void> run(const AppFactory& factory) {
        if (!options_.window.app_id.empty())
            set_app_id(options_.window.app_id);
        SDL_SetHint(SDL_HINT_IME_SHOW_UI, "1");
        SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
        // A click that brings a window to the front still acts: SDL drops a press that comes
        // within moments of the focus, which loses the first click on the mini player.
        SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
        const bool started = SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) == 0;
        const bool display_set = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
        // Asked before the plain start-up failure, so that a missing desktop gives the clear
        // message and not SDL's error. The driver's name is read only when SDL has started.
        if (no_display_found(started ? SDL_GetCurrentVideoDriver() : nullptr, started,
                             std::getenv("SDL_VIDEODRIVER"), display_set))
            return fail(no_display_text());
        if (!started)
            return fail(std::string("Couldn't start the window system: ") + SDL_GetError());
        // An event type of our own that serves to end SDL_WaitEvent: handle() ignores it, and
        // loop() then looks at what is due.
        wake_type_ = SDL_RegisterEvents(1);
        // X11's pointer events carry the pointer's place on the screen, which SDL leaves out.
        SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
        // The zero of now() and of the repaint signal's clock: both must count from the same
        // start, or due times would be compared on different scales.
        start_ = std::chrono::steady_clock::now();
        // The clock is copied, not borrowed: threads left running at exit may still ask for a frame.
        repaint_ = std::make_shared<RepaintSignal>([start = start_] {
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        });
        // Copied into the callback, which so needs no runner. A request may come from another
        // thread while loop() sleeps, and SDL lets any thread push an event.
        uint32_t wake = wake_type_;
        repaint_->set_wake([wake] {
            SDL_Event e{};
            e.type = wake;
            SDL_PushEvent(&e);
        });
        SDL_Window* main = make_window(options_.window);
        if (!main)
            return fail(std::string("Couldn't open the window: ") + SDL_GetError());
        windows_[main_viewport] = main;
        ids_[SDL_GetWindowID(main)] = main_viewport;

        RepaintSignal* signal = repaint_.get();
        painter_ = std::make_unique<painter::Painter>(
            options_.painter, options_.renderer, options_.window.transparent,
            [signal](uint64_t vp) { signal->request(vp, 0.0, SourceLocation::current(), "painter"); });
        painter::Window w = window_of(main_viewport);
        if (auto error = painter_->set_window(main_viewport, &w))
            return fail(error->debug_text());

        if (options_.storage) {
            store_.emplace(*options_.storage);
            (void)store_->load(); // an unreadable file starts an empty store
        } else {
            store_.emplace();
        }
        runtime_ = std::make_unique<Runtime>(*this, repaint_, &*store_);
        runtime_->fonts().bake_in_background(options_.fonts_in_background);
        // Set before start(), whose factory may already ask for it through render_state().
        runtime_->set_render_state(painter_->render_state());
        runtime_->start(info_of(main_viewport), factory);
        loop();
        runtime_->save();
        return {};
    }

    void set_clipboard(const std::string& text) override { SDL_SetClipboardText(text.c_str()); }
    std::string clipboard() override {
        char* text = SDL_GetClipboardText();
        std::string out = text ? text : "";
        SDL_free(text);
        return out;
    }
    bool open_url(const std::string& url) override { return SDL_OpenURL(url.c_str()) == 0; }

    // Makes the window on the first call for an id; a later call reports its present state. If SDL
    // can't make one, the viewport still gets a size and a scale of 1 to lay out by, and loop()
    // skips it when painting because windows_ has no entry.
    ViewportInfo open_viewport(ViewportId id, const WindowOptions& options) override {
        if (!windows_.count(id)) {
            SDL_Window* w = make_window(options);
            if (!w)
                return ViewportInfo{options.width, options.height, 1.0f};
            windows_[id] = w;
            ids_[SDL_GetWindowID(w)] = id;
            painter::Window pw = window_of(id);
            (void)painter_->set_window(id, &pw); // a failure draws nothing in that window
        }
        return info_of(id);
    }

    // Removes one window and its entries in both maps. The painter is told which viewports stay,
    // not which one goes, so the set holds every window but this one.
    void close_viewport(ViewportId id) override {
        auto it = windows_.find(id);
        if (it == windows_.end())
            return;
        std::set<uint64_t> open;
        for (auto& [vid, w] : windows_)
            if (vid != id)
                open.insert(vid);
        painter_->gc_viewports(open); // the surface goes before its window
        // The SDL id is read while the window still exists; after destroy_window the pointer is
        // dead.
        ids_.erase(SDL_GetWindowID(it->second));
        destroy_window(it->second);
        windows_.erase(it);
    }

    void command(ViewportId id, const ViewportCommand& c) override {
        auto it = windows_.find(id);
        if (it == windows_.end())
            return;
        SDL_Window* w = it->second;
        using K = ViewportCommand::Kind;
        switch (c.kind) {
        case K::Visible:
            c.flag ? SDL_ShowWindow(w) : SDL_HideWindow(w);
            break;
        case K::Minimized:
            c.flag ? SDL_MinimizeWindow(w) : unminimize(w);
            break;
        // A hidden or minimised window can't take the focus, so it is shown and restored first and
        // raised last.
        case K::Focus:
            SDL_ShowWindow(w);
            unminimize(w);
            SDL_RaiseWindow(w);
            break;
        // Goes through the event queue like a click on the window's close button, so the
        // viewport's own code learns of it from close_requested and decides. For the main
        // viewport, run_pass sets quit and doesn't pass the command on.
        case K::Close: {
            SDL_Event e{};
            e.type = SDL_WINDOWEVENT;
            e.window.event = SDL_WINDOWEVENT_CLOSE;
            e.window.windowID = SDL_GetWindowID(w);
            SDL_PushEvent(&e);
            break;
        }
        case K::Title:
            SDL_SetWindowTitle(w, c.text.c_str());
            break;
        case K::AlwaysOnTop:
            SDL_SetWindowAlwaysOnTop(w, c.flag ? SDL_TRUE : SDL_FALSE);
            break;
        case K::Decorations:
            SDL_SetWindowBordered(w, c.flag ? SDL_TRUE : SDL_FALSE);
            break;
        case K::StartMove: {
            // The window keeps the point of the press under the pointer, measured from the press
            // itself: the travel before the drag was seen counts too.
            const uint32_t window = SDL_GetWindowID(w);
            if (press_ && press_->window == window) {
                moving_ = *press_;
            } else {
                int x = 0, y = 0, px = 0, py = 0;
                SDL_GetWindowPosition(w, &x, &y);
                if (pointer_on_screen_)
                    std::tie(px, py) = *pointer_on_screen_;
                else
                    SDL_GetGlobalMouseState(&px, &py);
                moving_ = Move{window, x, y, px, py};
            }
            // Catches up at once with the travel between the press and this command: a press at
            // 150 with the pointer now at 156 moves the window by 6.
            follow_pointer();
            break;
        }
        }
    }

    std::vector<DisplayBounds> display_bounds() override {
        std::vector<DisplayBounds> out;
        const int n = SDL_GetNumVideoDisplays();
        for (int i = 0; i < n; ++i) {
            SDL_Rect r;
            if (SDL_GetDisplayUsableBounds(i, &r) == 0)
                out.push_back({float(r.x), float(r.y), float(r.w), float(r.h)});
        }
        return out;
    }

    std::optional<uint64_t> window_handle(ViewportId id) override {
        auto it = windows_.find(id);
        if (it == windows_.end())
            return std::nullopt;
        SDL_SysWMinfo wm;
        SDL_VERSION(&wm.version);
        if (SDL_GetWindowWMInfo(it->second, &wm) && wm.subsystem == SDL_SYSWM_X11)
            return static_cast<uint64_t>(wm.info.x11.window);
        return SDL_GetWindowID(it->second);
    }

    bool set_title_bar_attribute(ViewportId id, uint32_t attribute, uint32_t value) override {
        auto it = windows_.find(id);
        if (it == windows_.end())
            return false;
        auto* record = static_cast<WindowRecord*>(SDL_GetWindowData(it->second, window_record_key));
        if (!record)
            return false;
        record->title_bar[attribute] = value;
        return true;
    }

    SDL_Window* sdl_window_of(ViewportId id) const {
        auto it = windows_.find(id);
        return it == windows_.end() ? nullptr : it->second;
    }

private:
    double now() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    }

    // Turns the options into an SDL window. Null means failure, with the cause left in
    // SDL_GetError for the caller. The window carries a WindowRecord from here on, so it must be
    // ended with destroy_window and not with SDL_DestroyWindow alone.
    SDL_Window* make_window(const WindowOptions& o) {
        uint32_t flags = SDL_WINDOW_VULKAN | SDL_WINDOW_ALLOW_HIGHDPI;
        if (o.resizable)
            flags |= SDL_WINDOW_RESIZABLE;
        if (o.always_on_top)
            flags |= SDL_WINDOW_ALWAYS_ON_TOP;
        if (!o.decorations)
            flags |= SDL_WINDOW_BORDERLESS;
        if (!o.taskbar)
            flags |= SDL_WINDOW_SKIP_TASKBAR;
        if (!o.visible)
            flags |= SDL_WINDOW_HIDDEN;
        if (o.maximized && o.resizable)
            flags |= SDL_WINDOW_MAXIMIZED;
        int x = o.position ? static_cast<int>(o.position->first) : SDL_WINDOWPOS_CENTERED;
        int y = o.position ? static_cast<int>(o.position->second) : SDL_WINDOWPOS_CENTERED;
        SDL_Window* w = SDL_CreateWindow(o.title.c_str(), x, y, static_cast<int>(o.width),
                                         static_cast<int>(o.height), flags);
        if (!w)
            return nullptr;
        SDL_SetWindowData(w, window_record_key, new WindowRecord{});
        if (o.min_size)
            SDL_SetWindowMinimumSize(w, static_cast<int>(o.min_size->first),
                                     static_cast<int>(o.min_size->second));
        // The buffer must hold exactly four bytes a pixel, or SDL could read past its end: a 32 by
        // 32 icon needs 4096 bytes, 128 to a row. An icon whose buffer has another size is left
        // off.
        if (o.icon.width > 0 && o.icon.height > 0 &&
            o.icon.rgba.size() == size_t(o.icon.width) * o.icon.height * 4) {
            // The surface borrows the pixels: the cast drops const for SDL's signature, and
            // freeing the surface leaves the buffer with the options.
            SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
                const_cast<uint8_t*>(o.icon.rgba.data()), static_cast<int>(o.icon.width),
                static_cast<int>(o.icon.height), 32, static_cast<int>(o.icon.width * 4),
                SDL_PIXELFORMAT_RGBA32);
            if (icon) {
                SDL_SetWindowIcon(w, icon); // SDL copies the pixels
                SDL_FreeSurface(icon);
            }
        }
        return w;
    }

    // SDL's restore also takes a maximised window back to its normal size: only a minimised window
    // is restored, and a maximised or full-screen one stays so.
    static void unminimize(SDL_Window* w) {
        if (SDL_GetWindowFlags(w) & SDL_WINDOW_MINIMIZED)
            SDL_RestoreWindow(w);
    }

    // SDL_SetWindowData returns the value it replaces, so one call both detaches the record and
    // yields it for deletion. The painter's surface must be gone by now.
    static void destroy_window(SDL_Window* w) {
        delete static_cast<WindowRecord*>(SDL_SetWindowData(w, window_record_key, nullptr));
        SDL_DestroyWindow(w);
    }

    // The window and its drawable size in pixels, for the painter. A minimised window counts as 0
    // by 0 whatever SDL still reports, and the size events in handle() don't pass such a size on.
    painter::Window window_of(ViewportId id) {
        SDL_Window* w = windows_.at(id);
        int pw = 0, ph = 0;
        SDL_Vulkan_GetDrawableSize(w, &pw, &ph);
        if (SDL_GetWindowFlags(w) & SDL_WINDOW_MINIMIZED)
            pw = ph = 0;
        return painter::Window{w, static_cast<uint32_t>(std::max(pw, 0)),
                               static_cast<uint32_t>(std::max(ph, 0))};
    }

    ViewportInfo info_of(ViewportId id) {
        SDL_Window* w = windows_.at(id);
        int width = 0, height = 0, pw = 0, ph = 0;
        SDL_GetWindowSize(w, &width, &height);
        SDL_Vulkan_GetDrawableSize(w, &pw, &ph);
        ViewportInfo info;
        info.width = static_cast<float>(width);
        info.height = static_cast<float>(height);
        // Pixels over logical size: 1600 drawable pixels across a window 800 wide give 2.0. A
        // width of 0 on either side falls back to 1.0, so there is neither a division by zero nor
        // a scale of 0.
        info.pixels_per_point =
            width > 0 && pw > 0 ? static_cast<float>(pw) / static_cast<float>(width) : 1.0f;
        uint32_t flags = SDL_GetWindowFlags(w);
        info.focused = (flags & SDL_WINDOW_INPUT_FOCUS) != 0;
        info.minimized = (flags & SDL_WINDOW_MINIMIZED) != 0;
        info.maximized = (flags & SDL_WINDOW_MAXIMIZED) != 0;
        info.fullscreen = (flags & SDL_WINDOW_FULLSCREEN) != 0;
        int x = 0, y = 0, top = 0, left = 0;
        SDL_GetWindowPosition(w, &x, &y);
        SDL_GetWindowBordersSize(w, &top, &left, nullptr, nullptr);
        // SDL gives the place of the client area; taking off the left and top borders gives the
        // corner of the frame. A client area at (104, 130) with borders of 4 and 30 gives (100,
        // 100). Where SDL can't tell the borders, it sets them to 0.
        info.position = std::pair<float, float>(float(x - left), float(y - top));
        return info;
    }

    // Hands an event to the viewport of its window, or to the main one if the window isn't known.
    // A close request is also noted, for loop() to set close_requested in the next pass.
    void queue(uint32_t window_id, Event e) {
        auto it = ids_.find(window_id);
        ViewportId id = it == ids_.end() ? main_viewport : it->second;
        runtime_->queue_events(id, {&e, 1});
        if (e.type == Event::Type::CloseRequested)
            close_asked_.insert(id);
    }

    void handle(const SDL_Event& e) {
        switch (e.type) {
        case SDL_QUIT:
            queue(SDL_GetWindowID(windows_.at(main_viewport)), Event{Event::Type::CloseRequested});
            break;
        case SDL_SYSWMEVENT:
            if (e.syswm.msg && e.syswm.msg->subsystem == SDL_SYSWM_X11) {
                const XEvent& x = e.syswm.msg->msg.x11.event;
                if (x.type == MotionNotify)
                    pointer_on_screen_ = std::pair<int, int>(x.xmotion.x_root, x.xmotion.y_root);
                else if (x.type == ButtonPress || x.type == ButtonRelease)
                    pointer_on_screen_ = std::pair<int, int>(x.xbutton.x_root, x.xbutton.y_root);
            }
            break;
        case SDL_MOUSEMOTION:
            // While a window is being dragged, its motion events move it and don't reach the GUI.
            // A motion without the left button means that the release was missed, so the move ends
            // and the event goes on as usual.
            if (moving_ && moving_->window == e.motion.windowID) {
                if (!(e.motion.state & SDL_BUTTON_LMASK)) {
                    moving_.reset();
                } else {
                    follow_pointer();
                    break;
                }
            }
            queue(e.motion.windowID,
                  Event::moved(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (e.button.button == SDL_BUTTON_LEFT) {
                if (e.type == SDL_MOUSEBUTTONDOWN) {
                    // Kept even if no move follows: StartMove arrives later, through the command
                    // queue, and needs the place where the press began.
                    press_ = press_of(e.button);
                } else if (moving_) {
                    follow_pointer(); // the place of the release, whatever motion came before
                    moving_.reset();
                }
            }
            // The release is queued even when it ended a window move, or the GUI would believe
            // that the button is still down.
            if (int b = button_of(e.button.button); b >= 0) {
                Event press = Event::press(b, e.type == SDL_MOUSEBUTTONDOWN);
                press.touch = e.button.which == SDL_TOUCH_MOUSEID; // a finger, for long touches
                queue(e.button.windowID, press);
            }
            break;
        case SDL_MOUSEWHEEL: {
            Event w{Event::Type::Wheel};
            w.x = e.wheel.preciseX;
            w.y = e.wheel.preciseY;
            queue(e.wheel.windowID, w);
            break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            // The scancode names the key's place on the keyboard and not its letter; text arrives
            // separately as SDL_TEXTINPUT.
            queue(e.key.windowID, Event::key(e.key.keysym.scancode, e.type == SDL_KEYDOWN,
                                             mods_of(e.key.keysym.mod), e.key.repeat != 0));
            break;
        case SDL_TEXTINPUT:
            queue(e.text.windowID, Event::typed(e.text.text));
            break;
        case SDL_WINDOWEVENT: {
            auto it = ids_.find(e.window.windowID);
            if (it == ids_.end())
                break;
            ViewportId id = it->second;
            switch (e.window.event) {
            case SDL_WINDOWEVENT_LEAVE:
                queue(e.window.windowID, Event{Event::Type::PointerGone});
                break;
            case SDL_WINDOWEVENT_FOCUS_GAINED:
            case SDL_WINDOWEVENT_FOCUS_LOST: {
                Event f{Event::Type::Focus};
                f.down = e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED;
                queue(e.window.windowID, f);
                break;
            }
            case SDL_WINDOWEVENT_CLOSE:
                queue(e.window.windowID, Event{Event::Type::CloseRequested});
                break;
            case SDL_WINDOWEVENT_SIZE_CHANGED:
            case SDL_WINDOWEVENT_RESTORED:
            case SDL_WINDOWEVENT_MAXIMIZED: {
                painter::Window w = window_of(id);
                if (w.width_px && w.height_px) {
                    // SDL tells no start or end of an interactive resize: a window counts as being
                    // resized from its size event until the frame drawn at the new size.
                    auto surface = painter_->surfaces().find(id);
                    // Further size events before the next frame don't announce the resize again.
                    // resized_ remembers the viewport, so that loop() can end the state after
                    // painting.
                    if (surface != painter_->surfaces().end() && !surface->second.resizing)
                        painter_->on_window_resize_state_change(id, true);
                    painter_->on_window_resized(id, w.width_px, w.height_px);
                    resized_.insert(id);
                }
                repaint_->request(id, 0.0, SourceLocation::current(), "window resized");
                break;
            }
            case SDL_WINDOWEVENT_EXPOSED:
                painter_->on_window_exposed(id);
                [[fallthrough]];
            case SDL_WINDOWEVENT_SHOWN:
                repaint_->request(id, 0.0, SourceLocation::current(), "window shown");
                break;
            default:
                break;
            }
            break;
        }
        default:
            break;
        }
    }

    // Holds both a press that may start a move and a move under way. The places are on the screen,
    // not in the window.
    struct Move {
        uint32_t window;
        int start_x, start_y; // the window's place at the press
        int press_x, press_y; // the pointer's place on the screen then
    };
    // Where a press began, on the screen, with its window's place then.
    std::optional<Move> press_of(const SDL_MouseButtonEvent& b) const {
        SDL_Window* w = SDL_GetWindowFromID(b.windowID);
        if (!w)
            return std::nullopt;
        int x = 0, y = 0;
        SDL_GetWindowPosition(w, &x, &y);
        // Without a screen place from X11, the window's corner plus the place inside it has to do:
        // a press at 40 in a window at 100 gives 140.
        if (pointer_on_screen_)
            return Move{b.windowID, x, y, pointer_on_screen_->first, pointer_on_screen_->second};
        return Move{b.windowID, x, y, x + b.x, y + b.y};
    }

    // Moves the window by the pointer's travel on the screen since the press. An event's place in
    // the window is no measure of it: it is relative to the window as it stood when the event was
    // made, so events queued before a move would count that move twice, and SDL's global pointer
    // state may lag behind the events.
    void follow_pointer() {
        // Callers make sure that moving_ is set. If the window is gone by now, SDL finds none for
        // the id and the call does nothing.
        SDL_Window* w = SDL_GetWindowFromID(moving_->window);
        if (!w)
            return;
        int px = 0, py = 0, x = 0, y = 0;
        if (pointer_on_screen_)
            std::tie(px, py) = *pointer_on_screen_;
        else
            SDL_GetGlobalMouseState(&px, &py);
        SDL_GetWindowPosition(w, &x, &y);
        // With the window at 100 and the press at 150, a pointer now at 180 puts the window at 100
        // + 180 - 150 = 130. It is reckoned from the press and not from the last step, so a
        // repeated call lands on the same place.
        const int to_x = moving_->start_x + px - moving_->press_x,
                  to_y = moving_->start_y + py - moving_->press_y;
        if (to_x != x || to_y != y)
            SDL_SetWindowPosition(w, to_x, to_y);
    }

    // SDL has one pointer shape for all windows, so the viewport whose window is under the pointer
    // sets it. With the pointer outside our windows no entry matches, and the shape stays as it
    // was.
    void apply_cursor_and_text_input(const PassOutput& out) {
        SDL_Window* under = SDL_GetMouseFocus();
        for (const auto& vp : out.viewports) {
            auto it = windows_.find(vp.id);
            if (it != windows_.end() && it->second == under)
                set_cursor(vp.cursor);
        }
        // Typed text stays on for the whole run: while it is off, keys that follow the click that
        // takes a field up (before the frame that sees the field active) would give no text at all.
        if (!SDL_IsTextInputActive())
            SDL_StartTextInput();
    }

    // Cursor kinds without a case take the arrow. System cursors are made on first use, kept in
    // cursors_ and freed by the destructor; an unchanged shape returns early.
    void set_cursor(ImGuiMouseCursor cursor) {
        SDL_SystemCursor id = SDL_SYSTEM_CURSOR_ARROW;
        switch (cursor) {
        case ImGuiMouseCursor_TextInput:
            id = SDL_SYSTEM_CURSOR_IBEAM;
            break;
        case ImGuiMouseCursor_ResizeAll:
            id = SDL_SYSTEM_CURSOR_SIZEALL;
            break;
        case ImGuiMouseCursor_ResizeNS:
            id = SDL_SYSTEM_CURSOR_SIZENS;
            break;
        case ImGuiMouseCursor_ResizeEW:
            id = SDL_SYSTEM_CURSOR_SIZEWE;
            break;
        case ImGuiMouseCursor_ResizeNESW:
            id = SDL_SYSTEM_CURSOR_SIZENESW;
            break;
        case ImGuiMouseCursor_ResizeNWSE:
            id = SDL_SYSTEM_CURSOR_SIZENWSE;
            break;
        case ImGuiMouseCursor_Hand:
            id = SDL_SYSTEM_CURSOR_HAND;
            break;
        case ImGuiMouseCursor_NotAllowed:
            id = SDL_SYSTEM_CURSOR_NO;
            break;
        default:
            break;
        }
        if (id == cursor_id_)
            return;
        SDL_Cursor*& c = cursors_[id];
        if (!c)
            c = SDL_CreateSystemCursor(id);
        SDL_SetCursor(c);
        cursor_id_ = id;
    }

    // Each turn waits if there is no work, takes in the pending events, and runs at most one pass,
    // whose viewports it then paints. The first turn doesn't wait, so the window gets a picture
    // without any input. A pass that returns quit is still painted before the loop ends.
    void loop() {
        bool first = true;
        painter::TexturesDelta pending;
        while (true) {
            double t = now();
            bool work = first || runtime_->has_queued_input() || repaint_->due(t);
            SDL_Event e;
            if (!work) {
                auto deadline = repaint_->earliest();
                // Rounded up to whole milliseconds, and at least 1: a deadline 16.3 ms away waits
                // 17. Rounded down, the loop would wake just before the deadline and spin until it
                // passed. Without a deadline it sleeps until an event comes.
                int ok = deadline ? SDL_WaitEventTimeout(
                                        &e, std::max(1, static_cast<int>((*deadline - t) * 1000.0 + 0.999)))
                                  : SDL_WaitEvent(&e);
                if (ok)
                    handle(e);
            }
            while (SDL_PollEvent(&e))
                handle(e);
            // Read again, as the wait took time and a deadline may have come meanwhile. Events
            // that queued no input and asked for no repaint end here, without a pass.
            t = now();
            if (!(first || runtime_->has_queued_input() || repaint_->due(t)))
                continue;
            first = false;
            bool had_input = runtime_->has_queued_input();
            // Cleared before the pass and not after it, so that requests made while the frame is
            // built survive for the next one.
            repaint_->clear_due(t);

            std::vector<painter::ScreenshotEvent> shots;
            painter_->collect_screenshots(shots);
            runtime_->deliver_screenshots(std::move(shots));
            for (auto& [id, w] : windows_) {
                ViewportInfo info = info_of(id);
                // True for a single pass per request, as close_asked_ is emptied right after.
                info.close_requested = close_asked_.count(id) != 0;
                runtime_->set_info(id, info);
            }
            close_asked_.clear();

            const auto frame_start = std::chrono::steady_clock::now();
            double waited = 0;
            PassOutput out = runtime_->run_pass(t);
            // Texture changes collect in a list that outlives the pass. They go with the first
            // viewport painted and the others get an empty delta, since one painter serves all
            // windows.
            for (auto& s : out.textures.set)
                pending.set.push_back(std::move(s));
            pending.free.insert(pending.free.end(), out.textures.free.begin(), out.textures.free.end());
            apply_cursor_and_text_input(out);
            bool first_viewport = true;
            for (auto& vp : out.viewports) {
                if (!windows_.count(vp.id))
                    continue;
                painter::Window w = window_of(vp.id);
                painter::TexturesDelta none;
                waited +=
                    painter_->paint_frame(vp.id, vp.info.pixels_per_point, vp.clear.data(), vp.primitives,
                                          first_viewport ? pending : none, std::move(vp.captures), &w);
                first_viewport = false;
            }
            painter_->gc_viewports(out.open);
            for (ViewportId id : resized_)
                painter_->on_window_resize_state_change(id, false);
            resized_.clear();
            if (!out.viewports.empty())
                runtime_->set_first_painted(std::chrono::steady_clock::now());
            // The frame's work without the waits on the display and the hooks' own waits.
            const double spent =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - frame_start).count();
            waited += runtime_->take_frame_waits();
            // A frame of 16 ms with 12 ms of waits counts as 4 ms. The floor of 0 covers waits
            // that add up to more than the time measured here.
            runtime_->set_previous_frame_cpu(std::max(0.0, spent - waited));
            if (out.quit)
                break;
            if (had_input)
                // One more frame lets hover and popups settle.
                repaint_->request(main_viewport, 0.0, SourceLocation::current(), "after input");
        }
    }

    RunOptions options_;
    uint32_t wake_type_ = 0;
    std::chrono::steady_clock::time_point start_;
    std::shared_ptr<RepaintSignal> repaint_;
    // Holds the same windows as ids_, keyed by viewport; open_viewport and close_viewport change
    // the two together.
    std::map<ViewportId, SDL_Window*> windows_;
    std::optional<Move> press_;                            // the last press of the primary button
    std::optional<std::pair<int, int>> pointer_on_screen_; // from the last X11 pointer event
    // Set while a window follows the pointer, from StartMove until the left button is up.
    std::optional<Move> moving_;
    std::map<uint32_t, ViewportId> ids_;
    std::set<ViewportId> close_asked_;
    std::set<ViewportId> resized_; // size events since the last pass
    std::unique_ptr<painter::Painter> painter_;
    std::map<SDL_SystemCursor, SDL_Cursor*> cursors_;
    SDL_SystemCursor cursor_id_ = SDL_SYSTEM_CURSOR_ARROW;
    std::optional<KvStore> store_;
    std::unique_ptr<Runtime> runtime_;
};

} // namespace

void set_app_id(const std::string& app_id) {
    // SDL reads these from its hints or, in some video drivers, straight from the environment.
    for (const char* name : {"SDL_VIDEO_X11_WMCLASS", "SDL_VIDEO_WAYLAND_WMCLASS"}) {
        // SDL_SetHint gives way to an environment variable of the same name, so setenv replaces an
        // inherited value as well.
        SDL_SetHint(name, app_id.c_str());
        ::setenv(name, app_id.c_str(), 1);
    }
}

// Null when the context runs on a platform other than NativeRunner, which the cast finds out, or
// when its window could not be made.
SDL_Window* sdl_window(Ctx& ctx) {
    auto* native = dynamic_cast<NativeRunner*>(&ctx.runtime().platform());
    return native ? native->sdl_window_of(ctx.viewport()) : nullptr;
}

std::map<uint32_t, uint32_t> title_bar_attributes(Ctx& ctx) {
    SDL_Window* w = sdl_window(ctx);
    if (!w)
        return {};
    auto* record = static_cast<WindowRecord*>(SDL_GetWindowData(w, window_record_key));
    return record ? record->title_bar : std::map<uint32_t, uint32_t>{};
}

Result<void> run(const RunOptions& options, const AppFactory& factory) {
    NativeRunner runner(options);
    return runner.run(factory);
}

const std::optional<painter::RenderState>& render_state(Ctx& ctx) {
    return ctx.runtime().render_state();
}

} // namespace vorna::gui
