/*
 * Builds a font atlas from a plan, rastering only the glyphs no earlier build left behind.
 * add_font() records each font with its sources; build() takes the plan, settles which source
 * gives each code point, has raster() make the missing ones in a scratch atlas, packs and copies
 * the bitmaps, then drops what this atlas did not use. Faces, charmaps and mapped files carry over
 * between builds without a lock, so calls must not overlap. Opened faces read straight from the
 * font bytes, which therefore have to outlive them.
 */
#include "gui/fonts_glyphs.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <set>

#include <imgui/imgui_freetype.h>
#include <imgui/imgui_internal.h>

#include <stb/stb_rect_pack.h>

#include "gui/font_fallback.h"

namespace vorna::gui {

namespace {

// The built-in font's file, as the toolkit unpacks it: read once, for the code points it has.
std::span<const uint8_t> builtin_bytes() {
    // Static because the atlas below frees its own copy when it goes, and because charmap() uses
    // the address as a key, which must not change.
    static std::vector<uint8_t> bytes;
    static std::once_flag once;
    std::call_once(once, [] {
        ImFontAtlas atlas;
        atlas.AddFontDefault();
        if (!atlas.ConfigData.empty() && atlas.ConfigData[0].FontData)
            bytes.assign(static_cast<const uint8_t*>(atlas.ConfigData[0].FontData),
                         static_cast<const uint8_t*>(atlas.ConfigData[0].FontData) +
                             atlas.ConfigData[0].FontDataSize);
    });
    return bytes;
}

// What the toolkit gives the built-in font whatever it is asked.
constexpr ImWchar builtin_ranges[] = {0x0020, 0x00FF, 0};

// A code point no font is asked for: a scratch font's only glyph when it gets no other.
constexpr ImWchar placeholder_code = 0x0001;

} // namespace

GlyphStore::GlyphStore() {
    // After a failed start face() and charmap() return null, so no source gives any code point.
    if (FT_Init_FreeType(&library_) != 0)
        library_ = nullptr;
}

GlyphStore::~GlyphStore() {
    // Faces go before the library, which would destroy them itself and leave these pointers
    // dangling, and before the mapped files they read.
    for (auto& [key, face] : charmaps_)
        if (face)
            FT_Done_Face(face);
    for (auto& [key, face] : desktop_faces_)
        if (face)
            FT_Done_Face(face);
    if (library_)
        FT_Done_FreeType(library_);
}

std::shared_ptr<const MappedFile> GlyphStore::file(const std::string& path) {
    auto [it, added] = files_.emplace(path, nullptr);
    if (added)
        it->second = MappedFile::open(path);
    // Marked on each call, not only on opening: build() clears the marks at its end and drops any
    // file not asked for again by the next one.
    files_used_[path] = true;
    return it->second;
}

FT_Face GlyphStore::face(const std::string& path, int index) {
    auto bytes = file(path);
    // A face that fails to open stays in the map as null, so it is not tried again while the entry
    // lasts.
    auto [it, added] = desktop_faces_.emplace(std::make_pair(path, index), nullptr);
    if (added && library_ && bytes)
        if (FT_New_Memory_Face(library_, bytes->bytes().data(), FT_Long(bytes->bytes().size()), index,
                               &it->second) != 0)
            it->second = nullptr;
    return it->second;
}

FT_Face GlyphStore::charmap(const GlyphSource& source) {
    const std::span<const uint8_t> data = source.data.empty() ? builtin_bytes() : source.data;
    if (data.empty() || !library_)
        return nullptr;
    auto [it, added] = charmaps_.emplace(std::make_pair(data.data(), source.font_no), nullptr);
    if (added) {
        if (FT_New_Memory_Face(library_, data.data(), FT_Long(data.size()), source.font_no, &it->second) != 0)
            it->second = nullptr;
        else
            FT_Select_Charmap(it->second, FT_ENCODING_UNICODE); // as the builder does
    }
    return it->second;
}

void GlyphStore::begin(ImFontAtlas& atlas) {
    plan_.clear();
    planned_for_ = &atlas;
}

ImFont* GlyphStore::add_font(ImFontAtlas& atlas, float pixels,
                             const std::vector<std::pair<GlyphSource, std::vector<ImWchar>>>& sources) {
    // Written as a negation so that a NaN size is refused too.
    if (sources.empty() || !(pixels > 0))
        return nullptr;
    // Only the address is compared. An atlas emptied and refilled with no build in between needs
    // begin(), or the plan would keep pointers to its deleted fonts.
    if (planned_for_ != &atlas)
        begin(atlas);
    ImFont* font = IM_NEW(ImFont);
    atlas.Fonts.push_back(font);
    ImFontConfig cfg;
    const GlyphSource& first = sources.front().first;
    cfg.FontData = const_cast<uint8_t*>(first.data.data());
    cfg.FontDataSize = int(first.data.size());
    cfg.FontDataOwnedByAtlas = false; // never freed by the atlas: the bytes are the program's or mapped
    cfg.FontNo = first.font_no;
    cfg.SizePixels = pixels;
    cfg.DstFont = font;
    // Merged fonts take the first ellipsis one of them names; only the built-in font names one.
    for (const auto& [source, ranges] : sources)
        if (source.data.empty()) {
            cfg.EllipsisChar = 0x0085;
            break;
        }
    font->EllipsisChar = cfg.EllipsisChar;
    // One config per font, for its first source; the others live in the plan alone. Growing this
    // vector can move its elements, so build() looks the config up by DstFont later.
    atlas.ConfigData.push_back(cfg);
    plan_.push_back(Planned{font, pixels, sources});
    return font;
}

// Leaves the face untouched when it returns false. An empty code list is valid and just measures
// the face.
bool GlyphStore::raster(const GlyphSource& source, float pixels, Face& face,
                        const std::vector<ImWchar>& codes) {
    ImFontAtlas scratch;
    scratch.FontBuilderIO = ImGuiFreeType::GetBuilderForFreeType();
    scratch.Flags |=
        ImFontAtlasFlags_NoPowerOfTwoHeight | ImFontAtlasFlags_NoMouseCursors | ImFontAtlasFlags_NoBakedLines;
    // Each code point becomes a range of its own: 0x41 and 0x43 give {0x41, 0x41, 0x43, 0x43, 0}.
    // The scratch atlas keeps the pointer, so the vector has to live until Build() is done.
    std::vector<ImWchar> ranges;
    for (ImWchar c : codes)
        ranges.insert(ranges.end(), {c, c});
    ranges.push_back(0);
    ImFontConfig cfg;
    cfg.SizePixels = pixels;
    cfg.FontNo = source.font_no;
    ImFont* font = nullptr;
    if (source.data.empty()) {
        cfg.GlyphRanges = ranges.data();
        font = scratch.AddFontDefault(&cfg);
    } else {
        cfg.FontDataOwnedByAtlas = true; // no copy of the file...
        font = scratch.AddFontFromMemoryTTF(const_cast<uint8_t*>(source.data.data()), int(source.data.size()),
                                            pixels, &cfg, ranges.data());
        scratch.ConfigData.back().FontDataOwnedByAtlas = false; // ...and the atlas frees none
    }
    if (!font)
        return false;
    scratch.AddCustomRectFontGlyph(font, placeholder_code, 1, 1, 0);
    if (!scratch.Build())
        return false;
    unsigned char* pixels_in = nullptr;
    int width = 0, height = 0;
    scratch.GetTexDataAsAlpha8(&pixels_in, &width, &height);
    face.measured = true;
    face.ascent = font->Ascent;
    face.descent = font->Descent;
    // Heights are kept relative to this source's baseline, so a glyph can join a font with another
    // ascent. With an ascent of 14.6, rounded to 15, a glyph at Y0 = 4 is kept as -11; under a
    // first source rounded to 12 it lands at 1.
    const float top = IM_ROUND(font->Ascent);
    for (ImWchar c : codes) {
        const ImFontGlyph* g = font->FindGlyphNoFallback(c);
        if (!g) {
            // Remembering the absence keeps the code point out of the missing set of later builds.
            face.glyphs[c] = std::nullopt;
            continue;
        }
        Kept k;
        k.x0 = g->X0;
        k.x1 = g->X1;
        k.y0 = g->Y0 - top;
        k.y1 = g->Y1 - top;
        k.advance = g->AdvanceX;
        if (g->Visible) {
            // Rounded, as dividing by the texture size and multiplying back can give 6.9999995 for
            // 7, which truncation would make 6. The clamps keep the copy inside the texture.
            const int x = int(std::lround(g->U0 * float(width))), y = int(std::lround(g->V0 * float(height)));
            k.w = std::clamp(int(std::lround(g->U1 * float(width))) - x, 0, width - x);
            k.h = std::clamp(int(std::lround(g->V1 * float(height))) - y, 0, height - y);
            k.alpha.resize(size_t(k.w) * size_t(k.h));
            for (int row = 0; row < k.h; ++row)
                std::memcpy(&k.alpha[size_t(row) * size_t(k.w)],
                            pixels_in + size_t(y + row) * size_t(width) + x, size_t(k.w));
        }
        face.glyphs[c] = std::move(k);
        ++rastered_;
    }
    return true;
}

GlyphStore::Built GlyphStore::build(ImFontAtlas& atlas, int max_side, const std::atomic<bool>& cancel) {
    std::vector<Planned> plan;
    // The plan is used up whatever the outcome: a caller that tries again at a smaller scale has
    // to add its fonts again.
    if (planned_for_ == &atlas)
        plan.swap(plan_);
    planned_for_ = nullptr;
    if (!keep_)
        faces_.clear();
    for (auto& [key, face] : faces_)
        face.used = false;
    auto face_of = [&](const GlyphSource& source, float pixels) -> Face& {
        const std::span<const uint8_t> data = source.data;
        // Map nodes do not move on insertion, so the Face pointers collected below stay valid
        // while more faces are added.
        Face& face = faces_[FaceKey{data.data(), data.size(), source.font_no, pixels}];
        face.used = true;
        return face;
    };

    // Which source gives each code point of each font, and what is not kept yet.
    struct Use {
        Face* face;
        ImWchar code;
    };
    std::vector<std::vector<Use>> uses(plan.size());
    std::map<Face*, std::pair<const GlyphSource*, float>> face_source;
    std::map<Face*, std::set<ImWchar>> missing;
    std::map<Face*, std::set<ImWchar>> held; // what this atlas holds of each face
    std::vector<bool> claimed(0x10000);
    for (size_t i = 0; i < plan.size(); ++i) {
        std::fill(claimed.begin(), claimed.end(), false);
        for (const auto& [source, given] : plan[i].sources) {
            Face& face = face_of(source, plan[i].pixels);
            face_source.emplace(&face, std::make_pair(&source, plan[i].pixels));
            // Indexing alone creates an entry without codes, enough to have a first source
            // measured even if it gives no glyph.
            if (!face.measured && &source == &plan[i].sources.front().first)
                missing[&face]; // its metrics are the font's
            const ImWchar* r = source.data.empty() ? builtin_ranges : given.data();
            FT_Face cmap = charmap(source);
            // The counter is 32 bits wide so that a range ending at 0xFFFF terminates; a 16-bit
            // one would wrap to 0.
            for (; cmap && r && r[0]; r += 2)
                for (uint32_t c = r[0]; c <= r[1] && c < 0x10000; ++c) {
                    // If the first source has only 0x41 and the second has 0x41 and 0x42, the
                    // second gives just 0x42. Claims are reset for each font.
                    if (claimed[c] || FT_Get_Char_Index(cmap, FT_ULong(c)) == 0)
                        continue;
                    claimed[c] = true;
                    uses[i].push_back({&face, ImWchar(c)});
                    held[&face].insert(ImWchar(c));
                    if (!face.glyphs.count(ImWchar(c)))
                        missing[&face].insert(ImWchar(c));
                }
        }
    }
    for (auto& [face, codes] : missing) {
        // Checked between faces only. Those already rastered stay in the store, so the next build
        // can use them.
        if (cancel)
            return Built::Cancelled;
        const auto& [source, pixels] = face_source.at(face);
        if (!raster(*source, pixels, *face, std::vector<ImWchar>(codes.begin(), codes.end())))
            return Built::Failed;
    }
    if (cancel)
        return Built::Cancelled;

    // One rectangle per glyph with pixels (the builder's padding to its right and below), then the
    // atlas's own.
    ImFontAtlasBuildInit(&atlas);
    const int pad = atlas.TexGlyphPadding;
    struct Placed {
        const Kept* kept;
        ImWchar code;
        int rect = -1;
    };
    std::vector<std::vector<Placed>> placed(plan.size());
    std::vector<stbrp_rect> rects;
    double surface = 0;
    for (size_t i = 0; i < plan.size(); ++i)
        for (const Use& u : uses[i]) {
            const std::optional<Kept>& k = u.face->glyphs.at(u.code);
            if (!k)
                continue;
            Placed p{&*k, u.code};
            if (k->w > 0 && k->h > 0) {
                p.rect = int(rects.size());
                stbrp_rect r{};
                r.w = k->w + pad;
                r.h = k->h + pad;
                rects.push_back(r);
            }
            placed[i].push_back(p);
        }
    // Splits glyph rectangles from custom ones: with 300 glyph rectangles, rects[302] is
    // CustomRects[2]. This works because the packer restores the input order.
    const size_t glyph_rects = rects.size();
    // Includes the rectangles ImFontAtlasBuildInit registers, so that call has to come first.
    for (const ImFontAtlasCustomRect& c : atlas.CustomRects) {
        stbrp_rect r{};
        r.w = c.Width;
        r.h = c.Height;
        rects.push_back(r);
    }
    for (size_t i = 0; i < rects.size(); ++i) {
        rects[i].id = int(i);
        surface += double(rects[i].w) * double(rects[i].h);
    }
    // Estimates the side of a square holding everything. 900 rectangles of 30 by 40 give about
    // 1040, which lies between 716.8 and 1433.6, so the width is 1024.
    const double side = std::sqrt(surface) + 1;
    int width = atlas.TexDesiredWidth > 0 ? atlas.TexDesiredWidth
                : side >= 4096 * 0.7      ? 4096
                : side >= 2048 * 0.7      ? 2048
                : side >= 1024 * 0.7      ? 1024
                                          : 512;
    int height = 0;
    // Runs at most twice: a 4096 wide pass that comes out 9000 high against a limit of 8192 is
    // repeated at 8192 wide, and that result is final.
    for (;;) {
        // One node per pixel of width lets the packer work without rounding widths up. The target
        // is 32768 high so that a pass over the limit can still be measured.
        std::vector<stbrp_node> nodes(static_cast<size_t>(width));
        stbrp_context ctx{};
        stbrp_init_target(&ctx, width, 1024 * 32, nodes.data(), int(nodes.size()));
        const bool all = stbrp_pack_rects(&ctx, rects.data(), int(rects.size())) != 0;
        height = 0;
        for (const stbrp_rect& r : rects)
            if (r.was_packed)
                height = std::max(height, r.y + r.h);
        if ((all && height <= max_side) || width >= max_side) {
            if (!all)
                return Built::TooLarge;
            break;
        }
        width = max_side; // the widest texture before a smaller raster
    }
    height =
        (atlas.Flags & ImFontAtlasFlags_NoPowerOfTwoHeight) ? height + 1 : int(ImUpperPowerOfTwo(height));
    // Needed after the rounding: a height of 5000 becomes 8192, which exceeds a limit of 6000. The
    // starting width may also be over the limit.
    if (width > max_side || height > max_side)
        return Built::TooLarge;
    // The last look at cancel; once the texture is allocated the build runs to its end.
    if (cancel)
        return Built::Cancelled;

    atlas.TexWidth = width;
    atlas.TexHeight = height;
    atlas.TexUvScale = ImVec2(1.0f / float(width), 1.0f / float(height));
    atlas.TexPixelsAlpha8 = static_cast<unsigned char*>(IM_ALLOC(size_t(width) * size_t(height)));
    // Padding and gaps must be transparent, or texture filtering would pick up stray values at
    // glyph edges.
    std::memset(atlas.TexPixelsAlpha8, 0, size_t(width) * size_t(height));
    // ImFontAtlasBuildFinish draws into the custom rectangles, so they need their positions before
    // it runs.
    for (size_t i = glyph_rects; i < rects.size(); ++i) {
        ImFontAtlasCustomRect& c = atlas.CustomRects[int(i - glyph_rects)];
        c.X = static_cast<unsigned short>(rects[i].x);
        c.Y = static_cast<unsigned short>(rects[i].y);
    }
    for (size_t i = 0; i < plan.size(); ++i) {
        ImFont* font = plan[i].font;
        ImFontConfig* cfg = nullptr;
        for (ImFontConfig& c : atlas.ConfigData)
            if (c.DstFont == font)
                cfg = &c;
        // The setup clears the font's glyphs and sets its ascent, so it has to precede both top
        // and AddGlyph.
        Face& first = face_of(plan[i].sources.front().first, plan[i].pixels);
        ImFontAtlasBuildSetupFont(&atlas, font, cfg, first.ascent, first.descent);
        const float top = IM_ROUND(font->Ascent);
        for (const Placed& p : placed[i]) {
            const Kept& k = *p.kept;
            float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
            if (p.rect >= 0) {
                const stbrp_rect& r = rects[size_t(p.rect)];
                u0 = float(r.x) * atlas.TexUvScale.x;
                v0 = float(r.y) * atlas.TexUvScale.y;
                u1 = float(r.x + k.w) * atlas.TexUvScale.x;
                v1 = float(r.y + k.h) * atlas.TexUvScale.y;
                for (int row = 0; row < k.h; ++row)
                    std::memcpy(atlas.TexPixelsAlpha8 + size_t(r.y + row) * size_t(width) + size_t(r.x),
                                &k.alpha[size_t(row) * size_t(k.w)], size_t(k.w));
            }
            // Without a config AddGlyph leaves the advance as it is; the scratch build has already
            // applied its own config to it.
            font->AddGlyph(nullptr, p.code, k.x0, k.y0 + top, k.x1, k.y1 + top, u0, v0, u1, v1, k.advance);
        }
    }
    ImFontAtlasBuildFinish(&atlas);
    // The toolkit's own Build() is not run on this atlas, so the flag IsBuilt() reads is set here.
    atlas.TexReady = true;

    // Keep what this atlas holds, and the desktop files it read.
    std::erase_if(faces_, [](const auto& entry) { return !entry.second.used; });
    static const std::set<ImWchar> none;
    // Trimming waits until the copies are done, because placed points into these maps. held joins
    // all fonts sharing a face, so a glyph that one of them shows stays.
    for (auto& [key, face] : faces_) {
        auto h = held.find(&face);
        const std::set<ImWchar>& codes = h == held.end() ? none : h->second;
        std::erase_if(face.glyphs, [&](const auto& entry) { return !codes.count(entry.first); });
    }
    for (auto it = files_.begin(); it != files_.end();) {
        if (files_used_[it->first]) {
            ++it;
            continue;
        }
        // Faces over a file are closed before its mapping is released.
        for (auto f = desktop_faces_.begin(); f != desktop_faces_.end();)
            if (f->first.first == it->first) {
                if (f->second)
                    FT_Done_Face(f->second);
                f = desktop_faces_.erase(f);
            } else {
                ++f;
            }
        if (it->second) {
            // A later file could be mapped at the same address, and a leftover entry would then
            // answer for the wrong font.
            for (auto c = charmaps_.begin(); c != charmaps_.end();) {
                if (c->first.first == it->second->bytes().data()) {
                    if (c->second)
                        FT_Done_Face(c->second);
                    c = charmaps_.erase(c);
                } else {
                    ++c;
                }
            }
        }
        it = files_.erase(it);
    }
    files_used_.clear();
    return Built::Fits;
}

size_t GlyphStore::kept_bytes() const {
    // Counts coverage bytes alone, without metrics or map overhead.
    size_t n = 0;
    for (const auto& [key, face] : faces_)
        for (const auto& [code, kept] : face.glyphs)
            if (kept)
                n += kept->alpha.size();
    return n;
}

} // namespace vorna::gui
