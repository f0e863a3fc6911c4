// The per-frame drawing entry: frame pacing while drawing in software, the graphics-adapter line,
// the title-bar colours, the repaint trace, the window's contents and the mini player, the debug
// capture, the render statistics and a requested immediate save.
#include <cstdio>
#include <thread>

#include <fmt/format.h>

#include "app/app.h"
#include "ui/capture.h"
#include "base/fileops.h"
#include "base/paths.h"
#include "base/perf.h"
#include "base/picture.h"
#include "base/playback_log.h"
#include "gui/loaders.h"
#include "gui/runner.h"
#include "gui/textures.h"
#include "painter/frame_stats.h"
#include "painter/painter.h"
#include "services/render_stats.h"
#include "ui/parts/shell.h"
#include "widgets/focus.h"

namespace vorna {

namespace {

// Input that asks for an answer at once: anything but pointer movement, a wheel turn, a held button.
bool idle_frame(gui::Ctx& ctx) {
    // One click or key press among many pointer moves is enough to make the frame urgent.
    for (const auto& e : ctx.input().events())
        if (e.type != gui::Event::Type::PointerMoved)
            return false;
    return !gui::pointer_busy();
}

std::string adapter_line_of(const painter::AdapterInfo& a) {
    return fmt::format("{} ({}, {}{})", a.name, a.backend,
                       a.device_type == painter::DeviceType::Cpu ? "software drawing" : "hardware",
                       a.driver_info.empty() ? std::string() : ", driver " + a.driver_info);
}

RenderLog& render_log() {
    static RenderLog log; // UI thread only
    return log;
}

// Where the last applied title-bar colours are kept in the context's memory.
constexpr gui::Id title_bar_memory_id = 0x7469746c; // "titl"

struct TitleBarPair {
    uint32_t caption = 0, text = 0; // 0xRRGGBB
    bool operator==(const TitleBarPair&) const = default;
};

// Swaps red and blue, as the title-bar attributes take 0xBBGGRR: 0x1db954 becomes 0x54b91d.
uint32_t colorref(uint32_t rgb) {
    return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}

} // namespace

// Dark mode is chosen by the caption's weighted brightness: 0x121212 gives about 0.07 and is dark,
// pure green about 0.72 and is not. The border takes the caption's colour, so it does not stand
// out as a line.
TitleBarColours title_bar_colours_of(uint32_t caption_rgb, uint32_t text_rgb) {
    const double r = (caption_rgb >> 16) & 0xFF, g = (caption_rgb >> 8) & 0xFF, b = caption_rgb & 0xFF;
    const bool dark = (0.2126 * r + 0.7152 * g + 0.0722 * b) / 255.0 < 0.5;
    return {{{gui::title_bar_dark_mode, dark ? 1u : 0u},
             {gui::title_bar_caption_color, colorref(caption_rgb)},
             {gui::title_bar_text_color, colorref(text_rgb)},
             {gui::title_bar_border_color, colorref(caption_rgb)}}};
}

void App::title_bar_colours(gui::Ctx& ctx) {
    // The caption takes the frame colour of the sidebar and the palette's text colour.
    auto rgb = [](Color c) {
        // Undoes alpha premultiplication with rounding: a channel of 64 at alpha 128 becomes
        // (16320 + 64) / 128 = 128. Alpha 0 gives black instead of a division by zero, and the cap
        // keeps a channel larger than its alpha within its byte.
        auto un = [&](uint8_t v) { return c.a == 0 ? 0u : static_cast<uint32_t>(std::min(255, (v * 255 + c.a / 2) / c.a)); };
        return un(c.r) << 16 | un(c.g) << 8 | un(c.b);
    };
    const TitleBarPair now{rgb(ui::frame_color(look())), rgb(look().colors.text)};
    const uint64_t n = ctx.frame() > 0 ? ctx.frame() - 1 : 0;
    const TitleBarPair* last = ctx.memory().get<TitleBarPair>(title_bar_memory_id);
    // Applies the colours when none are remembered or the pair changed, and again regardless at n
    // = 0, 40, 80, 120, 160 and 200. Other frames stop here without touching the platform.
    if (!((n <= 239 && n % 40 == 0) || !last || !(*last == now)))
        return;
    const bool trace = env_var("VORNA_DEBUG_TITLEBAR").has_value();
    gui::Platform& platform = ctx.runtime().platform();
    const auto handle = platform.window_handle(ctx.viewport());
    // Leaving before the pair is remembered means a new colour is tried again next frame, until
    // the window has a handle.
    if (!handle) {
        if (trace)
            std::fputs("titlebar: no window handle: the window is not open\n", stderr);
        return;
    }
    for (const auto& [attribute, value] : title_bar_colours_of(now.caption, now.text).attributes) {
        const bool ok = platform.set_title_bar_attribute(ctx.viewport(), attribute, value);
        if (trace)
            std::fputs(fmt::format("titlebar: hwnd {:#x} attribute {} = {:#x}: hr {:#x}\n", *handle,
                                   attribute, value, ok ? 0u : 0x80004005u)
                           .c_str(),
                       stderr);
    }
    // The window system repaints its own frame; nothing to post.
    ctx.memory().insert(title_bar_memory_id, now);
}

// Spaces idle frames at least 66 ms apart, about 15 a second: if 20 ms have passed, it waits 46.
// Frames with urgent input skip the wait but still set the mark the next one measures from. The
// first frame has no mark and never waits.
void App::frame_pacing(gui::Ctx& ctx) {
    const bool idle = idle_frame(ctx);
    const Monotonic t = now();
    if (idle && previous_pacing_) {
        const auto elapsed = t >= *previous_pacing_ ? t - *previous_pacing_ : Monotonic::duration{};
        const auto wait = std::chrono::milliseconds(66) - elapsed;
        if (wait > Monotonic::duration::zero()) {
            if (options_.sleep)
                options_.sleep(wait);
            else
                std::this_thread::sleep_for(wait);
            // The sleep is no part of the frame's work.
            const Monotonic woke = now();
            // The measured time is reported, not the planned one, since a sleep can overrun.
            ctx.runtime().add_frame_wait(
                std::chrono::duration<double>(woke >= t ? woke - t : Monotonic::duration{}).count());
        }
    }
    // Taken after the sleep, so the next interval starts where this frame's work does.
    previous_pacing_ = now();
}

// An adapter given in the options wins over the one the renderer reports. Both outcomes fill
// diagnostics.graphics, "Unknown" included, which keeps ui() from calling this again.
// VORNA_DEBUG_NO_SOFTWARE_DRAWING keeps the flags off even on a CPU adapter.
void App::decide_adapter(gui::Ctx& ctx) {
    std::optional<painter::AdapterInfo> adapter = options_.adapter;
    if (!adapter)
        if (const auto& state = gui::render_state(ctx))
            adapter = state->adapter;
    bool cpu = false;
    if (adapter) {
        diagnostics.graphics = adapter_line_of(*adapter);
        cpu = adapter->device_type == painter::DeviceType::Cpu && !env_var("VORNA_DEBUG_NO_SOFTWARE_DRAWING");
    } else {
        diagnostics.graphics = "Unknown";
    }
    software_drawing.store(cpu);
    painter::frame_skip_enabled.store(cpu);
    apply_motion(ctx);
}

void App::ui(gui::Ctx& ctx) {
    // Read before decide_adapter may set it, so the frame that finds a CPU adapter is not paced
    // yet, though the later check already logs it.
    const bool software = painter::frame_skip_enabled.load();
    if (software)
        frame_pacing(ctx);
    // Started after the pacing, so the wait does not count as drawing time.
    const auto frame_start = std::chrono::steady_clock::now();

    if (!diagnostics.graphics)
        decide_adapter(ctx);

    title_bar_colours(ctx);

    if (debug_repaint_enabled()) {
        std::string causes;
        for (const auto& c : ctx.repaint_causes())
            causes += (causes.empty() ? "" : ", ") + c.text();
        std::fputs(fmt::format("frame {} causes [{}]\n", ctx.frame(), causes).c_str(), stderr);
    }

    // A minimized main window skips its contents, but the mini player is drawn either way.
    if (!ctx.info().minimized)
        root_ui(ctx);
    if (saved.settings.mini_open)
        mini_player(ctx);

    // Runs after the contents, so a page or dialog opened by this frame's input is already part of
    // what it sees.
    debug_capture_frame(*this, ctx);

    if (painter::frame_skip_enabled.load()) {
        RenderFrame f;
        f.start = frame_start;
        f.now = std::chrono::steady_clock::now();
        f.cpu_secs = ctx.previous_frame_cpu();
        for (const auto& c : ctx.repaint_causes())
            f.causes.push_back(c.text());
        f.width_px = physical_pixels(ctx.info().width, ctx.info().pixels_per_point);
        f.height_px = physical_pixels(ctx.info().height, ctx.info().pixels_per_point);
        // The three sources are passed as functions, so nothing is gathered at this point. The
        // picture one holds ctx by reference and must not be kept beyond this frame.
        auto lines = render_log().frame(
            f, [] { return painter::RenderStats::take(); },
            [&ctx] {
                const gui::LoaderStats stats = ctx.loaders().stats();
                PictureMemory p;
                p.textures = ctx.textures().count();
                p.texture_bytes = stats.texture_bytes;
                p.decoded_bytes = stats.decoded_bytes;
                p.file_bytes = stats.bytes_loaded;
                p.glyph_bytes = ctx.fonts().kept_glyph_bytes();
                return p;
            },
            [] { return read_process_memory(); });
        for (const auto& line : lines)
            playback_debug_log(line);
    }

    // Comes last so that a requested save includes what this frame changed.
    save_if_asked();
}

} // namespace vorna
