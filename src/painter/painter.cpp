/*
 * Turns lists of clipped primitives into presented Vulkan frames, with one surface for each
 * viewport and one device and renderer shared by them. The first successful set_window makes that
 * shared render state; before it, paint_frame has nothing to draw with and returns 0. From then on
 * paint_frame leads: it skips an unchanged frame or renews a flagged surface, uploads textures,
 * acquires an image, draws, submits, frees textures and presents. Drawing goes straight to the
 * surface or through paint_kept, which redraws just the damaged areas of a kept texture.
 * Screenshots arrive later through a channel that collect_screenshots empties. A shared mutex
 * guards the renderer: exclusive for uploads and frees, shared for drawing.
 */
#include "painter/painter.h"

#include <algorithm>
#include <cstdlib>

#include <fmt/format.h>

#include "base/release.h"
#include "painter/frame_stats.h"
#include "painter/log.h"

namespace vorna::painter {

namespace {

using Seconds = std::chrono::duration<float>;

// Reads the real steady clock and not the painter's replaceable clock_, so a clock set with
// set_clock steers the frame skip but not the measured waits.
float seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<Seconds>(std::chrono::steady_clock::now() - start).count();
}

// Pads to at least four upper-case digits and never cuts: 0x5 gives "0x0005" and 0x10005 gives
// "0x10005".
std::string hex4(uint32_t v) {
    return fmt::format("0x{:04X}", v);
}

} // namespace

// The returned strings are literals, so callers may keep the pointer. Mesa's id needs more than 16
// bits, so the argument must not be narrowed to the width of a PCI vendor id.
const char* vendor_name(uint32_t vendor) {
    switch (vendor) {
    case 0x1002:
        return "AMD";
    case 0x1010:
        return "Imagination Technologies";
    case 0x106B:
        return "Apple";
    case 0x10DE:
        return "NVIDIA";
    case 0x13B5:
        return "ARM";
    case 0x14E4:
        return "Broadcom";
    case 0x5143:
        return "Qualcomm";
    case 0x8086:
        return "Intel";
    case 0x10005:
        return "Mesa";
    default:
        return "Unknown";
    }
}

// Builds one log line. Backend, device type, transient_saves_memory and limit_bucket are printed
// always; the other fields appear just when they are non-empty or non-zero, so a missing part
// means the adapter did not report it.
std::string adapter_summary(const AdapterInfo& info) {
    std::string s =
        fmt::format("backend: {}, device_type: {}", info.backend, device_type_name(info.device_type));
    if (!info.name.empty())
        s += ", name: " + info.name;
    if (!info.driver.empty())
        s += ", driver: " + info.driver;
    if (!info.driver_info.empty())
        s += ", driver_info: " + info.driver_info;
    if (info.vendor != 0)
        s += fmt::format(", vendor: {} ({})", vendor_name(info.vendor), hex4(info.vendor));
    if (info.device != 0)
        s += fmt::format(", device: 0x{:X}", info.device);
    if (!info.pci_bus_id.empty())
        s += ", pci_bus_id: " + info.pci_bus_id;
    // One non-zero bound is enough to print both, so a minimum of 0 with a maximum of 32 reads
    // "0..=32".
    if (info.subgroup_min != 0 || info.subgroup_max != 0)
        s += fmt::format(", subgroup_size: {}..={}", info.subgroup_min, info.subgroup_max);
    s += fmt::format(", transient_saves_memory: {}", info.transient_saves_memory);
    s += ", limit_bucket: " +
         (info.limit_bucket ? fmt::format("Some({})", *info.limit_bucket) : std::string("None"));
    return s;
}

// Braces appear only where there is something to separate: no adapter gives "(none)", one gives
// its bare summary, two give "{first}, {second}".
std::string describe_adapters(std::span<const AdapterInfo> adapters) {
    if (adapters.empty())
        return "(none)";
    if (adapters.size() == 1)
        return adapter_summary(adapters[0]);
    std::string s;
    for (size_t i = 0; i < adapters.size(); ++i) {
        if (i)
            s += ", ";
        // Appended piece by piece: "{" + text + "}" builds temporaries for nothing.
        s += '{';
        s += adapter_summary(adapters[i]);
        s += '}';
    }
    return s;
}

// Ignores the adapter, so each one is asked for the same limits. A caller who needs limits that
// depend on the adapter puts another function into GpuSetup.
DeviceDescriptor default_device_descriptor(const AdapterInfo&) {
    return DeviceDescriptor{"vorna painter device (Dear ImGui on Vulkan)", 8192, MemoryHint::Performance};
}

