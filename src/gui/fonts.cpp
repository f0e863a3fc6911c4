#include "gui/fonts.h"

#include <algorithm>
#include <cmath>

#include <imgui/imgui_internal.h>
#include <iterator>

#include <imgui/imgui_freetype.h>

namespace vorna::gui {

const ImWchar* text_glyph_ranges() {
    static const ImWchar ranges[] = {
        0x0020, 0x024F, // Basic Latin, Latin-1, Latin Extended-A and B
        0x0370, 0x03FF, // Greek
        0x0400, 0x052F, // Cyrillic and its supplement
        0x1E00, 0x1EFF, // Latin Extended Additional
        0x2000, 0x206F, // General Punctuation ("…", "•", curly quotes)
        0x20A0, 0x20CF, // currency
        0x2190, 0x21FF, // arrows
        0x2212, 0x2212, // minus
        0x25A0, 0x25FF, // geometric shapes
        0x2600, 0x26FF, // symbols ("♪")
        0,
    };
    return ranges;
}

namespace {

// Sizes are baked in half points, from 1 to max_baked_size.
float bake_size(float size) {
    if (!(size > 0))
        return 1.0f;
    return std::clamp(std::round(size * 2) / 2, 1.0f, max_baked_size);
}

std::map<std::string, std::set<float>, std::less<>> style_sizes(const std::map<TextStyle, FontId>& styles) {
    std::map<std::string, std::set<float>, std::less<>> out;
    for (const auto& [text_style, id] : styles)
        out[id.family].insert(bake_size(id.size));
    return out;
}

} // namespace

FontCache::FontCache(TextureManager& textures, std::function<void()> on_new_size)
    : textures_(textures), defs_(default_font_definitions()), styles_(UiStyle{}.text_styles),
      on_new_size_(std::move(on_new_size)), wanted_(style_sizes(styles_)) {}

FontCache::~FontCache() {
    if (uploaded_)
        textures_.free(texture_);
}

void FontCache::install(FontDefinitions fonts, std::map<TextStyle, FontId> text_styles) {
    defs_ = std::move(fonts);
    styles_ = std::move(text_styles);
    wanted_ = style_sizes(styles_);
    asked_.clear();
    dirty_ = true;
}

namespace {

// Copies the glyphs of an icon font, baked on its own, into a text font of the same pixel size that
// lacks them, placed as merging would have placed them. The glyph images stay where they are in the
// atlas, so the icon range is rasterised once per size however many families draw from it.
void graft_icons(ImFont& text, const ImFont& icons) {
    const float r = text.FontSize / icons.FontSize; // 1 when the icons were baked at this size
    const float text_top = IM_ROUND(text.Ascent), icon_top = IM_ROUND(icons.Ascent);
    for (const ImFontGlyph& g : icons.Glyphs) {
        if (text.FindGlyphNoFallback(ImWchar(g.Codepoint)))
            continue; // an earlier font of the family has it
        text.AddGlyph(nullptr, ImWchar(g.Codepoint), g.X0 * r, (g.Y0 - icon_top) * r + text_top, g.X1 * r,
                      (g.Y1 - icon_top) * r + text_top, g.U0, g.V0, g.U1, g.V1, g.AdvanceX * r);
    }
    text.BuildLookupTable();
}

// The entry of a size map nearest to size.
template <class Map> auto nearest(const Map& sizes, float size) {
    auto above = sizes.lower_bound(size);
    if (above == sizes.end())
        return std::prev(above);
    if (above == sizes.begin())
        return above;
    auto below = std::prev(above);
    return size - below->first <= above->first - size ? below : above;
}

} // namespace

FontCache::Bake FontCache::bake(float raster) {
    atlas_.Clear();
    fonts_.clear();
    atlas_.FontBuilderIO = ImGuiFreeType::GetBuilderForFreeType();
    atlas_.Flags |= ImFontAtlasFlags_NoPowerOfTwoHeight;
    // Every family gets at least the Body size, so that it always has a font to draw with.
    const float body = bake_size(style(TextStyle::Body).size);
    auto sizes_of = [&](const std::string& family) {
        std::set<float> sizes;
        if (auto it = wanted_.find(family); it != wanted_.end())
            sizes = it->second;
        if (sizes.empty())
            sizes.insert(body);
        return sizes;
    };

    // Text families are baked without their icon fonts, which are grafted in after the build from
    // the nearest size of that icon font baked alone.
    FontDefinitions defs = defs_;
    struct Graft {
        std::string family, icon_key;
    };
    std::vector<Graft> grafts;
    std::map<std::string, std::string, std::less<>> icon_alone; // icon key → family of just that font
    for (const auto& [family, keys] : defs_.families)
        if (keys.size() == 1 && is_icon_font(keys[0]))
            icon_alone.emplace(keys[0], family);
    for (auto& [family, keys] : defs.families) {
        if (std::all_of(keys.begin(), keys.end(), [](const std::string& k) { return is_icon_font(k); }))
            continue;
        for (const auto& key : keys)
            if (is_icon_font(key) && defs.data.count(key)) {
                grafts.push_back({family, key});
                if (!icon_alone.count(key)) {
                    const std::string hidden = "\x1f" + key; // no family the program asks for
                    defs.families[hidden] = {key};
                    icon_alone.emplace(key, hidden);
                }
            }
        std::erase_if(keys, [](const std::string& k) { return is_icon_font(k); });
    }
    for (const auto& [family, keys] : defs.families)
        for (float size : sizes_of(family))
            if (ImFont* f = build_family_font(atlas_, defs, family, size * raster, text_glyph_ranges()))
                fonts_[family][size] = f;
    // The packer picks a width from the glyph area; a large set gets the widest texture instead.
    atlas_.TexDesiredWidth = 0;
    if (!atlas_.Build())
        return Bake::Failed;
    if (atlas_.TexHeight > max_atlas_side) {
        atlas_.TexDesiredWidth = max_atlas_side;
        atlas_.ClearTexData();
        if (!atlas_.Build())
            return Bake::Failed;
    }
    for (const auto& [family, icon_key] : grafts)
        if (auto text = fonts_.find(family), icons = fonts_.find(icon_alone.at(icon_key));
            text != fonts_.end() && icons != fonts_.end())
            for (auto& [size, font] : text->second)
                if (!icons->second.empty())
                    graft_icons(*font, *nearest(icons->second, size)->second);
    for (const auto& [key, family] : icon_alone)
        if (family.starts_with('\x1f'))
            fonts_.erase(family);
    return atlas_.TexWidth <= max_atlas_side && atlas_.TexHeight <= max_atlas_side ? Bake::Fits
                                                                                   : Bake::TooLarge;
}

bool FontCache::rebuild(float pixels_per_point) {
    if (atlas_.Locked)
        return false; // a context is inside its frame
    const float ppp = pixels_per_point > 0 && std::isfinite(pixels_per_point) ? pixels_per_point : 1.0f;
    for (auto& [family, sizes] : asked_)
        if (!sizes.empty()) {
            wanted_[family].merge(sizes);
            dirty_ = true;
        }
    asked_.clear();
    if (!dirty_ && ppp == ppp_)
        return false;
    // One atlas, one raster scale; when the glyphs would not fit the painter's largest texture, they
    // are rasterised a little smaller rather than dropped.
    float raster = ppp;
    Bake baked = bake(raster);
    while (baked == Bake::TooLarge && raster > 0.5f) {
        raster *= 0.8f;
        baked = bake(raster);
    }
    if (baked == Bake::Failed) {
        // A font the builder cannot read: the toolkit's own font alone keeps text readable.
        FontDefinitions fallback = default_font_definitions();
        std::swap(defs_, fallback);
        baked = bake(raster);
        std::swap(defs_, fallback);
    }
    for (ImFont* f : atlas_.Fonts)
        f->Scale = 1.0f / raster;

    // Glyphs are white, so their coverage alone is the whole picture.
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    atlas_.GetTexDataAsAlpha8(&pixels, &w, &h);
    std::vector<uint8_t> coverage(pixels, pixels + size_t(w) * size_t(h));
    if (uploaded_)
        textures_.free(texture_); // the painter frees it after the last frame that drew with it
    texture_ = textures_.create_coverage("font atlas", static_cast<uint32_t>(w), static_cast<uint32_t>(h),
                                         std::move(coverage));
    uploaded_ = true;
    atlas_.SetTexID(TextureManager::to_imgui(texture_));
    // The painter holds the pixels now; the atlas keeps only its glyph tables (the font files it
    // copied per size are dropped too: the next bake adds them again).
    atlas_.ClearTexData();
    atlas_.ClearInputData();
    width_ = w;
    height_ = h;
    ppp_ = ppp;
    raster_ = raster;
    dirty_ = false;
    ++generation_;
    return true;
}

ImFont* FontCache::font(const FontId& id) const {
    auto it = fonts_.find(id.family);
    const float size = bake_size(id.size);
    const bool baked = it != fonts_.end() && it->second.count(size);
    if (!baked && generation_ > 0 && defs_.families.count(id.family)) {
        auto [where, added] = asked_[id.family].insert(size);
        if (added && on_new_size_)
            on_new_size_();
    }
    if (it == fonts_.end() || it->second.empty())
        return nullptr;
    return nearest(it->second, id.size)->second;
}

FontId FontCache::style(TextStyle text_style) const {
    if (auto it = styles_.find(text_style); it != styles_.end())
        return it->second;
    return FontId{std::string(family_proportional), 13.0f};
}

ImFont* FontCache::default_font() const {
    return font(style(TextStyle::Body));
}

std::vector<float> FontCache::sizes(std::string_view family) const {
    std::vector<float> out;
    if (auto it = fonts_.find(family); it != fonts_.end())
        for (const auto& [size, font] : it->second)
            out.push_back(size);
    return out;
}

} // namespace vorna::gui
