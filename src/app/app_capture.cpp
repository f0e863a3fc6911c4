// VORNA_DEBUG_CAPTURE: window captures for tests and for looking at what the program drew.
#include <filesystem>
#include <optional>

#include "app/app.h"
#include "base/fileops.h"
#include "base/paths.h"
#include "gui/picture.h"
#include "gui/runner.h"
#include "painter/painter.h"

namespace vorna {

namespace {

// A PNG path. The fifth frame (frames are asked for until then) of the main window, or the first after
// the start-up intro, is captured into it.
struct DebugCapture {
    std::optional<std::filesystem::path> path = [] {
        auto v = env_var("VORNA_DEBUG_CAPTURE");
        return v && !v->empty() ? std::optional<std::filesystem::path>(*v) : std::nullopt;
    }();
    bool asked = false;
    bool written = false;
};
DebugCapture& debug_capture() {
    static DebugCapture c; // UI thread only
    return c;
}
constexpr painter::CaptureItem debug_capture_item = 0x766f726e61; // "vorna"

} // namespace

void App::debug_capture_frame(gui::Ctx& ctx) {
    DebugCapture& c = debug_capture();
    if (!c.path || c.written)
        return;
    if (!c.asked) {
        if (ctx.frame() >= 5 && !intro.has_value()) {
            c.asked = true;
            ctx.request_screenshot(debug_capture_item);
        }
        ctx.request_repaint(); // an idle window draws no frames of its own
    }
    for (const auto& shot : ctx.screenshots()) {
        if (shot.item != debug_capture_item || !shot.image)
            continue;
        c.written = true;
        Pixels pixels{shot.image->width, shot.image->height, 4, shot.image->rgba};
        if (auto png = encode_png(pixels))
            (void)write_file_atomic(
                *c.path, std::string_view(reinterpret_cast<const char*>(png->data()), png->size()));
    }
}

} // namespace vorna