// Also the default for PainterConfig::setup, so an untouched configuration already carries a
// descriptor function.
GpuSetup default_gpu_setup() {
    GpuSetup setup;
    setup.power_preference = PowerPreference::HighPerformance;
    setup.device_descriptor = std::make_shared<const DeviceDescriptorFn>(default_device_descriptor);
    return setup;
}

// Maps a failed acquire to what paint_frame does next. SkipFrame drops the frame without asking
// for another, Reconfigure sets the swapchain up again at once, and Rebuild leaves a flag for the
// next call. Success and Suboptimal don't come here from paint_frame, which draws on both.
SurfaceErrorAction surface_error_policy(SurfaceStatus status) {
    switch (status) {
    case SurfaceStatus::Occluded:
        log(Level::Trace, "Skipping frame due to occlusion.");
        return SurfaceErrorAction::SkipFrame;
    case SurfaceStatus::Outdated:
        log(Level::Trace, fmt::format("Dropped frame with error: {}", status_name(status)));
        return SurfaceErrorAction::Reconfigure;
    case SurfaceStatus::Lost:
        log(Level::Debug, fmt::format("Dropped frame with error: {}", status_name(status)));
        return SurfaceErrorAction::Rebuild;
    default:
        log(Level::Warn, fmt::format("Dropped frame with error: {}", status_name(status)));
        return SurfaceErrorAction::SkipFrame;
    }
}

// The {:?} format quotes and escapes the text, so a message with quotes or line breaks stays on
// one line, as in RequestDeviceError("out of \"memory\"").
std::string PainterError::debug_text() const {
    const char* name = "";
    switch (kind) {
    case Kind::AdapterRequestFailed:
        name = "RequestAdapterError";
        break;
    case Kind::NoSurfaceFormat:
        name = "NoSurfaceFormatsAvailable";
        break;
    case Kind::DeviceRequestFailed:
        name = "RequestDeviceError";
        break;
    case Kind::SurfaceCreationFailed:
        name = "CreateSurfaceError";
        break;
    case Kind::WindowHandle:
        name = "HandleError";
        break;
    }
    return fmt::format("{}({:?})", name, text);
}

// Without a render state the answer is false, so it can turn true once the first window has been
// set. The environment is read again on each call.
bool draws_in_software(const std::optional<RenderState>& state) {
    if (std::getenv("VORNA_DEBUG_NO_SOFTWARE_DRAWING"))
        return false;
    return state && state->adapter.device_type == DeviceType::Cpu;
}

// Makes no device yet: that needs a surface to choose an adapter for, so it waits for set_window.
// The constructor fills the gaps in the configuration, so later code can call the descriptor and
// error functions without checking them.
Painter::Painter(PainterConfig config, RendererSettings settings, bool transparent, RepaintRequest repaint,
                 std::shared_ptr<GpuInstance> instance)
    : config_(std::move(config)), settings_(settings), transparent_(transparent),
      repaint_(std::move(repaint)), instance_(std::move(instance)) {
    // Must come before make_vulkan_instance below, which is handed this setup.
    if (!config_.setup.device_descriptor)
        config_.setup.device_descriptor =
            std::make_shared<const DeviceDescriptorFn>(default_device_descriptor);
    if (!config_.on_surface_error)
        config_.on_surface_error =
            std::make_shared<const std::function<SurfaceErrorAction(SurfaceStatus)>>(surface_error_policy);
    log(Level::Debug, "Creating the GPU instance with backends: Vulkan");
    if (!instance_)
        instance_ = make_vulkan_instance(config_.setup);
    auto [tx, rx] = make_channel<CaptureResult>();
    capture_tx_ = std::move(tx);
    capture_rx_ = std::move(rx);
    clock_ = [] { return std::chrono::steady_clock::now(); };
}

// Tears down from users to owners: capture, kept textures, surfaces, renderer, Gpu. drop_surface
// still needs both the Gpu and the instance, so the render state goes last. Copies given out by
// render_state() share these pointers and can keep the renderer and Gpu alive beyond this point.
Painter::~Painter() {
    capture_.reset();
    if (render_state_)
        for (auto& [id, kept] : targets_)
            if (kept.texture)
                render_state_->gpu->destroy_texture(kept.texture);
    targets_.clear();
    for (auto& [id, state] : surfaces_)
        drop_surface(state);
    surfaces_.clear();
    if (render_state_) {
        // The renderer was built on a reference to this Gpu, so it is let go first.
        render_state_->renderer.reset();
        render_state_->gpu.reset();
    }
    render_state_.reset();
}

// Releases the swapchain before the surface, as Vulkan demands that a surface outlive the
// swapchains made from it. The handle is then zeroed, so a second call does nothing. The map entry
// stays; the caller erases it.
void Painter::drop_surface(SurfaceState& state) {
    if (state.surface) {
        if (render_state_)
            render_state_->gpu->configure_surface(state.surface, SurfaceConfig{}); // releases the swapchain
        instance_->destroy_surface(state.surface);
        state.surface = 0;
    }
}

