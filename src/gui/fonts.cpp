#include "gui/fonts.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <malloc.h>
#include <mutex>
#include <thread>

#include <imgui/imgui_internal.h>

#include <imgui/imgui_freetype.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "base/release.h"
#include "base/unicode.h"
#include "gui/font_fallback.h"
#include "gui/fonts_glyphs.h"
#include "gui/textures.h"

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

// What a size baked after the first screen holds besides the glyphs drawn in it.
const ImWchar* minimal_glyph_ranges() {
    static const ImWchar ranges[] = {0x0020, 0x00FF, 0x2026, 0x2026, 0};
    return ranges;
}

bool in_ranges(const ImWchar* r, uint32_t c) {
    for (; r[0]; r += 2)
        if (c >= r[0] && c <= r[1])
            return true;
    return false;
}

// base followed by one range per extra code point, 0-terminated.
std::vector<ImWchar> with_code_points(const ImWchar* base, const std::vector<ImWchar>& extra) {
    std::vector<ImWchar> out;
    for (; base[0]; base += 2)
        out.insert(out.end(), {base[0], base[1]});
    for (ImWchar c : extra)
        if (c != 0)
            out.insert(out.end(), {c, c});
    out.push_back(0);
    return out;
}

int family_weight(std::string_view family) {
    if (family == family_bold)
        return 700;
    if (family == family_semibold)
        return 600;
    if (family == family_medium)
        return 500;
    return 400;
}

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

void FontCache::install(FontDefinitions fonts, std::map<TextStyle, FontId> text_styles) {
    defs_ = std::move(fonts);
    styles_ = std::move(text_styles);
    wanted_ = style_sizes(styles_);
    asked_.clear();
    dirty_ = true;
    installed_ = true;
    forget_answers();
}

