#pragma once
// The glyphs of the font atlas, kept between bakes so that a bake rasters only the glyphs it adds.
// Each font file at one pixel size is rastered by Dear ImGui's FreeType builder in an atlas of its
// own that holds just the glyphs not kept yet; the bake's atlas is then packed from the kept bitmaps,
// each glyph placed and sized as a build of the whole atlas would have made it. Used on the bake's
// thread only, one bake at a time.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include <imgui/imgui.h>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace vorna::gui {

class MappedFile;

// A font file one font of the atlas draws from.
struct GlyphSource {
    std::span<const uint8_t> data; // empty: the toolkit's built-in font
    int font_no = 0;               // the face inside a collection
};

class GlyphStore {
public:
    GlyphStore();
    ~GlyphStore();
    GlyphStore(const GlyphStore&) = delete;
    GlyphStore& operator=(const GlyphStore&) = delete;

    // Starts the plan of a bake into an emptied atlas.
    void begin(ImFontAtlas& atlas);
    // A font of the atlas at pixels over its sources in fallback order, each with the code points it
    // may give (Dear ImGui's 0-terminated range pairs): a code point comes from the first source whose
    // file has it, and the font's metrics are its first source's, as when the sources are merged.
    // The built-in font gives its whole default set, whatever ranges it is given.
    ImFont* add_font(ImFontAtlas& atlas, float pixels,
                     const std::vector<std::pair<GlyphSource, std::vector<ImWchar>>>& sources);

    enum class Built { Fits, TooLarge, Failed, Cancelled };
    // Rasters what no earlier bake kept, packs every glyph and the atlas's custom rectangles into one
    // texture no wider or higher than max_side when it can, fills it and finishes the fonts. Kept
    // glyphs this atlas does not hold are dropped. Failed when a font file cannot be read.
    Built build(ImFontAtlas& atlas, int max_side, const std::atomic<bool>& cancel);
    // Off: every build rasters all its glyphs again (benchmarks compare the two).
    void keep_glyphs(bool on) { keep_ = on; }

    // A desktop font file, mapped while bakes use it; a face of it opened once (for glyphs the
    // builder cannot make).
    std::shared_ptr<const MappedFile> file(const std::string& path);
    FT_Face face(const std::string& path, int index);

    // The bytes of the kept bitmaps, and the glyphs rastered since the store was made.
    size_t kept_bytes() const;
    uint64_t rastered() const { return rastered_; }

private:
    struct Kept {
        float x0 = 0, y0 = 0, x1 = 0, y1 = 0, advance = 0; // y from the source's own rounded ascent
        int w = 0, h = 0;
        std::vector<uint8_t> alpha;
    };
    // One source at one pixel size.
    struct Face {
        bool measured = false;
        float ascent = 0, descent = 0;
        std::map<ImWchar, std::optional<Kept>> glyphs; // none: the builder made no glyph for it
        bool used = false;
    };
    using FaceKey = std::tuple<const uint8_t*, size_t, int, float>;
    struct Planned {
        ImFont* font = nullptr;
        float pixels = 0;
        std::vector<std::pair<GlyphSource, std::vector<ImWchar>>> sources;
    };
    FT_Face charmap(const GlyphSource& source); // the source's file opened for its code points
    bool raster(const GlyphSource& source, float pixels, Face& face, const std::vector<ImWchar>& codes);

    FT_Library library_ = nullptr;
    std::map<std::pair<const uint8_t*, int>, FT_Face> charmaps_;
    std::map<FaceKey, Face> faces_;
    std::map<std::string, std::shared_ptr<const MappedFile>> files_;
    std::map<std::string, bool> files_used_;
    std::map<std::pair<std::string, int>, FT_Face> desktop_faces_;
    std::vector<Planned> plan_;
    ImFontAtlas* planned_for_ = nullptr;
    uint64_t rastered_ = 0;
    bool keep_ = true;
};

} // namespace vorna::gui