// Picks an adapter that suits the surface, opens a device and chooses the format that the renderer
// draws in. render_state_ is assigned only at the end, so a failure leaves it empty and the next
// set_window can try again. The surface still belongs to the caller, who destroys it on failure.
std::optional<PainterError> Painter::create_render_state(Handle surface) {
    auto adapters = instance_->adapters();
    auto chosen = instance_->request_adapter(config_.setup.power_preference, surface);
    if (!chosen) {
        if (adapters.empty())
            log(Level::Info, "No Vulkan adapters found");
        else if (adapters.size() == 1)
            log(Level::Info, "The only available adapter was not suitable: " + adapter_summary(adapters[0]));
        else
            log(Level::Info, fmt::format("No suitable adapter found; {} were available: {}", adapters.size(),
                                         describe_adapters(adapters)));
        return PainterError{PainterError::Kind::AdapterRequestFailed, chosen.error()};
    }
    if (adapters.size() >= 2)
        log(Level::Info, fmt::format("There were {} available adapters: {}", adapters.size(),
                                     describe_adapters(adapters)));
    // The index returned by request_adapter is used on the list read before the request; at()
    // throws if it lies outside. info refers into that list, which is why it is copied and not
    // moved into the state below.
    const AdapterInfo& info = adapters.at(*chosen);
    if (info.device_type == DeviceType::Cpu)
        log(Level::Warn,
            "Software rasterizer detected - loss of performance expected. " + adapter_summary(info));
    else
        log(Level::Debug, "Picked the adapter: " + adapter_summary(info));

    DeviceDescriptor desc = (*config_.setup.device_descriptor)(info);
    auto gpu = instance_->request_device(*chosen, desc);
    if (!gpu)
        return PainterError{PainterError::Kind::DeviceRequestFailed, gpu.error()};

    auto formats = instance_->surface_formats(*chosen, surface);
    if (formats.empty())
        return PainterError{PainterError::Kind::NoSurfaceFormat,
                            "There was no valid format for the surface at all."};
    // The first 8-bit Unorm format in the surface's own order wins, and without one the first
    // format of all. A list of some other format, Bgra8Unorm, Rgba8Unorm gives Bgra8Unorm. Unorm
    // formats store what the shader writes with no sRGB encoding on top.
    TextureFormat target = formats.front();
    for (TextureFormat f : formats)
        if (f == TextureFormat::Rgba8Unorm || f == TextureFormat::Bgra8Unorm) {
            target = f;
            break;
        }

    RenderState state;
    state.available_adapters = adapters;
    state.adapter_index = *chosen;
    state.adapter = info;
    state.instance = instance_;
    state.gpu = *gpu;
    // The renderer is built for this one format, and configure_surface uses it for the surfaces of
    // later viewports too, though it was chosen from the first window's surface.
    state.renderer = std::make_shared<Renderer>(**gpu, target, settings_);
    state.renderer_lock = std::make_shared<std::shared_mutex>();
    state.target_format = target;
    render_state_ = std::move(state);
    return std::nullopt;
}

// A null window clears the surfaces of all viewports, not just the one named, but keeps the device
// and renderer, so a new window later needs only a new surface. A viewport that already has a
// surface is left alone, even if the size differs; on_window_resized is the way to change it.
std::optional<PainterError> Painter::set_window(uint64_t viewport, const Window* window) {
    if (!window) {
        log(Level::Warn, "No window - clearing all surfaces");
        for (auto& [id, state] : surfaces_)
            drop_surface(state);
        surfaces_.clear();
        return std::nullopt;
    }
    if (surfaces_.count(viewport))
        return std::nullopt;
    auto surface = instance_->create_surface(window->handle);
    if (!surface)
        return PainterError{window->handle ? PainterError::Kind::SurfaceCreationFailed
                                           : PainterError::Kind::WindowHandle,
                            surface.error()};
    if (!render_state_) {
        if (auto error = create_render_state(*surface)) {
            // Nothing else holds this handle yet. From install_surface on, surfaces_ owns it.
            instance_->destroy_surface(*surface);
            return error;
        }
    }
    install_surface(*surface, viewport, window->width_px, window->height_px, false);
    return std::nullopt;
}

