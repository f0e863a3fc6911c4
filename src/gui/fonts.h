#pragma once
// The baked fonts of every window: one font atlas shared by all Dear ImGui contexts, holding each
// family merged in its fallback order at a fixed set of sizes, rasterised for the screen's pixels
// per point and drawn at 1/ppp so that every size stays in points. Nothing is baked on demand: the
// code points are chosen up front, and a new scale is baked only between frames.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <imgui/imgui.h>

#include "gui/textures.h"
#include "gui/theme.h"

namespace vorna::gui {

// The largest side of a texture the painter takes.
inline constexpr int max_atlas_side = 8192;

// Sizes in points baked for every family: those Dear ImGui's own widgets are drawn at (they need an
// exact bake) and those of the text styles. Painted text of other sizes scales the nearest one.
std::vector<float> baked_sizes(const UiStyle& style);

// Code points of the text fonts: Latin with its extensions, Greek, Cyrillic, and the punctuation,
// arrows and signs the program prints. Icons come from their own range.
const ImWchar* text_glyph_ranges();

class FontCache {
public:
    explicit FontCache(TextureManager& textures);
    ~FontCache();
    FontCache(const FontCache&) = delete;
    FontCache& operator=(const FontCache&) = delete;

    // The atlas every context is created over.
    ImFontAtlas& atlas() { return atlas_; }

    // The font set and text styles to bake from; the next rebuild bakes them.
    void install(FontDefinitions fonts, std::map<TextStyle, FontId> text_styles);

    // Bakes every family at every size for this scale and hands the atlas to the painter as one
    // texture, unless nothing changed since the last bake. Only between frames: while a context is
    // inside a frame the atlas is locked and nothing happens. True when it baked.
    bool rebuild(float pixels_per_point);

    // The nearest baked size of the font id's family; null before the first bake or for a family
    // that has no font. Valid until the next rebuild: keep the FontId, not the pointer.
    ImFont* font(const FontId& id) const;
    FontId style(TextStyle text_style) const;
    // The Body style's font: what Dear ImGui's widgets draw with.
    ImFont* default_font() const;

    // The scale asked for at the last bake, and the scale the glyphs were rasterised at (lower only
    // when the atlas would not fit the painter's texture limit at the asked one).
    float pixels_per_point() const { return ppp_; }
    float raster_scale() const { return raster_; }
    // Counts bakes; changes whenever font pointers do.
    uint64_t generation() const { return generation_; }
    std::vector<float> sizes(std::string_view family) const;
    TextureId texture() const { return texture_; }
    int atlas_width() const { return width_; }
    int atlas_height() const { return height_; }

private:
    enum class Bake { Fits, TooLarge, Failed };
    Bake bake(float raster);

    TextureManager& textures_;
    ImFontAtlas atlas_;
    FontDefinitions defs_;
    std::map<TextStyle, FontId> styles_;
    std::map<std::string, std::map<float, ImFont*>, std::less<>> fonts_; // family → size in points
    bool dirty_ = true;
    float ppp_ = 0;
    float raster_ = 0;
    uint64_t generation_ = 0;
    TextureId texture_{};
    bool uploaded_ = false;
    int width_ = 0, height_ = 0;
};

} // namespace vorna::gui
