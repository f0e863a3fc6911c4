#pragma once
// The frame loop shared by the native and the headless runner: it owns the contexts (one per
// viewport, one shared font atlas), runs the App's hooks once per pass and turns Dear ImGui's draw
// lists into the painter's clipped meshes.
#include <algorithm>
#include <array>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <imgui/imgui.h>

#include "gui/ctx.h"
#include "gui/fonts.h"
#include "gui/kvstore.h"
#include "gui/loaders.h"
#include "gui/textures.h"
#include "painter/painter.h"
#include "painter/types.h"

namespace vorna::gui {

class AppHooks {
public:
    virtual ~AppHooks() = default;
    virtual void logic(Ctx&) {}
    virtual void ui(Ctx& ctx) = 0;
    virtual void save(KvStore&) {}
    virtual double auto_save_interval() const { return 30.0; }
    virtual std::array<float, 4> clear_color() const { return {0.0f, 0.0f, 0.0f, 1.0f}; }
};

using AppFactory = std::function<std::unique_ptr<AppHooks>(Ctx&, KvStore*)>;

// What a runner does for the frame loop.
class Platform {
public:
    virtual ~Platform() = default;
    virtual void set_clipboard(const std::string& text) = 0;
    virtual std::string clipboard() = 0;
    virtual bool open_url(const std::string& url) = 0;
    // Opens the viewport's window when it has none yet; returns its state.
    virtual ViewportInfo open_viewport(ViewportId id, const WindowOptions& options) = 0;
    virtual void close_viewport(ViewportId id) = 0;
    virtual void command(ViewportId id, const ViewportCommand& command) = 0;
    // The window's native handle (the X11 window or the SDL window id); none without a window.
    virtual std::optional<uint64_t> window_handle(ViewportId) { return std::nullopt; }
    // Records one title-bar attribute on the window; false when it has none.
    virtual bool set_title_bar_attribute(ViewportId, uint32_t /*attribute*/, uint32_t /*value*/) {
        return false;
    }
    // The displays' usable areas; none when the platform can't tell.
    virtual std::vector<DisplayBounds> display_bounds() { return {}; }
};

struct ViewportOutput {
    ViewportId id = main_viewport;
    ViewportInfo info;
    std::array<float, 4> clear{0, 0, 0, 1};
    std::vector<painter::ClippedPrimitive> primitives;
    std::vector<painter::CaptureItem> captures;
    ImGuiMouseCursor cursor = ImGuiMouseCursor_Arrow; // for the pointer while over this window
};

struct PassOutput {
    std::vector<ViewportOutput> viewports; // main first
    painter::TexturesDelta textures;
    std::set<ViewportId> open;
    bool quit = false; // the main window was closed
};

// Dear ImGui's draw data → clipped meshes with premultiplied colours and 32-bit indices.
std::vector<painter::ClippedPrimitive> convert_draw_data(const ImDrawData& data);

class Runtime {
public:
    Runtime(Platform& platform, std::shared_ptr<RepaintSignal> repaint, KvStore* store);
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    void start(const ViewportInfo& main_info, const AppFactory& factory);
    void queue_events(ViewportId id, std::span<const Event> events);
    void set_info(ViewportId id, const ViewportInfo& info);
    void deliver_screenshots(std::vector<painter::ScreenshotEvent> events);
    bool has_queued_input() const;

    PassOutput run_pass(double now);
    // Saves through the App's hook and flushes the store (at close and on the auto-save timer).
    void save();

    // Thread-safe: queued until the next pass.
    void send(ViewportId id, ViewportCommand command);

    double time() const { return time_; }
    // The repaint requests the current pass answers.
    const std::vector<RepaintCause>& repaint_causes() const { return causes_; }
    // Set by the runner after each pass; none until then.
    std::optional<double> previous_frame_cpu() const { return previous_cpu_; }
    void set_previous_frame_cpu(double seconds) { previous_cpu_ = seconds; }
    // Time the hooks spent waiting during this pass (the frame pacing's sleep), which the runner
    // leaves out of the frame's time; taking it starts the next pass's sum.
    void add_frame_wait(double seconds) { frame_waits_ += std::max(0.0, seconds); }
    double take_frame_waits() { return std::exchange(frame_waits_, 0.0); }
    // When the runner finished painting its first frame (none before, and in the headless runner).
    std::optional<std::chrono::steady_clock::time_point> first_painted() const { return first_painted_; }
    void set_first_painted(std::chrono::steady_clock::time_point t) {
        if (!first_painted_)
            first_painted_ = t;
    }
    Platform& platform() { return platform_; }
    TextureManager& textures() { return textures_; }
    LoaderRegistry& loaders() { return loaders_; }
    FontCache& fonts() { return fonts_; }
    const std::shared_ptr<RepaintSignal>& repaint_signal() const { return repaint_; }
    Ctx* context(ViewportId id);
    // Every window's context, the main window's first.
    std::vector<Ctx*> contexts();
    AppHooks* app() { return app_.get(); }
    // The render state the native runner made with the main window; none in the headless runner.
    const std::optional<painter::RenderState>& render_state() const { return render_state_; }
    void set_render_state(std::optional<painter::RenderState> state) { render_state_ = std::move(state); }

    // The baked font of a family at a size in points: the nearest size baked for that family;
    // null when the family has none.
    ImFont* font(std::string_view family, float size) const;

    // For show_viewport.
    Ctx& begin_viewport(ViewportId id, const WindowOptions& options);
    void end_viewport(Ctx& ctx);

private:
    struct Viewport {
        std::unique_ptr<Ctx> ctx;
        std::deque<Event> queue;
        WindowOptions options;
        bool shown = false;
        std::vector<painter::ScreenshotEvent> screenshots;
    };
    Viewport& make_viewport(ViewportId id, const ViewportInfo& info);
    void begin_frame(Viewport& v);
    void end_frame(Viewport& v);
    void upload_font_atlas();
    void destroy_retired();

    Platform& platform_;
    std::shared_ptr<RepaintSignal> repaint_;
    KvStore* store_;
    TextureManager textures_;
    FontCache fonts_{textures_, [this] { // after textures_: it frees its texture there
                         repaint_->request(main_viewport, 0.0, SourceLocation::current(), "font size baked");
                     }};
    LoaderRegistry loaders_;
    std::map<ViewportId, Viewport> viewports_;
    std::vector<std::unique_ptr<Ctx>> retired_; // closed windows' contexts, destroyed between bakes
    std::unique_ptr<AppHooks> app_;
    std::optional<painter::RenderState> render_state_;
    double time_ = 0;
    std::vector<RepaintCause> causes_;
    std::optional<double> previous_cpu_;
    double frame_waits_ = 0;
    std::optional<std::chrono::steady_clock::time_point> first_painted_;
    double last_save_ = 0;
    uint64_t passes_ = 0;
    PassOutput* current_ = nullptr;
    std::mutex commands_mutex_; // guards commands_
    std::vector<std::pair<ViewportId, ViewportCommand>> commands_;
};

} // namespace vorna::gui
