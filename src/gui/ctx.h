#pragma once
// One toolkit context per viewport (the main window, the mini player): Dear ImGui's context plus
// what 1.86 lacks: one input clock for every window, per-id memory, repaint handles, screenshots,
// window commands, clipboard and links, shared textures and image loaders.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gui/access.h"
#include "gui/fills.h"
#include "gui/input.h"
#include "gui/memory.h"
#include "gui/repaint.h"
#include "gui/viewport.h"
#include "painter/capture.h"

struct ImGuiContext;

namespace vorna::gui {

class Runtime;
class TextureManager;
class LoaderRegistry;
class FontCache;
class KvStore;

// Keyboard focus: one focused control per context. Focusable controls register in drawing order
// each frame (also those outside the clip rectangle), and Tab / Shift+Tab walk last frame's order,
// except that the controls of a row laid out from its right end are walked left to right, as the
// eye reads them.
// A part of a scroll area that is not drawn while out of view (a settings section, a long list's
// rows) stands in the order for its controls with a stop of its own: when Tab reaches that stop the
// part is drawn, and the focus goes on to its first control (its last with Shift+Tab), so Tab walks
// every control whatever is in view. A part holding the focus is drawn.
// Controls registered inside a scope (a modal, the setup card) belong to it; while a scope holds
// the keys, Tab walks its controls only, so the focus never goes behind it.
// The focus shows (a ring, and it takes Space) when Tab or the program put it there. A click puts
// it on the clicked control without showing it, and a press of the pointer hides it, so Space goes
// back to the window's shortcuts while Tab goes on from that control. A control that was not drawn
// in the last frame, or that lies behind the scope holding the keys, loses the focus; Tab then goes
// on from the place it had.
class FocusState {
public:
    bool has(Id id) const { return focused_ == id && id != 0; }
    bool gained(Id id) const { return has(id) && previous_ != id; }
    bool lost(Id id) const { return previous_ == id && focused_ != id && id != 0; }
    bool any() const { return focused_ != 0; }
    // Some control holds the focus and shows it: it, not the window's shortcuts, takes Space.
    bool shown() const;
    bool shown(Id id) const;
    Id focused() const { return focused_; }
    void request(Id id);
    // Where a click leaves the focus: on the control, not shown.
    void point_at(Id id);
    void surrender(Id id) {
        if (focused_ == id)
            focused_ = 0;
    }
    // row: the row laid out from its right end that the control is in (0 for none), and x its
    // centre, by which that row's controls are walked.
    void register_focusable(Id id, Id row = 0, float x = 0) { add(id, row, x, false); }
    // The stop of a part (region) that is not drawn this frame.
    void register_region(Id region) { add(region, 0, 0, true); }
    // A part drawn this frame: its controls are those registered since mark().
    size_t mark() const { return entries_.size(); }
    void end_region(Id region, size_t from) { regions_.push_back(Region{region, from, entries_.size()}); }
    // Whether the part must be drawn: Tab has reached its stop, or the focus is on one of its controls.
    bool holds(Id region) const;
    const std::vector<Id>& order() const { return last_order_; }
    void push_scope(Id scope) { scope_stack_.push_back(scope); }
    void pop_scope() {
        if (!scope_stack_.empty())
            scope_stack_.pop_back();
    }
    // Tab walks only the scope's controls in the next frame (the last call of a frame wins).
    void hold_tab_in(Id scope) { next_trap_ = scope; }
    // Takes a Tab or Shift+Tab press of the frame and moves the focus along last frame's order.
    void begin_frame(InputFrame& input);
    void begin_frame() { previous_ = focused_; }

private:
    struct Entry {
        Id id = 0;
        Id scope = 0;
        Id row = 0;
        float x = 0;
        bool region = false; // the stop of a part not drawn
    };
    struct Region {
        Id id = 0;
        size_t from = 0, to = 0; // its entries
    };
    void add(Id id, Id row, float x, bool region) {
        entries_.push_back(Entry{id, scope_stack_.empty() ? 0 : scope_stack_.back(), row, x, region});
    }
    // Puts each right-to-left row's controls in the order of their places from the left.
    static void order_rows(std::vector<Entry>& entries);
    // When the focus is on a part that was drawn in the last frame: on to its first (last) control,
    // or past it when it has none.
    void enter_region(const std::function<bool(size_t)>& in_walk);