void FontCache::forget_answers() {
    for (Answer& a : answers_)
        a.set = false;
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

namespace {

using SizesByFamily = std::map<std::string, std::set<float>, std::less<>>;
using FontsByFamily = std::map<std::string, std::map<float, ImFont*>, std::less<>>;

enum class Bake { Fits, TooLarge, Failed, Cancelled };

// What a bake is made from: copies, so that it can run on its own thread.
struct BakeInput {
    FontDefinitions defs;
    SizesByFamily wanted;
    SizesByFamily full; // sizes with the whole base set; the others hold what was drawn
    std::map<std::string, std::map<float, std::vector<ImWchar>>, std::less<>> drawn;
    float body = 13.5f; // every family gets at least this size
    float ppp = 1.0f;
    GlyphStore* store = nullptr; // the glyphs of earlier bakes; only the bake's thread uses it
};

struct Baked {
    std::unique_ptr<ImFontAtlas> atlas;
    FontsByFamily fonts;
    std::vector<uint8_t> coverage; // or, with colour glyphs, premultiplied RGBA
    bool colour = false;
    std::vector<uint64_t> colour_uvs;
    int width = 0, height = 0;
    float raster = 1.0f;
    size_t kept_bytes = 0;
    uint64_t rastered = 0;
};

uint64_t uv_key(float u, float v) {
    return uint64_t{std::bit_cast<uint32_t>(u)} << 32 | std::bit_cast<uint32_t>(v);
}

// A glyph the builder cannot make: a colour (bitmap) font's, or one beyond the first plane, which
// the atlas holds under its stand-in. Rendered here, packed as a custom rectangle.
struct Custom {
    ImFont* font = nullptr;
    ImWchar code = 0;
    int rect = -1;
    int w = 0, h = 0;
    bool colour = false;
    std::vector<uint8_t> pixels; // premultiplied RGBA when colour, else coverage
};

// Renders one glyph at a line height of px pixels; a bitmap font's nearest strike is scaled to it.
std::optional<Custom> render_custom(FT_Face face, char32_t real, float px, float& left, float& top,
                                    float& advance) {
    if (!face)
        return std::nullopt;
    float scale = 1.0f;
    if (FT_IS_SCALABLE(face)) {
        FT_Size_RequestRec req{FT_SIZE_REQUEST_TYPE_REAL_DIM, 0, FT_Long(px * 64), 0, 0};
        if (FT_Request_Size(face, &req) != 0)
            return std::nullopt;
    } else if (face->num_fixed_sizes > 0) {
        int best = 0;
        for (int i = 1; i < face->num_fixed_sizes; ++i) {
            const float have = float(face->available_sizes[best].y_ppem) / 64,
                        that = float(face->available_sizes[i].y_ppem) / 64;
            if ((have < px && that > have) || (that >= px && that < have))
                best = i;
        }
        if (FT_Select_Size(face, best) != 0)
            return std::nullopt;
        const float line = float(face->size->metrics.ascender - face->size->metrics.descender) / 64;
        scale = line > 0 ? px / line : 1.0f;
    } else {
        return std::nullopt;
    }
    const FT_UInt index = FT_Get_Char_Index(face, FT_ULong(real));
    if (index == 0 || FT_Load_Glyph(face, index, FT_LOAD_COLOR) != 0)
        return std::nullopt;
    FT_GlyphSlot slot = face->glyph;
    if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0)
        return std::nullopt;
    const FT_Bitmap& b = slot->bitmap;
    Custom out;
    out.colour = b.pixel_mode == FT_PIXEL_MODE_BGRA;
    const int sw = int(b.width), sh = int(b.rows);
    advance = float(slot->advance.x) / 64 * scale;
    left = float(slot->bitmap_left) * scale;
    top = float(slot->bitmap_top) * scale;
    if (sw <= 0 || sh <= 0)
        return out; // a blank glyph: only its advance
    auto texel = [&](int x, int y, float rgba[4]) {
        const unsigned char* row = b.buffer + ptrdiff_t(y) * b.pitch;
        if (b.pixel_mode == FT_PIXEL_MODE_BGRA) {
            rgba[0] = row[x * 4 + 2], rgba[1] = row[x * 4 + 1], rgba[2] = row[x * 4],
            rgba[3] = row[x * 4 + 3];
        } else {
            float a = b.pixel_mode == FT_PIXEL_MODE_MONO   ? ((row[x / 8] >> (7 - x % 8)) & 1) * 255.0f
                      : b.pixel_mode == FT_PIXEL_MODE_GRAY ? float(row[x])
                                                           : 0.0f;
            rgba[0] = rgba[1] = rgba[2] = rgba[3] = a;
        }
    };
    // A box filter over premultiplied texels: the colour strikes are several times the line.
    out.w = std::max(1, int(std::lround(sw * scale)));
    out.h = std::max(1, int(std::lround(sh * scale)));
    const int channels = out.colour ? 4 : 1;
    out.pixels.assign(size_t(out.w) * size_t(out.h) * size_t(channels), 0);
    for (int y = 0; y < out.h; ++y)
        for (int x = 0; x < out.w; ++x) {
            const int x0 = x * sw / out.w, x1 = std::max(x0 + 1, (x + 1) * sw / out.w);
            const int y0 = y * sh / out.h, y1 = std::max(y0 + 1, (y + 1) * sh / out.h);
            float sum[4] = {0, 0, 0, 0}, t[4];
            for (int yy = y0; yy < y1; ++yy)
                for (int xx = x0; xx < x1; ++xx) {
                    texel(xx, yy, t);
                    for (int k = 0; k < 4; ++k)
                        sum[k] += t[k];
                }
            const float n = float((x1 - x0) * (y1 - y0));
            uint8_t* p = &out.pixels[(size_t(y) * size_t(out.w) + size_t(x)) * size_t(channels)];
            if (out.colour)
                for (int k = 0; k < 4; ++k)
                    p[k] = uint8_t(std::lround(sum[k] / n));
            else
                p[0] = uint8_t(std::lround(sum[3] / n));
        }
    return out;
}

// One text family at one size: its own fonts over the base set and what was drawn, then, for the drawn
// characters none of them has, the fonts the desktop names for them.
using Sources = std::vector<std::pair<GlyphSource, std::vector<ImWchar>>>;

// The sources of a family's own fonts, each over ranges (the built-in font over its own set).
Sources family_sources(const FontDefinitions& defs, const std::vector<std::string>& keys,
                       const std::vector<ImWchar>& text, const std::vector<ImWchar>& icons) {
    Sources out;
    for (const auto& key : keys) {
        auto data = defs.data.find(key);
        if (data == defs.data.end())
            continue;
        if (key == builtin_font_key)
            out.push_back({GlyphSource{}, {}});
        else if (!data->second.empty())
            out.push_back({GlyphSource{data->second, 0}, is_icon_font(key) ? icons : text});
    }
    return out;
}

std::vector<ImWchar> range_list(const ImWchar* r) {
    std::vector<ImWchar> out;
    for (; r[0]; r += 2)
        out.insert(out.end(), {r[0], r[1]});
    out.push_back(0);
    return out;
}

// One text family at one size: its own fonts over the base set and what was drawn, then, for the drawn
// characters none of them has, the fonts the desktop names for them.
ImFont* build_text_font(ImFontAtlas& atlas, GlyphStore& store, const FontDefinitions& defs,
                        const std::string& family, float size, float raster, const BakeInput& in,
                        std::vector<Custom>& customs) {
    auto keys = defs.families.find(family);
    if (keys == defs.families.end())
        return nullptr;
    std::vector<ImWchar> drawn;
    if (auto f = in.drawn.find(family); f != in.drawn.end())
        if (auto d = f->second.find(size); d != f->second.end())
            drawn = d->second;
    bool full = false;
    if (auto f = in.full.find(family); f != in.full.end())
        full = f->second.count(size) > 0;
    std::vector<ImWchar> own; // drawn, minus the stand-ins no font file knows by that code point
    for (ImWchar c : drawn)
        if (c < standin_first || c > standin_last)
            own.push_back(c);
    const float pixels = size * raster;
    Sources sources = family_sources(
        defs, keys->second, with_code_points(full ? text_glyph_ranges() : minimal_glyph_ranges(), own),
        with_code_points(full ? text_glyph_ranges() : minimal_glyph_ranges(), own));
    if (sources.empty())
        return nullptr;
    const int weight = family_weight(family);
    std::map<std::pair<std::string, int>, std::vector<ImWchar>> plain;
    struct Later {
        ImWchar code;
        FallbackFace face;
        char32_t real;
    };
    std::vector<Later> coloured;
    for (ImWchar c : drawn) {
        const char32_t real = standin_source(c);
        const bool standin = real != c;
        if (!standin && std::any_of(keys->second.begin(), keys->second.end(), [&](const std::string& key) {
                auto data = defs.data.find(key);
                return data != defs.data.end() && font_has_glyph(data->second, c);
            }))
            continue;
        auto face = fallback_face(real, weight);
        if (!face)
            continue; // no font has it: "?"
        if (!face->color && !standin)
            plain[{face->path, face->index}].push_back(c);
        else
            coloured.push_back({c, *face, real});
    }
    std::vector<std::shared_ptr<const MappedFile>> files;
    for (auto& [face, chars] : plain) {
        auto file = store.file(face.first);
        if (!file)
            continue;
        sources.push_back(
            {GlyphSource{file->bytes(), face.second}, with_code_points(minimal_glyph_ranges() + 4, chars)});
    }
    ImFont* font = store.add_font(atlas, pixels, sources);
    if (!font)
        return nullptr;
    for (const Later& l : coloured) {
        float left = 0, top = 0, advance = 0;
        if (auto custom =
                render_custom(store.face(l.face.path, l.face.index), l.real, pixels, left, top, advance)) {
            custom->font = font;
            custom->code = l.code;
            custom->rect = atlas.AddCustomRectFontGlyph(font, l.code, std::max(1, custom->w),
                                                        std::max(1, custom->h), advance, ImVec2(left, -top));
            customs.push_back(std::move(*custom));
        }
    }
    return font;
}

// An icon family at one size: the whole icon range at the first screen's sizes, else the icons drawn.
ImFont* build_icon_font(ImFontAtlas& atlas, GlyphStore& store, const FontDefinitions& defs,
                        const std::string& family, float size, float raster, const BakeInput& in) {
    auto keys = defs.families.find(family);
    if (keys == defs.families.end())
        return nullptr;
    bool full = false;
    if (auto f = in.full.find(family); f != in.full.end())
        full = f->second.count(size) > 0;
    std::vector<ImWchar> icons;
    if (full) {
        static const ImWchar icon_ranges[] = {icon_first, icon_last, 0};
        icons = range_list(icon_ranges);
    } else {
        std::vector<ImWchar> drawn = {0xE3D0}; // one glyph at least: a font needs a fallback glyph
        if (auto f = in.drawn.find(family); f != in.drawn.end())
            if (auto d = f->second.find(size); d != f->second.end())
                drawn.insert(drawn.end(), d->second.begin(), d->second.end());
        static const ImWchar none[] = {0};
        icons = with_code_points(none, drawn);
    }
    return store.add_font(
        atlas, size * raster,
        family_sources(defs, keys->second, full ? range_list(text_glyph_ranges()) : icons, icons));
}

// Puts the rendered glyphs into the built atlas and onto their fonts' baselines. True when one has colours.
bool place_customs(ImFontAtlas& atlas, std::vector<Custom>& customs) {
    bool colour = false;
    for (const Custom& c : customs)
        colour = colour || c.colour;
    unsigned char* alpha = nullptr;
    int w = 0, h = 0;
    atlas.GetTexDataAsAlpha8(&alpha, &w, &h);
    for (const Custom& c : customs) {
        const ImFontAtlasCustomRect* r = atlas.GetCustomRectByIndex(c.rect);
        if (!r || c.colour || c.pixels.empty())
            continue;
        for (int y = 0; y < c.h; ++y)
            std::copy_n(&c.pixels[size_t(y) * size_t(c.w)], c.w, alpha + size_t(r->Y + y) * size_t(w) + r->X);
    }
    if (colour) {
        unsigned char* rgba = nullptr;
        atlas.GetTexDataAsRGBA32(&rgba, &w, &h);
        for (const Custom& c : customs) {
            const ImFontAtlasCustomRect* r = atlas.GetCustomRectByIndex(c.rect);
            if (!r || !c.colour || c.pixels.empty())
                continue;
            for (int y = 0; y < c.h; ++y)
                for (int x = 0; x < c.w; ++x) {
                    const uint8_t* p = &c.pixels[(size_t(y) * size_t(c.w) + size_t(x)) * 4];
                    uint8_t* q = rgba + (size_t(r->Y + y) * size_t(w) + size_t(r->X + x)) * 4;
                    // The atlas is straight alpha until it is handed over.
                    for (int k = 0; k < 3; ++k)
                        q[k] = p[3] ? uint8_t(std::min(255, (p[k] * 255 + p[3] / 2) / p[3])) : 0;
                    q[3] = p[3];
                }
        }
    }
    for (const Custom& c : customs)
        if (auto* g = const_cast<ImFontGlyph*>(c.font->FindGlyphNoFallback(c.code))) {
            const float baseline = IM_ROUND(c.font->Ascent);
            g->Y0 += baseline;
            g->Y1 += baseline;
            g->Colored = c.colour ? 1 : 0;
        }
    return colour;
}

Bake bake_at(ImFontAtlas& atlas, FontsByFamily& fonts, const FontDefinitions& defs_in, const BakeInput& in,
             float raster, const std::atomic<bool>& cancel, bool& colour) {
    atlas.Clear();
    fonts.clear();
    colour = false;
    atlas.FontBuilderIO = ImGuiFreeType::GetBuilderForFreeType();
    atlas.Flags |= ImFontAtlasFlags_NoPowerOfTwoHeight;
    auto sizes_of = [&](const std::string& family) {
        std::set<float> sizes;
        if (auto it = in.wanted.find(family); it != in.wanted.end())
            sizes = it->second;
        if (sizes.empty())
            sizes.insert(in.body);
        return sizes;
    };

    // Text families are baked without their icon fonts, which are grafted in after the build from
    // the nearest size of that icon font baked alone.
    FontDefinitions defs = defs_in;
    struct Graft {
        std::string family, icon_key;
    };
    std::vector<Graft> grafts;
    std::map<std::string, std::string, std::less<>> icon_alone; // icon key → family of just that font
    for (const auto& [family, keys] : defs_in.families)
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
    GlyphStore& store = *in.store;
    store.begin(atlas);
    std::vector<Custom> customs;
    for (const auto& [family, keys] : defs.families) {
        const bool icons = !keys.empty() && std::all_of(keys.begin(), keys.end(),
                                                        [](const std::string& k) { return is_icon_font(k); });
        for (float size : sizes_of(family)) {
            ImFont* f = icons ? build_icon_font(atlas, store, defs, family, size, raster, in)
                              : build_text_font(atlas, store, defs, family, size, raster, in, customs);
            if (f)
                fonts[family][size] = f;
        }
    }
    // The packer picks a width from the glyph area; a large set gets the widest texture instead.
    atlas.TexDesiredWidth = 0;
    if (cancel)
        return Bake::Cancelled;
    switch (store.build(atlas, max_atlas_side, cancel)) {
    case GlyphStore::Built::Fits:
        break;
    case GlyphStore::Built::TooLarge:
        return Bake::TooLarge;
    case GlyphStore::Built::Failed:
        return Bake::Failed;
    case GlyphStore::Built::Cancelled:
        return Bake::Cancelled;
    }
    colour = place_customs(atlas, customs);
    for (const auto& [family, icon_key] : grafts)
        if (auto text = fonts.find(family), icons = fonts.find(icon_alone.at(icon_key));
            text != fonts.end() && icons != fonts.end())
            for (auto& [size, font] : text->second) {
                // Nearest size first; sizes that hold only the icons drawn leave gaps the others fill.
                std::vector<std::pair<float, ImFont*>> by_distance(icons->second.begin(),
                                                                   icons->second.end());
                const float wanted = size; // clang 14 cannot capture a structured binding
                std::stable_sort(by_distance.begin(), by_distance.end(),
                                 [wanted](const auto& a, const auto& b) {
                                     return std::abs(a.first - wanted) < std::abs(b.first - wanted);
                                 });
                for (const auto& [icon_size, icon_font] : by_distance)
                    graft_icons(*font, *icon_font);
            }
    for (const auto& [key, family] : icon_alone)
        if (family.starts_with('\x1f'))
            fonts.erase(family);
    return atlas.TexWidth <= max_atlas_side && atlas.TexHeight <= max_atlas_side ? Bake::Fits
                                                                                 : Bake::TooLarge;
}

// The whole bake; no atlas when it was cancelled.
Baked bake_all(const BakeInput& in, const std::atomic<bool>& cancel) {
    Baked out;
    out.atlas = std::make_unique<ImFontAtlas>();
    // One atlas, one raster scale; when the glyphs would not fit the painter's largest texture, they
    // are rasterised a little smaller rather than dropped.
    float raster = in.ppp;
    Bake baked = bake_at(*out.atlas, out.fonts, in.defs, in, raster, cancel, out.colour);
    while (baked == Bake::TooLarge && raster > 0.5f) {
        raster *= 0.8f;
        baked = bake_at(*out.atlas, out.fonts, in.defs, in, raster, cancel, out.colour);
    }
    if (baked ==
        Bake::Failed) // a font the builder cannot read: the toolkit's own font alone keeps text readable
        baked = bake_at(*out.atlas, out.fonts, default_font_definitions(), in, raster, cancel, out.colour);
    if (baked == Bake::Cancelled)
        return {};
    for (ImFont* f : out.atlas->Fonts)
        f->Scale = 1.0f / raster;
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    if (out.colour) {
        out.atlas->GetTexDataAsRGBA32(&pixels, &w, &h);
        out.coverage.assign(pixels, pixels + size_t(w) * size_t(h) * 4);
        premultiply(out.coverage);
        for (ImFont* f : out.atlas->Fonts)
            for (const ImFontGlyph& g : f->Glyphs)
                if (g.Colored)
                    out.colour_uvs.push_back(uv_key(g.U0, g.V0));
        std::sort(out.colour_uvs.begin(), out.colour_uvs.end());
    } else {
        // Glyphs are white, so their coverage alone is the whole picture.
        out.atlas->GetTexDataAsAlpha8(&pixels, &w, &h);
        out.coverage.assign(pixels, pixels + size_t(w) * size_t(h));
    }
    // The painter gets the pixels; the atlas keeps only its glyph tables (the font files it copied
    // per size are dropped too: the next bake adds them again).
    out.atlas->ClearTexData();
    out.atlas->ClearInputData();
    out.width = w;
    out.height = h;
    out.raster = raster;
    out.kept_bytes = in.store->kept_bytes();
    out.rastered = in.store->rastered();
    return out;
}

// Moves one atlas's contents into another: every context keeps the atlas it was made with, so the
// contents travel, and the fonts are told which atlas holds them now.
void swap_contents(ImFontAtlas& a, ImFontAtlas& b) {
    static_assert(IMGUI_VERSION_NUM == 18600, "the fields below are Dear ImGui 1.86's");
    using std::swap;
    swap(a.Flags, b.Flags);
    swap(a.TexID, b.TexID);
    swap(a.TexDesiredWidth, b.TexDesiredWidth);
    swap(a.TexGlyphPadding, b.TexGlyphPadding);
    swap(a.TexReady, b.TexReady);
    swap(a.TexPixelsUseColors, b.TexPixelsUseColors);
    swap(a.TexPixelsAlpha8, b.TexPixelsAlpha8);
    swap(a.TexPixelsRGBA32, b.TexPixelsRGBA32);
    swap(a.TexWidth, b.TexWidth);
    swap(a.TexHeight, b.TexHeight);
    swap(a.TexUvScale, b.TexUvScale);
    swap(a.TexUvWhitePixel, b.TexUvWhitePixel);
    a.Fonts.swap(b.Fonts);
    a.CustomRects.swap(b.CustomRects);
    a.ConfigData.swap(b.ConfigData);
    std::swap_ranges(std::begin(a.TexUvLines), std::end(a.TexUvLines), std::begin(b.TexUvLines));
    swap(a.FontBuilderIO, b.FontBuilderIO);
    swap(a.FontBuilderFlags, b.FontBuilderFlags);
    swap(a.PackIdMouseCursors, b.PackIdMouseCursors);
    swap(a.PackIdLines, b.PackIdLines);
    for (ImFontAtlas* atlas : {&a, &b}) {
        for (ImFont* f : atlas->Fonts)
            f->ContainerAtlas = atlas;
        for (ImFontConfig& c : atlas->ConfigData)
            if (c.DstFont)
                c.DstFont->ContainerAtlas = atlas;
    }
}

} // namespace

