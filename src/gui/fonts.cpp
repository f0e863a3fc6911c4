#include "gui/fonts.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <mutex>
#include <thread>

#include <imgui/imgui_internal.h>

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
    float body = 13.5f; // every family gets at least this size
    float ppp = 1.0f;
};

struct Baked {
    std::unique_ptr<ImFontAtlas> atlas;
    FontsByFamily fonts;
    std::vector<uint8_t> coverage;
    int width = 0, height = 0;
    float raster = 1.0f;
};

Bake bake_at(ImFontAtlas& atlas, FontsByFamily& fonts, const FontDefinitions& defs_in, const BakeInput& in,
             float raster, const std::atomic<bool>& cancel) {
    atlas.Clear();
    fonts.clear();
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
    for (const auto& [family, keys] : defs.families)
        for (float size : sizes_of(family))
            if (ImFont* f = build_family_font(atlas, defs, family, size * raster, text_glyph_ranges()))
                fonts[family][size] = f;
    // The packer picks a width from the glyph area; a large set gets the widest texture instead.
    atlas.TexDesiredWidth = 0;
    if (cancel)
        return Bake::Cancelled;
    if (!atlas.Build())
        return Bake::Failed;
    if (atlas.TexHeight > max_atlas_side) {
        if (cancel)
            return Bake::Cancelled;
        atlas.TexDesiredWidth = max_atlas_side;
        atlas.ClearTexData();
        if (!atlas.Build())
            return Bake::Failed;
    }
    for (const auto& [family, icon_key] : grafts)
        if (auto text = fonts.find(family), icons = fonts.find(icon_alone.at(icon_key));
            text != fonts.end() && icons != fonts.end())
            for (auto& [size, font] : text->second)
                if (!icons->second.empty())
                    graft_icons(*font, *nearest(icons->second, size)->second);
    for (const auto& [key, family] : icon_alone)
        if (family.starts_with('\x1f'))
            fonts.erase(family);
    return atlas.TexWidth <= max_atlas_side && atlas.TexHeight <= max_atlas_side ? Bake::Fits : Bake::TooLarge;
}

// The whole bake; no atlas when it was cancelled.
Baked bake_all(const BakeInput& in, const std::atomic<bool>& cancel) {
    Baked out;
    out.atlas = std::make_unique<ImFontAtlas>();
    // One atlas, one raster scale; when the glyphs would not fit the painter's largest texture, they
    // are rasterised a little smaller rather than dropped.
    float raster = in.ppp;
    Bake baked = bake_at(*out.atlas, out.fonts, in.defs, in, raster, cancel);
    while (baked == Bake::TooLarge && raster > 0.5f) {
        raster *= 0.8f;
        baked = bake_at(*out.atlas, out.fonts, in.defs, in, raster, cancel);
    }
    if (baked == Bake::Failed) // a font the builder cannot read: the toolkit's own font alone keeps text readable
        baked = bake_at(*out.atlas, out.fonts, default_font_definitions(), in, raster, cancel);
    if (baked == Bake::Cancelled)
        return {};
    for (ImFont* f : out.atlas->Fonts)
        f->Scale = 1.0f / raster;
    // Glyphs are white, so their coverage alone is the whole picture.
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    out.atlas->GetTexDataAsAlpha8(&pixels, &w, &h);
    out.coverage.assign(pixels, pixels + size_t(w) * size_t(h));
    // The painter gets the pixels; the atlas keeps only its glyph tables (the font files it copied
    // per size are dropped too: the next bake adds them again).
    out.atlas->ClearTexData();
    out.atlas->ClearInputData();
    out.width = w;
    out.height = h;
    out.raster = raster;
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
      on_new_size_(std::move(on_new_size)), wanted_(style_sizes(styles_)) {
    // FreeType's memory by default goes through Dear ImGui's allocator, which counts into the
    // current context: from the bake's thread it takes the C allocator instead. (The atlas's own
    // tables still count; contexts are destroyed only while no bake runs.)
    static std::once_flag plain;
    std::call_once(plain, [] {
        ImGuiFreeType::SetAllocatorFunctions([](size_t size, void*) { return std::malloc(size); },
                                             [](void* p, void*) { std::free(p); });
    });
}

FontCache::~FontCache() {
    cancel();
    if (uploaded_)
        textures_.free(texture_);
}

void FontCache::start(float ppp, bool waited) {
    job_ = std::make_unique<Job>();
    job_->input = BakeInput{defs_, wanted_, bake_size(style(TextStyle::Body).size), ppp};
    // Only a bake that nobody waits for asks for the frame that swaps it in.
    std::function<void()> notify = waited ? nullptr : on_new_size_;
    job_->thread = std::thread([job = job_.get(), notify = std::move(notify)] {
        job->result = bake_all(job->input, job->cancel);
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
    if (!baked.atlas)
        return false;
    swap_contents(atlas_, *baked.atlas); // the old glyphs go with baked.atlas
    fonts_ = std::move(baked.fonts);
    forget_answers();
    if (uploaded_)
        textures_.free(texture_); // the painter frees it after the last frame that drew with it
    texture_ = textures_.create_coverage("font atlas", static_cast<uint32_t>(baked.width),
                                         static_cast<uint32_t>(baked.height), std::move(baked.coverage));
    uploaded_ = true;
    atlas_.SetTexID(TextureManager::to_imgui(texture_));
    width_ = baked.width;
    height_ = baked.height;
    ppp_ = ppp;
    raster_ = baked.raster;
    ++generation_;
    return true;
}

void FontCache::cancel() {
    if (!job_)
        return;
    job_->cancel = true;
    job_->thread.join();
    job_.reset();
    dirty_ = true; // what it was baking still wants baking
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