    Id focused_ = 0;
    Id previous_ = 0;
    bool shown_ = false;
    int entering_ = 1; // the direction of the step that reached a part's stop
    // The focused control as last drawn, and the Tab stop drawn before it: once the control is no
    // longer drawn, Tab goes on after that stop.
    Id last_focused_ = 0, before_ = 0;
    std::vector<Entry> entries_, last_entries_;
    std::vector<Id> last_order_; // the ids of last_entries_
    std::vector<Region> regions_, last_regions_;
    std::vector<Id> holding_; // the parts the focus is in
    std::vector<Id> scope_stack_;
    Id next_trap_ = 0;
};

// A touch held on the screen: a long touch is one held 0.5 s without moving away.
struct TouchHold {
    bool down = false;
    double since = 0;
    float x = 0, y = 0;
    bool fired = false;
    bool release_after_long = false; // this frame's release ends a long touch: no click
};

class Ctx {
public:
    Ctx(Runtime& runtime, ViewportId viewport, ImGuiContext* imgui);
    Ctx(const Ctx&) = delete;
    Ctx& operator=(const Ctx&) = delete;

    // Seconds of the input clock, sampled once per pass, the same in every viewport.
    double time() const;
    // Frames this context has run.
    uint64_t frame() const;
    float pixels_per_point() const { return info_.pixels_per_point; }
    ViewportId viewport() const { return viewport_; }
    const ViewportInfo& info() const { return info_; }
    ImGuiContext* imgui() const { return imgui_; }

    InputFrame& input() { return input_; }
    Memory& memory() { return memory_; }
    FocusState& focus() { return focus_; }
    const FocusState& focus() const { return focus_; }
    // This frame's accessibility records, in drawing order.
    const std::vector<WidgetInfo>& access_log() const { return access_log_; }
    void add_widget_info(WidgetInfo info) { access_log_.push_back(std::move(info)); }
    const WidgetInfo* find_widget(std::string_view label) const;
    // Every shape the painter helpers drew this frame, while a test has it on.
    ShapeLog& shapes() { return shapes_; }
    TouchHold& touch() { return touch_; }
    RoundedFills& fills() { return fills_; }
    // Hover texts shown this frame.
    std::vector<std::string>& tooltips() { return tooltips_; }

    // For jobs and threads: each of their requests counts.
    RepaintHandle repaint() const;
    // This frame's own requests: each place keeps only its earliest pending one, as the frame it
    // brings asks again.
    void request_repaint(SourceLocation where = SourceLocation::current()) const {
        request_repaint_after(0.0, where);
    }
    void request_repaint_after(double seconds, SourceLocation where = SourceLocation::current()) const;
    // The requests this pass answers (input alone asks for none).
    const std::vector<RepaintCause>& repaint_causes() const;
    // CPU seconds the previous pass took (the hooks, the draw lists and painting, without waiting
    // for the display), when the runner measures it.
    std::optional<double> previous_frame_cpu() const;

    void copy_text(std::string text);
    std::string clipboard_text();
    // Opens an https link (or http to this machine) in the default browser; other links are refused.
    bool open_url(std::string_view url);
    // Queued for the runner; callable from any thread through a copy of the handle below.
    void send(ViewportCommand command);

    // The captured image arrives as a screenshot event in a later frame.
    void request_screenshot(painter::CaptureItem item);
    const std::vector<painter::ScreenshotEvent>& screenshots() const { return screenshots_; }

    TextureManager& textures();
    LoaderRegistry& loaders();
    FontCache& fonts();
    Runtime& runtime() { return runtime_; }

private:
    friend class Runtime;
    Runtime& runtime_;
    ViewportId viewport_;
    ImGuiContext* imgui_;
    ViewportInfo info_;
    InputFrame input_;
    Memory memory_;
    FocusState focus_;
    std::vector<WidgetInfo> access_log_;
    ShapeLog shapes_;
    RoundedFills fills_;
    TouchHold touch_;
    std::vector<std::string> tooltips_;
    double last_memory_sweep_ = 0;
    std::vector<painter::CaptureItem> capture_requests_;
    std::vector<painter::ScreenshotEvent> screenshots_;
    double last_frame_time_ = 0;
    ImGuiContext* previous_imgui_ = nullptr;
};

// Links handed to the desktop's opener: https, or http to 127.0.0.1 or localhost; no spaces or controls.
bool link_allowed(std::string_view url);

// Makes ctx's Dear ImGui context current for the scope and restores the previous one.
class ContextScope {
public:
    explicit ContextScope(ImGuiContext* ctx);
    ~ContextScope();
    ContextScope(const ContextScope&) = delete;
    ContextScope& operator=(const ContextScope&) = delete;

private:
    ImGuiContext* previous_;
};

// Draws a further viewport (the mini player) inside the current pass: its window opens when first
// shown and closes after a pass that does not show it.
void show_viewport(Ctx& parent, ViewportId id, const WindowOptions& options,
                   const std::function<void(Ctx&)>& body);

// Linear animation of a flag toward 0 or 1 over `seconds`; a new id starts at its target.
float animate_bool(Ctx& ctx, Id id, bool target, float seconds);
// Linear animation toward a value.
float animate_value(Ctx& ctx, Id id, float target, float seconds);

} // namespace vorna::gui