struct FontCache::Job {
    BakeInput input;
    std::atomic<bool> cancel{false};
    std::atomic<bool> done{false};
    Baked result;
    std::thread thread;
};

FontCache::FontCache(TextureManager& textures, std::function<void()> on_new_size)
    : textures_(textures), defs_(default_font_definitions()), styles_(UiStyle{}.text_styles),
      on_new_size_(std::move(on_new_size)), wanted_(style_sizes(styles_)),
      glyphs_(std::make_unique<GlyphStore>()) {
    // FreeType's memory by default goes through Dear ImGui's allocator, which counts into the
    // current context: from the bake's thread it takes the C allocator instead. (The atlas's own
    // tables still count; contexts are destroyed only while no bake runs.)
    static std::once_flag plain;
    std::call_once(plain, [] {
        ImGuiFreeType::SetAllocatorFunctions([](size_t size, void*) { return std::malloc(size); },
                                             [](void* p, void*) { std::free(p); });
    });
}

void FontCache::keep_glyphs(bool on) {
    cancel();
    glyphs_->keep_glyphs(on);
}

FontCache::~FontCache() {
    cancel();
    if (uploaded_)
        textures_.free(texture_);
}

void FontCache::start(float ppp, bool waited) {
    job_ = std::make_unique<Job>();
    const float body = bake_size(style(TextStyle::Body).size);
    job_->input = BakeInput{defs_, wanted_, {}, {}, body, ppp, glyphs_.get()};
    // The sizes of the first screen get the whole base set; they are baked once. Every later size
    // holds only what is drawn in it.
    for (const auto& [family, keys] : defs_.families)
        for (const auto& [f, sizes] : style_sizes(styles_))
            if (f == family)
                job_->input.full[family] = sizes;
    for (const auto& [family, keys] : defs_.families)
        if (!job_->input.full.count(family))
            job_->input.full[family] = {body};
    harvest();
    if (refused_ || drawn_total_ > max_drawn_glyphs)
        prune();
    for (auto& [family, sizes] : slots_)
        for (auto& [size, slot] : sizes) {
            slot.baking.merge(slot.coming);
            slot.coming.clear();
            if (!slot.drawn.empty()) {
                auto& out = job_->input.drawn[family][size];
                for (const auto& [c, last] : slot.drawn)
                    out.push_back(c);
            }
        }
    // Only a bake that nobody waits for asks for the frame that swaps it in.
    std::function<void()> notify = waited ? nullptr : on_new_size_;
    job_->thread = std::thread([job = job_.get(), notify = std::move(notify)] {
        job->result = bake_all(job->input, job->cancel);
        // What the bake freed (scratch atlases, FreeType's faces) goes back to the system now,
        // off the UI thread, instead of staying in this thread's heap.
        malloc_trim(0);
        job->done = true;
        if (notify)
            notify();
    });
    started_ppp_ = ppp;
    dirty_ = false;
    installed_ = false;
}