// Takes over the surface handle and registers it under the viewport. A surface with a zero side is
// registered but not configured; paint_frame treats it as occluded until on_window_resized brings
// a real size.
void Painter::install_surface(Handle surface, uint64_t viewport, uint32_t width, uint32_t height,
                              bool resizing) {
    if (!render_state_)
        internal_failure("install_surface called before render_state initialization");
    // Stays Auto for opaque windows, and also for transparent ones when the surface offers neither
    // mode. Premultiplied is preferred when both are there.
    AlphaMode alpha = AlphaMode::Auto;
    if (transparent_) {
        auto modes = instance_->surface_alpha_modes(render_state_->adapter_index, surface);
        auto has = [&](AlphaMode m) { return std::find(modes.begin(), modes.end(), m) != modes.end(); };
        if (has(AlphaMode::PreMultiplied))
            alpha = AlphaMode::PreMultiplied;
        else if (has(AlphaMode::PostMultiplied))
            alpha = AlphaMode::PostMultiplied;
        else
            log(Level::Warn,
                "A transparent window was asked for, but the Vulkan surface offers no alpha mode "
                "with transparency");
    }
    auto old = surfaces_.find(viewport);
    if (old != surfaces_.end()) {
        // Overwriting the entry without this would lose the old handle and its swapchain.
        drop_surface(old->second);
        surfaces_.erase(old);
    }
    // The last two values clear needs_reconfigure and needs_rebuild, so a rebuilt surface starts
    // with no work pending.
    surfaces_[viewport] = SurfaceState{surface, width, height, alpha, resizing, false, false};
    if (width == 0) {
        log(Level::Debug, "The window width was zero; skipping generate textures");
        return;
    }
    if (height == 0) {
        log(Level::Debug, "The window height was zero; skipping generate textures");
        return;
    }
    resize_surface(viewport, width, height);
}

// Sends the size held in state to the swapchain, so callers store a new size first. Needs the
// render state.
void Painter::configure_surface(SurfaceState& state) {
    SurfaceConfig config;
    config.width = state.width;
    config.height = state.height;
    config.format = render_state_->target_format;
    config.present_mode = config_.present_mode;
    config.alpha_mode = state.alpha_mode;
    // An unset latency becomes 2, whereas the default of PainterConfig is 1.
    config.desired_maximum_frame_latency = config_.desired_maximum_frame_latency.value_or(2);
    config.window_framebuffer = config_.window_framebuffer;
    if (!render_state_->gpu->configure_surface(state.surface, config))
        internal_failure("The surface isn't supported by this adapter");
}

// Stores the size, sets up the swapchain again and then replaces the textures that must match it
// in size. The viewport must already have a surface; on_window_resized checks this for calls from
// outside.
void Painter::resize_surface(uint64_t viewport, uint32_t width, uint32_t height) {
    if (!render_state_)
        internal_failure("resize_surface called before render_state initialization");
    auto it = surfaces_.find(viewport);
    if (it == surfaces_.end())
        internal_failure("resize_surface called for a viewport without a surface");
    it->second.width = width;
    it->second.height = height;
    configure_surface(it->second);
    Gpu& gpu = *render_state_->gpu;
    // The old texture is destroyed before its handle is overwritten, and the first call for a
    // viewport finds none.
    if (settings_.depth_stencil_format) {
        if (auto d = depth_views_.find(viewport); d != depth_views_.end())
            gpu.destroy_texture(d->second);
        depth_views_[viewport] = gpu.create_texture(Extent{width, height, 1}, *settings_.depth_stencil_format,
                                                    true, "painter_depth_texture");
    }
    // Sample counts 0 and 1 both mean no multisampling. The texture takes the target format
    // because a Vulkan resolve needs the same format on both sides.
    if (settings_.sample_count >= 2) {
        if (auto m = msaa_views_.find(viewport); m != msaa_views_.end())
            gpu.destroy_texture(m->second);
        msaa_views_[viewport] = gpu.create_texture(Extent{width, height, 1}, render_state_->target_format,
                                                   true, "painter_msaa_texture");
    }
}

void Painter::on_window_resized(uint64_t viewport, uint32_t width, uint32_t height) {
    if (!surfaces_.count(viewport)) {
        log(Level::Warn,
            "Ignoring window resize notification with no surface created via Painter::set_window()");
        return;
    }
    resize_surface(viewport, width, height);
}

// Records the change and does no GPU work. The flag is carried over when a lost surface is
// rebuilt. A repeated value is just logged.
void Painter::on_window_resize_state_change(uint64_t viewport, bool resizing) {
    auto it = surfaces_.find(viewport);
    if (it == surfaces_.end())
        return;
    if (it->second.resizing != resizing) {
        it->second.resizing = resizing;
        return;
    }
    log(Level::Debug, resizing ? "Painter::on_window_resize_state_change() redundant call while resizing"
                               : "Painter::on_window_resize_state_change() redundant call after resizing");
}

// Paints nothing and asks for no repaint: the notice goes straight to the Gpu. A viewport without
// a surface is ignored.
void Painter::on_window_exposed(uint64_t viewport) {
    auto it = surfaces_.find(viewport);
    if (it != surfaces_.end() && render_state_)
        render_state_->gpu->surface_exposed(it->second.surface);
}

