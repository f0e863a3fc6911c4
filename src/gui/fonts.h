#pragma once
// The baked fonts of every window: one font atlas shared by all Dear ImGui contexts, holding each
// family merged in its fallback order at the sizes the program draws it at, rasterised for the
// screen's pixels per point and drawn at 1/ppp so that every size stays in points. The code points
// are chosen up front; the text styles' sizes are baked before the first frame, any other size the
// first time it is asked for (the nearest bake serves until then), each once, and everything again
// when the scale changes. A bake after the first runs on a thread of its own while the frames go on
// with what is baked; its atlas is swapped in between frames.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <imgui/imgui.h>

#include "gui/textures.h"
#include "gui/theme.h"

namespace vorna::gui {

class GlyphStore;

// The largest side of a texture the painter takes.
inline constexpr int max_atlas_side = 8192;

// Sizes above this many points scale the largest bake: an icon font baked at a very large size
// would fill the atlas.
inline constexpr float max_baked_size = 32.0f;

// Glyphs added because they were drawn (CJK, Arabic, emoji, and everything at the sizes baked after
// the first screen), over all families and sizes: at most this many. Past it, those not drawn for
// drawn_glyph_idle_s seconds are dropped at the next bake to make room; newer ones wait ("?") until
// there is room. About 4 MiB of coverage at two pixels per point.
inline constexpr size_t max_drawn_glyphs = 4096;
inline constexpr uint32_t drawn_glyph_idle_s = 60;

// Code points of the text fonts: Latin with its extensions, Greek, Cyrillic, and the punctuation,
// arrows and signs the program prints. Icons come from their own range.
const ImWchar* text_glyph_ranges();

class FontCache {
public:
    // on_new_size: a frame is wanted because a size not baked yet was asked for, or because a bake
    // on its thread finished (called from that thread then).
    FontCache(TextureManager& textures, std::function<void()> on_new_size = {});
    ~FontCache();
    FontCache(const FontCache&) = delete;
    FontCache& operator=(const FontCache&) = delete;

    // The atlas every context is created over.
    ImFontAtlas& atlas() { return atlas_; }

    // The font set and text styles to bake from; the next rebuild bakes them.
    void install(FontDefinitions fonts, std::map<TextStyle, FontId> text_styles);

    // Bakes every family at every size for this scale and hands the atlas to the painter as one
    // texture, unless nothing changed since the last bake. Only between frames: while a context is
    // inside a frame the atlas is locked and nothing happens. In the background (see below) it
    // swaps in a finished bake and starts the next one, which a later call swaps in; the first bake
    // and the one after install() are made at once. True when the fonts changed.
    bool rebuild(float pixels_per_point);

    // Whether bakes after the first run on their thread while frames go on (the window) or each
    // rebuild waits for its bake (headless runs, whose frames must not depend on timing).
    void bake_in_background(bool on) { background_ = on; }
    // A bake runs, or a size was asked for that no bake has yet.
    bool pending() const;
    // A bake is running on its thread, or finished there and waits to be swapped in.
    bool baking() const { return job_ != nullptr; }
    // The bake on its thread finished: the next rebuild swaps it in.
    bool baked() const;
    // Waits for the running bake and swaps it in; only between frames. True when the fonts changed.
    bool wait();
    // Drops a running bake (its sizes go into the next one), waiting only for the step it is in.
    void cancel();

    // The nearest baked size of the font id's family; null before the first bake or for a family
    // that has no font. A size not baked yet is baked at the next rebuild. Valid until the next
    // rebuild: keep the FontId, not the pointer.
    ImFont* font(const FontId& id) const;
    FontId style(TextStyle text_style) const;
    // The Body style's font: what Dear ImGui's widgets draw with.
    ImFont* default_font() const;