bool FontCache::finish() {
    job_->thread.join();
    Baked baked = std::move(job_->result);
    const float ppp = job_->input.ppp;
    job_.reset();
    if (!baked.atlas) {
        for (auto& [family, sizes] : slots_)
            for (auto& [size, slot] : sizes) {
                slot.coming.merge(slot.baking);
                slot.baking.clear();
            }
        return false;
    }
    harvest();                           // the stamps of the old glyphs
    swap_contents(atlas_, *baked.atlas); // the old glyphs go with baked.atlas
    fonts_ = std::move(baked.fonts);
    forget_answers();
    for (auto& [family, sizes] : slots_)
        for (auto& [size, slot] : sizes) {
            slot.font = nullptr;
            slot.used.clear();
            slot.baking.clear(); // baked, or no font has them
        }
    for (const auto& [family, sizes] : fonts_)
        for (const auto& [size, font] : sizes) {
            Slot& slot = slots_[family][size];
            slot.font = font;
            slot.used.assign(size_t(font->Glyphs.Size), 0);
        }
    colour_ = baked.colour;
    colour_uvs_ = std::move(baked.colour_uvs);
    if (uploaded_)
        textures_.free(texture_); // the painter frees it after the last frame that drew with it
    if (baked.colour)
        texture_ = textures_.create("font atlas", Rgba8Image{static_cast<uint32_t>(baked.width),
                                                             static_cast<uint32_t>(baked.height),
                                                             std::move(baked.coverage)});
    else
        texture_ = textures_.create_coverage("font atlas", static_cast<uint32_t>(baked.width),
                                             static_cast<uint32_t>(baked.height), std::move(baked.coverage));
    uploaded_ = true;
    atlas_.SetTexID(TextureManager::to_imgui(texture_));
    width_ = baked.width;
    height_ = baked.height;
    ppp_ = ppp;
    raster_ = baked.raster;
    kept_bytes_ = baked.kept_bytes;
    rastered_ = baked.rastered;
    ++generation_;
    // The old glyphs and their lookup tables (tens of megabytes) are freed, and their pages given
    // back, off the UI thread.
    release_later(std::shared_ptr<const void>(std::move(baked.atlas)));
    return true;
}