// Frees what belongs to viewports missing from open: surfaces, depth and multisample textures, and
// kept frames. Each loop goes on from the iterator that erase returns, since the erased one is no
// longer valid.
void Painter::gc_viewports(const std::set<uint64_t>& open) {
    for (auto it = surfaces_.begin(); it != surfaces_.end();) {
        if (open.count(it->first)) {
            ++it;
            continue;
        }
        drop_surface(it->second);
        it = surfaces_.erase(it);
    }
    auto prune = [&](std::map<uint64_t, Handle>& views) {
        for (auto it = views.begin(); it != views.end();) {
            if (open.count(it->first)) {
                ++it;
                continue;
            }
            if (render_state_)
                render_state_->gpu->destroy_texture(it->second);
            it = views.erase(it);
        }
    };
    prune(depth_views_);
    prune(msaa_views_);
    for (auto it = targets_.begin(); it != targets_.end();) {
        if (open.count(it->first)) {
            ++it;
            continue;
        }
        if (render_state_ && it->second.texture)
            render_state_->gpu->destroy_texture(it->second.texture);
        it = targets_.erase(it);
    }
}

// The entries of kept.drawn belong to the newest frames, the last one to frame number kept.frames.
// With frames = 10 and 8 entries, a texture holding frame 8 lacks the last two, so entries 6 and 7
// are gathered. One holding frame 1 lags by 9, more than is remembered, and is copied whole. One
// holding frame 10 gets an empty list. The test for held > frames keeps the unsigned subtraction
// from wrapping.
std::optional<std::vector<ScissorRect>> areas_to_copy(const FrameTarget& kept, std::optional<uint64_t> held) {
    if (!held || *held > kept.frames || kept.frames - *held > kept.drawn.size())
        return std::nullopt;
    std::vector<ScissorRect> out;
    for (size_t i = kept.drawn.size() - size_t(kept.frames - *held); i < kept.drawn.size(); ++i) {
        // A frame that was drawn whole changed everything, so no list of areas can bring the
        // texture up to date.
        if (!kept.drawn[i])
            return std::nullopt;
        // The same area often changes in several frames running, so equal rectangles are taken
        // once.
        for (const ScissorRect& a : *kept.drawn[i])
            if (std::find(out.begin(), out.end(), a) == out.end())
                out.push_back(a);
    }
    // Copy regions must not overlap: overlapping ones become their bounding box.
    for (size_t i = 0; i < out.size(); ++i)
        for (size_t j = i + 1; j < out.size(); ++j)
            if (intersect(out[i], out[j])) {
                // The far edges are compared, not the widths. A 10 by 10 area at (0, 0) and
                // another at (5, 5) give far edges of 15, so the box is 15 by 15 at (0, 0).
                ScissorRect box;
                box.x = std::min(out[i].x, out[j].x);
                box.y = std::min(out[i].y, out[j].y);
                box.width = std::max(out[i].x + out[i].width, out[j].x + out[j].width) - box.x;
                box.height = std::max(out[i].y + out[i].height, out[j].y + out[j].height) - box.y;
                out[i] = box;
                out.erase(out.begin() + std::ptrdiff_t(j));
                j = i; // compare the grown box with all again
            }
    return out;
}