    // What note() found in a text.
    struct Noted {
        bool colour = false;  // it shows colour glyphs
        bool waiting = false; // a glyph it lacks is on its way from a bake
    };
    // The text (as it goes to the toolkit) is drawn or measured in that font: the glyphs its baked
    // size lacks are baked by a later bake, from the desktop's fonts when the family's own lack them,
    // and each glyph's last use is stamped. A glyph that no font has stays missing ("?").
    Noted note(const FontId& id, std::string_view text);
    // Colour glyphs keep their own colours: the vertices from vtx_from on that show one are made white
    // at the text's own alpha.
    void untint(ImDrawList& list, int vtx_from) const;
    // Glyphs held because they were drawn.
    size_t drawn_glyphs() const { return drawn_total_; }
    // Seconds for the last-use stamps (tests); a steady clock otherwise.
    void set_clock(std::function<uint32_t()> seconds) { clock_ = std::move(seconds); }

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
    // The glyph bitmaps kept for later bakes (they raster only the glyphs they add), and the glyphs
    // rastered so far, as of the last bake swapped in.
    size_t kept_glyph_bytes() const { return kept_bytes_; }
    uint64_t rastered_glyphs() const { return rastered_; }
    // Off: each bake rasters every glyph again (benchmarks compare the two). Only between bakes.
    void keep_glyphs(bool on);

private:
    struct Job;
    void start(float ppp, bool waited);
    bool finish();
    void forget_answers();
    ImFont* look_up(const FontId& id) const;
    bool full_size(std::string_view family, float size) const;
    void harvest();
    bool prune();

    // What font() last answered for a family and size, until the fonts or the sizes that count as
    // asked for change: a frame asks for the same few dozen fonts thousands of times. Fixed slots,
    // so sizes that change every frame (a growing picture's icon) cannot make it grow.
    struct Answer {
        std::string family;
        float size = 0;
        ImFont* font = nullptr;
        bool set = false;
    };
    mutable std::array<Answer, 256> answers_{};

    TextureManager& textures_;
    ImFontAtlas atlas_;
    FontDefinitions defs_;
    std::map<TextStyle, FontId> styles_;
    std::map<std::string, std::map<float, ImFont*>, std::less<>> fonts_; // family → size in points
    std::function<void()> on_new_size_;
    std::map<std::string, std::set<float>, std::less<>> wanted_;        // family → sizes to bake
    mutable std::map<std::string, std::set<float>, std::less<>> asked_; // not baked yet
    bool dirty_ = true;
    bool installed_ = true; // fonts installed since the last bake started: bake them at once
    bool background_ = false;
    std::unique_ptr<GlyphStore> glyphs_; // used by the bake's thread only
    std::unique_ptr<Job> job_;           // the bake on its thread
    size_t kept_bytes_ = 0;
    uint64_t rastered_ = 0;
    float started_ppp_ = 0; // the scale of the last bake started
    float ppp_ = 0;
    float raster_ = 0;
    uint64_t generation_ = 0;
    TextureId texture_{};
    bool uploaded_ = false;
    int width_ = 0, height_ = 0;

    // One family at one size: what was drawn in it beyond its base set.
    struct Slot {
        std::map<ImWchar, uint32_t> drawn; // code point → last use
        std::set<ImWchar> coming;          // drawn since the last bake started
        std::set<ImWchar> baking;          // drawn before the running bake started, for it to bring
        ImFont* font = nullptr;            // this exact size in the atlas, once baked
        std::vector<uint32_t> used;        // last use by glyph index of font
    };
    std::map<std::string, std::map<float, Slot>, std::less<>> slots_;
    size_t drawn_total_ = 0;
    bool refused_ = false; // a glyph found no room
    uint32_t now_ = 0;
    uint32_t last_prune_ = 0;
    std::function<uint32_t()> clock_;
    bool colour_ = false;              // the atlas holds colour glyphs
    std::vector<uint64_t> colour_uvs_; // sorted (U0, V0) bits of the colour glyphs
};

} // namespace vorna::gui