void FontCache::cancel() {
    if (!job_)
        return;
    job_->cancel = true;
    job_->thread.join();
    job_.reset();
    dirty_ = true; // what it was baking still wants baking
    for (auto& [family, sizes] : slots_)
        for (auto& [size, slot] : sizes) {
            slot.coming.merge(slot.baking);
            slot.baking.clear();
        }
}

bool FontCache::wait() {
    if (atlas_.Locked || !job_)
        return false;
    return finish();
}

bool FontCache::baked() const {
    return job_ && job_->done;
}

bool FontCache::pending() const {
    return job_ || dirty_ ||
           std::any_of(asked_.begin(), asked_.end(), [](const auto& entry) { return !entry.second.empty(); });
}

bool FontCache::rebuild(float pixels_per_point) {
    if (atlas_.Locked)
        return false; // a context is inside its frame
    const float ppp = pixels_per_point > 0 && std::isfinite(pixels_per_point) ? pixels_per_point : 1.0f;
    now_ = clock_ ? clock_()
                  : static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::seconds>(
                                              std::chrono::steady_clock::now().time_since_epoch())
                                              .count());
    // Glyphs waiting for room: a bake once some have gone unused long enough to make it.
    if (refused_ && now_ - last_prune_ >= 5 && !job_) {
        last_prune_ = now_;
        harvest();
        if (prune())
            dirty_ = true;
    }
    for (auto& [family, sizes] : asked_)
        if (!sizes.empty()) {
            wanted_[family].merge(sizes);
            dirty_ = true;
        }
    asked_.clear();
    bool changed = false;
    if (job_) {
        if (installed_)
            cancel(); // it bakes the fonts that were installed before
        else if (!background_ || job_->done)
            changed = finish();
        else
            return false; // the frames go on with what is baked
    }
    if (!dirty_ && ppp == started_ppp_)
        return changed;
    // Before the first frame, and for newly installed fonts (the old bake may lack a family), the
    // bake is made at once.
    const bool at_once = !background_ || generation_ == 0 || installed_;
    start(ppp, at_once);
    if (at_once)
        changed = finish() || changed;
    return changed;
}

