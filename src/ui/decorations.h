#pragma once
// The hidden theme's two pictures built into the program (a runner's eight frames and a tile that
// repeats both ways), made into textures once per window, and the strip painted from the tile.
// Callers decide whether the hidden theme is on.
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "base/color.h"
#include "gui/ui.h"

namespace vorna::ui {

inline constexpr std::string_view hidden_runner = "hidden_runner";
inline constexpr std::string_view hidden_strip = "hidden_strip";

struct EmbeddedTexture {
    painter::TextureId id{};
    uint32_t width = 0, height = 0;
};

// The texture `name` of this window's context: decoded and uploaded on the first call (an undecodable
// picture gives an empty 0 × 0 one), the same shared texture afterwards.
std::shared_ptr<const EmbeddedTexture> embedded_texture(gui::Ctx& ctx, std::string_view name,
                                                        std::span<const uint8_t> bytes, bool repeat);
// The stored bytes of one of the two pictures.
std::span<const uint8_t> decoration_bytes(std::string_view name);

// The tile's texture coordinates for rect, anchored to the window so the pattern stays put on screen.
ImRect strip_uv(ImRect rect, uint32_t width, uint32_t height, float scale, float v_offset);

// Paints the strip into rect, tinted, `scale` points per texture pixel, shifted by v_offset texture
// heights. Nothing in the ultra-low mode or while drawing in software.
void hidden_theme_strip(gui::Ui& ui, ImRect rect, Color tint, float scale, float v_offset);

} // namespace vorna::ui
