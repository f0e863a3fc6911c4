/*
 * Turns built-in PNG bytes into textures and paints the repeating strip with one of them. The
 * textures are kept in the context's memory, so the strip can ask for its tile on every frame and
 * pay for the decoding once.
 */
#include "ui/decorations.h"

#include <fmt/format.h>

#include "base/assets.h"
#include "base/perf.h"
#include "gui/ctx.h"
#include "gui/loaders.h"
#include "gui/textures.h"

namespace vorna::ui {

std::shared_ptr<const EmbeddedTexture> embedded_texture(gui::Ctx& ctx, std::string_view name,
                                                        std::span<const uint8_t> bytes, bool repeat) {
    // The key is made from the name alone, so later calls under that name get the first texture
    // whatever bytes or repeat they pass.
    const gui::Id key = gui::make_id(gui::make_id(0, "embedded-texture"), name);
    using Handle = std::shared_ptr<const EmbeddedTexture>;
    if (Handle* held = ctx.memory().get<Handle>(key))
        return *held;
    // A failed decode leaves the image empty, and that result is stored too, so it isn't tried
    // again on each frame.
    gui::Rgba8Image image;
    if (auto decoded = gui::decode_image(bytes))
        image = std::move(*decoded);
    painter::SamplingOptions sampling;
    sampling.magnification = painter::Filter::Linear;
    sampling.minification = painter::Filter::Linear;
    sampling.wrap = repeat ? painter::Wrap::Repeat : painter::Wrap::ClampToEdge;
    auto texture = std::make_shared<EmbeddedTexture>();
    // The size is read before the image is moved into the texture.
    texture->width = image.width;
    texture->height = image.height;
    texture->id = ctx.textures().create(std::string(name), std::move(image), sampling);
    Handle handle = texture;
    ctx.memory().insert(key, handle);
    return handle;
}

std::span<const uint8_t> decoration_bytes(std::string_view name) {
    return embedded_asset(fmt::format("decorations/{}.png", name));
}

ImRect strip_uv(ImRect rect, uint32_t width, uint32_t height, float scale, float v_offset) {
    const float tw = float(width) * scale, th = float(height) * scale;
    if (tw <= 0 || th <= 0)
        return ImRect(0, 0, 0, 0);
    // A 64 × 32 tile at scale 2 covers 128 × 64 points, so a rect at 128, 32 of 256 × 64 runs from
    // u 1 to 3 and v 0.5 to 1.5. Values beyond 1 need a texture that repeats.
    const float u0 = rect.Min.x / tw, v0 = rect.Min.y / th + v_offset;
    return ImRect(u0, v0, u0 + rect.GetWidth() / tw, v0 + rect.GetHeight() / th);
}

void hidden_theme_strip(gui::Ui& ui, ImRect rect, Color tint, float scale, float v_offset) {
    // Tested before the texture is asked for, so these modes don't decode it either.
    if (perf_mode() == Mode::UltraLow || software_drawing.load())
        return;
    auto tile = embedded_texture(ui.ctx(), hidden_strip, decoration_bytes(hidden_strip), true);
    if (tile->width == 0 || tile->height == 0)
        return;
    ui.painter().image(tile->id, rect, strip_uv(rect, tile->width, tile->height, scale, v_offset), tint, 0);
}

} // namespace vorna::ui