ImFont* FontCache::font(const FontId& id) const {
    const size_t slot = (std::hash<std::string_view>{}(id.family) ^
                         size_t{std::bit_cast<uint32_t>(id.size)} * 0x9E3779B97F4A7C15ull) %
                        answers_.size();
    Answer& answer = answers_[slot];
    // The same answer as below: a size asked for once stays known until forget_answers.
    if (answer.set && answer.size == id.size && answer.family == id.family)
        return answer.font;
    ImFont* found = look_up(id);
    answer.family = id.family;
    answer.size = id.size;
    answer.font = found;
    answer.set = true;
    return found;
}

ImFont* FontCache::look_up(const FontId& id) const {
    auto it = fonts_.find(id.family);
    const float size = bake_size(id.size);
    auto has = [&](const auto& sizes) {
        auto family = sizes.find(id.family);
        return family != sizes.end() && family->second.count(size) > 0;
    };
    // Asked once: a size already wanted is baked or on its way.
    const bool known = has(fonts_) || has(wanted_) || has(asked_);
    if (!known && generation_ > 0 && defs_.families.count(id.family)) {
        auto [where, added] = asked_[id.family].insert(size);
        if (added && on_new_size_)
            on_new_size_();
    }
    if (it == fonts_.end() || it->second.empty())
        return nullptr;
    return nearest(it->second, id.size)->second;
}