// Compares a record of this frame with that of the last one and draws the whole texture, some
// areas or nothing, then brings the surface texture up to date from it. The caller must have a
// render state, must have checked can_copy_to, and must not hold the renderer lock, which is taken
// here and is not recursive.
std::pair<uint64_t, Handle> Painter::paint_kept(uint64_t viewport, Handle surface_texture,
                                                const TargetSize& size, const float clear[4],
                                                std::span<const ClippedPrimitive> primitives, bool capture) {
    Gpu& gpu = *render_state_->gpu;
    Renderer& renderer = *render_state_->renderer;
    FrameTarget& kept = targets_[viewport];
    const Extent extent = gpu.texture_size(surface_texture);
    // A new texture has no usable contents, so the record and both histories go with the old one,
    // and the empty record forces a full draw. The frames count runs on; that is harmless because
    // shown, which refers to it, is emptied.
    if (!kept.texture || kept.size != extent) {
        if (kept.texture)
            gpu.destroy_texture(kept.texture);
        kept.texture =
            gpu.create_texture(extent, gpu.texture_format(surface_texture), true, "painter_frame_texture");
        kept.size = extent;
        kept.record.reset();
        kept.drawn.clear();
        kept.shown.clear();
    }
    uint64_t drawn = 0;
    Handle readback = 0;
    std::shared_lock guard(*render_state_->renderer_lock);
    // Taken after paint_frame has uploaded its textures, so the versions in it are those this
    // frame draws with.
    FrameRecord record = record_frame(size, clear, primitives, renderer.texture_versions());
    // Three cases follow: no value means draw everything, an empty list means nothing changed, and
    // a filled list means draw just those areas.
    std::optional<std::vector<ScissorRect>> areas;
    if (kept.record)
        areas = damaged_areas(*kept.record, record);
    if (!areas) {
        RenderPass& pass = gpu.begin_pass(kept.texture, clear, "painter_render_pass");
        renderer.render(pass, primitives, size);
        gpu.end_pass();
        // Widened before multiplying, so that a large window can't overflow 32 bits.
        drawn = uint64_t(size.width_px) * size.height_px;
    } else if (!areas->empty()) {
        // This pass keeps what the texture holds outside the areas, so the kept frame is whole
        // again afterwards.
        RenderPass& pass = gpu.begin_pass_keeping(kept.texture, clear, *areas, "painter_damage_pass");
        renderer.render(pass, primitives, size, *areas, record.mesh_boxes);
        gpu.end_pass();
        for (const ScissorRect& a : *areas)
            drawn += uint64_t(a.width) * a.height;
    }
    // Copied from the kept texture, which holds the complete frame even when only some areas, or
    // none, were drawn. It stands after end_pass because Vulkan allows no copies inside a render
    // pass.
    if (capture) {
        if (!capture_)
            capture_ = std::make_unique<ScreenCapture>(gpu);
        readback = capture_->copy_from(kept.texture);
    }
    // These updates come after the last use of record and areas, which are moved from here, and
    // before areas_to_copy, which needs the new frame counted. An empty list is pushed too, since
    // drawn must have one entry for each counted frame.
    kept.record = std::move(record);
    ++kept.frames;
    kept.drawn.push_back(std::move(areas));
    constexpr size_t remembered = 8; // more than a swapchain has images
    if (kept.drawn.size() > remembered)
        kept.drawn.pop_front();
    // Where surface textures lose their contents, there is nothing to build on, so the whole frame
    // is copied each time.
    if (!gpu.surface_keeps_contents()) {
        gpu.copy_texture(kept.texture, surface_texture);
    } else {
        // A surface texture that hasn't been seen has no entry, and so gets a full copy. One that
        // last received the frame before this one needs just this frame's areas.
        auto held = kept.shown.find(surface_texture);
        auto copy = areas_to_copy(kept, held == kept.shown.end() ? std::nullopt
                                                                 : std::optional<uint64_t>(held->second));
        if (!copy)
            gpu.copy_texture(kept.texture, surface_texture);
        else if (!copy->empty())
            gpu.copy_texture_areas(kept.texture, surface_texture, *copy);
        // Keeps the map from growing as swapchains are replaced. Forgetting a texture still in use
        // costs it just one full copy.
        if (kept.shown.size() >= remembered && held == kept.shown.end())
            kept.shown.clear(); // textures of older swapchains
        kept.shown[surface_texture] = kept.frames;
    }
    return {drawn, readback};
}

