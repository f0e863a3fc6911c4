#pragma once
// The bridge between the toolkit's window runner and the GPU: one surface per viewport, the shared
// render state made with the first window, frame painting with the identical-frame skip, capture.
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <shared_mutex>
#include <span>
#include <string>
#include <vector>

#include "painter/capture.h"
#include "painter/damage.h"
#include "painter/gpu.h"
#include "painter/renderer.h"
#include "painter/types.h"

namespace vorna::painter {

using DeviceDescriptorFn = std::function<DeviceDescriptor(const AdapterInfo&)>;

struct GpuSetup {
    PowerPreference power_preference = PowerPreference::HighPerformance;
    bool validation = false; // the Vulkan validation layer, when installed
    std::shared_ptr<const DeviceDescriptorFn> device_descriptor;
};

DeviceDescriptor default_device_descriptor(const AdapterInfo& adapter);
GpuSetup default_gpu_setup();

enum class SurfaceErrorAction : uint8_t { SkipFrame = 0, Reconfigure = 1, Rebuild = 2 };
SurfaceErrorAction surface_error_policy(SurfaceStatus status);

struct PainterConfig {
    PresentMode present_mode = PresentMode::AutoVsync;
    std::optional<uint32_t> desired_maximum_frame_latency = 1;
    GpuSetup setup = default_gpu_setup();
    std::shared_ptr<const std::function<SurfaceErrorAction(SurfaceStatus)>> on_surface_error;
    // Frames are drawn on a texture of ours that keeps the last one, and only what changed is drawn
    // again; off, every frame draws the whole window (benchmarks compare the two).
    bool redraw_changes_only = true;
    // On a CPU device, frames go to the window's own framebuffer, only what changed; off, through a
    // swapchain as on a graphics card (tests keep that path checked).
    bool window_framebuffer = true;
};

// A viewport's frame as last drawn, kept between frames and copied onto the surface.
struct FrameTarget {
    Handle texture = 0;
    Extent size;
    std::optional<FrameRecord> record; // none: the texture holds nothing to build on
    // Where surface textures keep their contents: the areas drawn into texture by its last frames
    // (none: all of it), the newest last, and which of those frames each surface texture holds.
    uint64_t frames = 0;
    std::deque<std::optional<std::vector<ScissorRect>>> drawn;
    std::map<Handle, uint64_t> shown;
};

// What of `kept` a surface texture that holds its frame `held` lacks: none when it must be copied
// whole, else the areas to copy (empty: it holds the newest frame already).
std::optional<std::vector<ScissorRect>> areas_to_copy(const FrameTarget& kept, std::optional<uint64_t> held);

struct PainterError {
    enum class Kind {
        AdapterRequestFailed,
        NoSurfaceFormat,
        DeviceRequestFailed,
        SurfaceCreationFailed,
        WindowHandle
    };
    Kind kind;
    std::string text;
    std::string debug_text() const;
};

struct RenderState {
    std::vector<AdapterInfo> available_adapters;
    size_t adapter_index = 0;
    AdapterInfo adapter;
    std::shared_ptr<GpuInstance> instance;
    std::shared_ptr<Gpu> gpu;
    std::shared_ptr<Renderer> renderer;
    std::shared_ptr<std::shared_mutex> renderer_lock; // guards renderer
    TextureFormat target_format = TextureFormat::Undefined;
};

struct SurfaceState {
    Handle surface = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    AlphaMode alpha_mode = AlphaMode::Auto;
    bool resizing = false;
    bool needs_reconfigure = false;
    bool needs_rebuild = false;
};

// What the runner gives of a viewport's window.
struct Window {
    SDL_Window* handle = nullptr;
    uint32_t width_px = 0;
    uint32_t height_px = 0;
};

std::string adapter_summary(const AdapterInfo& info);
std::string describe_adapters(std::span<const AdapterInfo> adapters);
const char* vendor_name(uint32_t vendor);

class Painter {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // instance: the Vulkan one unless a test brings its own; repaint may be called from any thread.
    Painter(PainterConfig config, RendererSettings settings, bool transparent, RepaintRequest repaint,
            std::shared_ptr<GpuInstance> instance = nullptr);
    ~Painter();
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;

    std::optional<PainterError> set_window(uint64_t viewport, const Window* window);
    std::optional<RenderState> render_state() const { return render_state_; }
    void on_window_resized(uint64_t viewport, uint32_t width, uint32_t height);
    void on_window_resize_state_change(uint64_t viewport, bool resizing);
    // The window lost what it showed; it is shown again whole.
    void on_window_exposed(uint64_t viewport);
    float paint_frame(uint64_t viewport, float pixels_per_point, const float clear[4],
                      std::span<const ClippedPrimitive> primitives, TexturesDelta& textures,
                      std::vector<CaptureItem> captures, const Window* window);
    void collect_screenshots(std::vector<ScreenshotEvent>& events);
    void gc_viewports(const std::set<uint64_t>& open);

    const std::map<uint64_t, SurfaceState>& surfaces() const { return surfaces_; }
    const std::map<uint64_t, std::pair<uint64_t, std::chrono::steady_clock::time_point>>&
    last_frame_hashes() const {
        return last_frame_hashes_;
    }
    const ScreenCapture* screen_capture() const { return capture_.get(); }
    const std::map<uint64_t, FrameTarget>& frame_targets() const { return targets_; }
    void set_clock(Clock clock) { clock_ = std::move(clock); }

private:
    std::optional<PainterError> create_render_state(Handle surface);
    void install_surface(Handle surface, uint64_t viewport, uint32_t width, uint32_t height, bool resizing);
    void configure_surface(SurfaceState& state);
    void resize_surface(uint64_t viewport, uint32_t width, uint32_t height);
    void drop_surface(SurfaceState& state);
    // Draws the frame on the viewport's kept texture (only the changed areas when it can) and copies
    // it onto the surface texture; returns the pixels drawn and the capture's read-back buffer.
    std::pair<uint64_t, Handle> paint_kept(uint64_t viewport, Handle surface_texture, const TargetSize& size,
                                           const float clear[4], std::span<const ClippedPrimitive> primitives,
                                           bool capture);

    PainterConfig config_;
    RendererSettings settings_;
    bool transparent_ = false;
    RepaintRequest repaint_;
    std::shared_ptr<GpuInstance> instance_;
    std::optional<RenderState> render_state_;
    std::map<uint64_t, SurfaceState> surfaces_;
    std::map<uint64_t, Handle> depth_views_;
    std::map<uint64_t, Handle> msaa_views_;
    std::map<uint64_t, FrameTarget> targets_;
    std::map<uint64_t, std::pair<uint64_t, std::chrono::steady_clock::time_point>> last_frame_hashes_;
    std::unique_ptr<ScreenCapture> capture_;
    Receiver<CaptureResult> capture_rx_;
    Sender<CaptureResult> capture_tx_;
    Clock clock_;
};

// Whether the render state's adapter is a CPU device, so the program takes its software-drawing
// path (frame skip, no animations or hover looks). VORNA_DEBUG_NO_SOFTWARE_DRAWING (any value)
// answers false, so tests can cover animations and hover looks on a CPU device.
bool draws_in_software(const std::optional<RenderState>& state);

// The Vulkan instance the painter uses unless told otherwise; an instance that could not be made
// fails every adapter request with its reason.
std::shared_ptr<GpuInstance> make_vulkan_instance(const GpuSetup& setup);

} // namespace vorna::painter