bool FontCache::full_size(std::string_view family, float size) const {
    for (const auto& [text_style, id] : styles_)
        if (id.family == family && bake_size(id.size) == size)
            return true;
    if (size != bake_size(style(TextStyle::Body).size))
        return false;
    return std::none_of(styles_.begin(), styles_.end(),
                        [&](const auto& s) { return s.second.family == family; });
}

FontCache::Noted FontCache::note(const FontId& id, std::string_view text) {
    if (generation_ == 0 || text.empty())
        return {};
    const float size = bake_size(id.size);
    auto family = slots_.find(id.family);
    if (family == slots_.end()) {
        if (!defs_.families.count(id.family))
            return {};
        family = slots_.emplace(std::string(id.family), std::map<float, Slot>{}).first;
    }
    Slot& slot = family->second[size];
    const ImFont* f = slot.font;
    const bool icon_family = id.family == family_icon_regular || id.family == family_icon_fill;
    bool colour = false, added = false, waiting = false;
    int full = -1; // found out on the first character that needs it
    size_t pos = 0;
    while (pos < text.size()) {
        const char32_t c = next_char(text, pos);
        if (c < 0x100 || c > 0xFFFF || (!icon_family && c >= icon_first && c <= icon_last))
            continue; // in every base set (icons are grafted in)
        if (f && c < uint32_t(f->IndexLookup.Size)) {
            const ImWchar index = f->IndexLookup[int(c)];
            if (index != ImWchar(-1)) {
                if (index < slot.used.size())
                    slot.used[index] = now_;
                colour = colour || f->Glyphs[index].Colored;
                continue;
            }
        }
        if (full < 0)
            full = full_size(id.family, size) ? 1 : 0;
        if (in_ranges(full ? text_glyph_ranges() : minimal_glyph_ranges(), c))
            continue; // a base glyph no font has, or one the coming bake brings
        if (slot.drawn.count(ImWchar(c))) {
            // On its way, unless a bake since it was drawn found no font that has it.
            waiting = waiting || slot.coming.count(ImWchar(c)) || slot.baking.count(ImWchar(c));
            continue;
        }
        if (drawn_total_ >= max_drawn_glyphs) {
            refused_ = true;
            continue;
        }
        slot.drawn.emplace(ImWchar(c), now_);
        slot.coming.insert(ImWchar(c));
        ++drawn_total_;
        added = waiting = true;
    }
    if (added) {
        dirty_ = true;
        if (on_new_size_)
            on_new_size_();
    }
    return {colour, waiting};
}