// Returns the seconds spent waiting in acquire, submit and present, or 0 when it leaves before
// acquiring. A return before the uploads leaves textures untouched, so the caller still has the
// deltas. After a failed acquire, textures.set is already used up but textures.free still holds
// its ids.
float Painter::paint_frame(uint64_t viewport, float pixels_per_point, const float clear[4],
                           std::span<const ClippedPrimitive> primitives, TexturesDelta& textures,
                           std::vector<CaptureItem> captures, const Window* window) {
    // Read once, so that the skip at the start and the statistics at the end follow the same value
    // even if the flag changes during the frame.
    const bool skip_on = frame_skip_enabled.load(std::memory_order_relaxed);
    std::optional<uint64_t> hash;
    // 1. The identical-frame skip.
    if (captures.empty() && skip_on) {
        auto surface = surfaces_.find(viewport);
        if (surface == surfaces_.end()) {
            // With the hash gone, the first frame on a later surface can't be taken for one
            // already shown.
            last_frame_hashes_.erase(viewport);
        } else {
            hash = frame_hash(surface->second.width, surface->second.height, pixels_per_point, clear,
                              primitives);
            auto last = last_frame_hashes_.find(viewport);
            bool skip = false;
            // The hash covers primitives, size, scale and clear colour; pending texture changes
            // and a flagged surface are tested apart, as either needs a real paint. A frame for
            // which frame_hash gives no value isn't skipped.
            if (hash && last != last_frame_hashes_.end() && last->second.first == *hash && textures.empty() &&
                !surface->second.needs_reconfigure && !surface->second.needs_rebuild) {
                auto elapsed = clock_() - last->second.second;
                // A skip doesn't renew the stored time, so an unchanged picture is still painted
                // again. If it was last painted at 10.0 s, a call at 10.4 s is skipped and one at
                // 11.0 s is painted.
                if (elapsed < std::chrono::seconds(1)) // a time in the future counts as 0
                    skip = true;
            }
            if (skip) {
                auto guard = RenderStats::lock();
                RenderStats::shared().frames_skipped += 1;
                return 0;
            }
            // Removed before painting and stored again only after present, so a frame dropped in
            // between leaves no hash that would let its retry be skipped.
            last_frame_hashes_.erase(viewport);
        }
    }

    // 2. A lost surface is made again from the window.
    if (auto it = surfaces_.find(viewport); it != surfaces_.end() && it->second.needs_rebuild) {
        // Copied, because the entry is erased next while its size and handle are still needed. The
        // old swapchain is released before install_surface configures the new surface, as a window
        // can't serve two live swapchains. If the new surface fails, the viewport has no entry
        // left and painting returns 0 until set_window is called again.
        SurfaceState old = it->second;
        surfaces_.erase(it);
        auto surface = instance_->create_surface(window ? window->handle : nullptr);
        if (render_state_)
            render_state_->gpu->configure_surface(old.surface, SurfaceConfig{});
        if (!surface) {
            instance_->destroy_surface(old.surface);
            log(Level::Warn, fmt::format("Failed to recreate surface for {}: {}", viewport, surface.error()));
            return 0;
        }
        install_surface(*surface, viewport, old.width, old.height, old.resizing);
        instance_->destroy_surface(old.surface);
    }
    // 3, 4.
    if (!render_state_)
        return 0;
    // Looked up afresh, since the rebuild above may have put in a new entry.
    auto surface_it = surfaces_.find(viewport);
    if (surface_it == surfaces_.end())
        return 0;
    SurfaceState& state = surface_it->second;
    Gpu& gpu = *render_state_->gpu;
    Renderer& renderer = *render_state_->renderer;
    auto& lock = *render_state_->renderer_lock;

    // 5, 6.
    gpu.begin_frame();
    TargetSize size{state.width, state.height, pixels_per_point};
    std::vector<Handle> callback_commands;
    {
        // Uploads change the renderer, so they take the lock exclusively. The block ends before
        // drawing, which locks the same mutex shared: still holding it on this thread would
        // deadlock.
        std::unique_lock guard(lock);
        for (const auto& [id, deltas] : textures.set)
            for (const auto& delta : deltas)
                renderer.update_texture(id, delta);
        callback_commands = renderer.update_buffers(primitives, size);
    }
    // Runs after the lock is released and the uploads have read the pixels. Clearing set
    // afterwards keeps the next call from uploading them again.
    for (auto& [id, deltas] : textures.set)
        for (auto& delta : deltas)
            release_later(std::move(delta.pixels)); // a big picture's pages go back off the frame
    textures.set.clear();

    // 7, 8, 9.
    if (state.needs_reconfigure) {
        // Done before acquire, while no image of the swapchain is in use by this frame.
        configure_surface(state);
        state.needs_reconfigure = false;
    }
    auto acquire_start = std::chrono::steady_clock::now();
    // A zero-sized window has no image to acquire, so it takes the error path as Occluded.
    Acquired frame =
        state.width && state.height ? gpu.acquire(state.surface) : Acquired{SurfaceStatus::Occluded, 0};
    float wait = seconds_since(acquire_start);
    if (frame.status == SurfaceStatus::Suboptimal) {
        // The acquired image can still be shown, so this frame is painted and the swapchain is set
        // up again in the next call. The flag also stops that call from being skipped.
        state.needs_reconfigure = true;
    } else if (frame.status != SurfaceStatus::Success) {
        // textures.set has already been cleared, so without this submit the recorded uploads would
        // have no second chance.
        gpu.submit(); // the uploads stand
        switch ((*config_.on_surface_error)(frame.status)) {
        case SurfaceErrorAction::SkipFrame:
            break;
        case SurfaceErrorAction::Reconfigure:
            // The swapchain is ready again at once, but this frame was not shown, hence the
            // repaint request.
            configure_surface(state);
            if (repaint_)
                repaint_(viewport);
            break;
        case SurfaceErrorAction::Rebuild:
            // Only a flag here: the next call makes the new surface from the window it is given.
            state.needs_rebuild = true;
            if (repaint_)
                repaint_(viewport);
            break;
        }
        return wait;
    }

    // 10, 11.
    Handle readback = 0;
    // The count for a full draw; paint_kept replaces it with the pixels it really drew.
    uint64_t drawn = uint64_t(size.width_px) * size.height_px;
    if (config_.redraw_changes_only && gpu.can_copy_to(frame.texture)) {
        std::tie(drawn, readback) =
            paint_kept(viewport, frame.texture, size, clear, primitives, !captures.empty());
    } else {
        Handle target = frame.texture;
        if (!captures.empty()) {
            if (!capture_)
                capture_ = std::make_unique<ScreenCapture>(gpu);
            // With captures, the pass draws on the capture's own texture, fitted to the frame
            // first. copy_frame is then given the surface texture and returns the read-back
            // buffer, so it must run after end_pass.
            capture_->fit_to(frame.texture);
            target = capture_->texture();
        }
        std::shared_lock guard(lock);
        RenderPass& pass = gpu.begin_pass(target, clear, "painter_render_pass");
        renderer.render(pass, primitives, size);
        gpu.end_pass();
        if (!captures.empty())
            readback = capture_->copy_frame(frame.texture);
    }

    // 12.
    auto submit_start = std::chrono::steady_clock::now();
    gpu.submit();
    wait += seconds_since(submit_start);
    (void)callback_commands; // submitted with the frame's own command list by the Vulkan back end

    // 13.
    {
        // Frees wait until after submit because the commands just recorded may draw with these
        // textures. The shared lock taken for drawing has ended by now.
        std::unique_lock guard(lock);
        for (TextureId id : textures.free)
            renderer.free_texture(id);
    }
    textures.free.clear();

    // 14.
    if (!captures.empty())
        capture_->read_back(repaint_, readback, captures, capture_tx_, viewport);
    auto present_start = std::chrono::steady_clock::now();
    gpu.present(state.surface);
    wait += seconds_since(present_start);
    // Stamped with clock_, the clock that the skip test reads, and only once the frame has been
    // presented.
    if (hash)
        last_frame_hashes_[viewport] = {*hash, clock_()};

    // 16.
    if (skip_on) {
        // Measured before the statistics lock is taken, to hold it briefly.
        FrameMeasure m = measure_frame(primitives, pixels_per_point);
        auto guard = RenderStats::lock();
        RenderStats& stats = RenderStats::shared();
        // frames_drawn and render_wait_secs add up over time; the other values set here describe
        // the latest frame and are overwritten.
        stats.frames_drawn += 1;
        stats.meshes = m.meshes;
        stats.triangles = m.triangles;
        stats.covered_pixels = m.covered_pixels;
        stats.redrawn_pixels = drawn;
        stats.textures = 0;
        stats.texture_bytes = stats.coverage_texture_bytes = stats.frame_texture_bytes = 0;
        {
            // The renderer lock is taken inside the statistics lock. Code that takes both must
            // keep this order, or two threads can block each other.
            std::shared_lock guard(lock);
            for (const auto& [id, t] : renderer.textures()) {
                if (!t.texture)
                    continue;
                const Extent e = gpu.texture_size(t.texture);
                const bool coverage = gpu.texture_format(t.texture) == TextureFormat::Alpha8Unorm;
                // Alpha8Unorm counts 1 byte a pixel and everything else 4, so a 1024 by 1024
                // texture adds 1,048,576 or 4,194,304 bytes.
                const uint64_t bytes = uint64_t(e.width) * e.height * (coverage ? 1 : 4);
                ++stats.textures;
                stats.texture_bytes += bytes;
                if (coverage)
                    stats.coverage_texture_bytes += bytes;
            }
        }
        // Sums the kept frames of all viewports, not just the one painted.
        for (const auto& [id, kept] : targets_)
            stats.frame_texture_bytes += uint64_t(kept.size.width) * kept.size.height * 4;
        if (capture_ && capture_->texture())
            stats.frame_texture_bytes +=
                uint64_t(capture_->row_bytes()) * gpu.texture_size(capture_->texture()).height;
        // Makes texture_bytes the total, with the coverage and frame bytes as parts of it.
        // stats.textures counts the renderer's textures alone.
        stats.texture_bytes += stats.frame_texture_bytes;
        stats.render_wait_secs += wait;
    }
    return wait;
}

// Polls first and empties the channel second, so read-backs that finish during the poll are
// delivered in the same call. Without a render state it still hands out results already waiting.
void Painter::collect_screenshots(std::vector<ScreenshotEvent>& events) {
    if (render_state_) {
        render_state_->gpu->poll();
        // A read-back still on the GPU needs a later frame to pick it up.
        if (render_state_->gpu->pending_maps() > 0 && repaint_)
            repaint_(0);
    }
    while (auto result = capture_rx_.try_recv()) {
        // The image is moved once into shared, constant storage, and the events for all items of
        // one capture point to the same pixels.
        auto image = std::make_shared<const ColorImage>(std::move(result->image));
        for (CaptureItem item : result->items)
            events.push_back(ScreenshotEvent{result->viewport, item, image});
    }
}

} // namespace vorna::painter