void FontCache::untint(ImDrawList& list, int vtx_from) const {
    if (!colour_)
        return;
    // A glyph is four vertices, its top-left first.
    for (int i = vtx_from; i + 3 < list.VtxBuffer.Size; i += 4) {
        ImDrawVert* v = &list.VtxBuffer.Data[i];
        if (!std::binary_search(colour_uvs_.begin(), colour_uvs_.end(), uv_key(v->uv.x, v->uv.y)))
            continue;
        for (int k = 0; k < 4; ++k)
            v[k].col = (v[k].col & IM_COL32_A_MASK) | (IM_COL32_WHITE & ~IM_COL32_A_MASK);
    }
}

void FontCache::harvest() {
    for (auto& [family, sizes] : slots_)
        for (auto& [size, slot] : sizes) {
            if (!slot.font)
                continue;
            for (size_t i = 0; i < slot.used.size() && i < size_t(slot.font->Glyphs.Size); ++i)
                if (slot.used[i])
                    if (auto it = slot.drawn.find(ImWchar(slot.font->Glyphs[int(i)].Codepoint));
                        it != slot.drawn.end())
                        it->second = std::max(it->second, slot.used[i]);
        }
}

bool FontCache::prune() {
    refused_ = false;
    size_t dropped = 0;
    for (auto& [family, sizes] : slots_)
        for (auto& [size, slot] : sizes)
            dropped += std::erase_if(
                slot.drawn, [&](const auto& entry) { return now_ - entry.second >= drawn_glyph_idle_s; });
    drawn_total_ -= dropped;
    return dropped > 0;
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
