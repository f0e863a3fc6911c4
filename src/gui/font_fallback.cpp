#include "gui/font_fallback.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <mutex>
#include <unordered_map>
#include <vector>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

namespace vorna::gui {

namespace {

// Emoji blocks: here a colour font is preferred when the desktop has one.
bool is_emoji(char32_t c) {
    return (c >= 0x1F000 && c <= 0x1FAFF) || (c >= 0x2600 && c <= 0x27BF) || (c >= 0x2B00 && c <= 0x2BFF);
}

// Weights between the steps round down, so 650 gives demibold. The answer cache uses this result
// as its key, so 600 and 650 share one entry.
int fc_weight(int weight) {
    if (weight >= 700)
        return FC_WEIGHT_BOLD;
    if (weight >= 600)
        return FC_WEIGHT_DEMIBOLD;
    if (weight >= 500)
        return FC_WEIGHT_MEDIUM;
    return FC_WEIGHT_REGULAR;
}

// Only fonts FreeType draws at any size, or colour fonts (bitmaps scaled here).
std::optional<FallbackFace> usable(FcPattern* font, char32_t c) {
    // The character set and the file name still belong to the pattern: they are not freed here,
    // and the path is copied into the result before the caller destroys the font set.
    FcCharSet* chars = nullptr;
    if (FcPatternGetCharSet(font, FC_CHARSET, 0, &chars) != FcResultMatch || !FcCharSetHasChar(chars, c))
        return std::nullopt;
    FcChar8* file = nullptr;
    if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch || !file)
        return std::nullopt;
    FcBool scalable = FcFalse, color = FcFalse;
    FcPatternGetBool(font, FC_SCALABLE, 0, &scalable);
    FcPatternGetBool(font, FC_COLOR, 0, &color);
    if (!scalable && !color)
        return std::nullopt;
    int index = 0;
    FcPatternGetInteger(font, FC_INDEX, 0, &index);
    // The upper 16 bits of fontconfig's index name an instance of a variable font; the mask keeps
    // the face number, so 0x20001 gives face 1.
    return FallbackFace{reinterpret_cast<const char*>(file), index & 0xFFFF, color == FcTrue};
}

struct Fontconfig {
    std::mutex mutex; // fontconfig's configuration is not shared between threads here
    FcConfig* config = nullptr;
    bool tried = false;
    std::string file; // FONTCONFIG_FILE when the configuration was loaded
    std::map<std::pair<char32_t, int>, std::optional<FallbackFace>> answers; // by mutex
};

Fontconfig& fontconfig() {
    static Fontconfig* fc = new Fontconfig; // lives as long as the process: bakes may end late
    return *fc;
}

std::optional<FallbackFace> ask(FcConfig* config, char32_t c, int weight) {
    FcPattern* pattern = FcPatternCreate();
    FcCharSet* chars = FcCharSetCreate();
    FcCharSetAddChar(chars, c);
    FcPatternAddCharSet(pattern, FC_CHARSET, chars);
    FcPatternAddInteger(pattern, FC_WEIGHT, fc_weight(weight));
    // Scalable and colour are only preferences in the sort, so usable() still has to check each
    // candidate.
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    if (is_emoji(c))
        FcPatternAddBool(pattern, FC_COLOR, FcTrue);
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    std::optional<FallbackFace> found, colour;
    FcResult result = FcResultNoMatch;
    if (FcFontSet* set = FcFontSort(config, pattern, FcTrue, nullptr, &result)) {
        // Candidates come best first. For an emoji, a plain match at place 0 is remembered while
        // the search goes on, and a colour font at place 3 wins over it; with no colour font, the
        // plain one is returned.
        for (int i = 0; i < set->nfont && !colour; ++i) {
            if (auto face = usable(set->fonts[i], c)) {
                if (face->color)
                    colour = face;
                else if (!found)
                    found = face;
                if (found && !is_emoji(c))
                    break; // the best match is enough outside emoji
            }
        }
        FcFontSetDestroy(set);
    }
    FcCharSetDestroy(chars);
    FcPatternDestroy(pattern);
    return colour ? colour : found;
}

} // namespace

std::optional<FallbackFace> fallback_face(char32_t c, int weight) {
    Fontconfig& fc = fontconfig();
    std::lock_guard lock(fc.mutex);
    // Another configuration named (a test's): its answers, not the old ones.
    const char* named = std::getenv("FONTCONFIG_FILE");
    if (fc.tried && fc.file != (named ? named : "")) {
        if (fc.config)
            FcConfigDestroy(fc.config);
        fc.config = nullptr;
        fc.tried = false;
        fc.answers.clear();
    }
    const auto key = std::make_pair(c, fc_weight(weight));
    if (auto it = fc.answers.find(key); it != fc.answers.end())
        return it->second;
    if (!fc.tried) {
        // Set before loading, so a failed load is not repeated for every character; the answers
        // are then empty until FONTCONFIG_FILE changes.
        fc.tried = true;
        fc.file = named ? named : "";
        fc.config = FcInitLoadConfigAndFonts();
    }
    std::optional<FallbackFace> face;
    if (fc.config)
        face = ask(fc.config, c, weight);
    // An empty answer is cached too, which spares another search for a character no font has.
    fc.answers.emplace(key, face);
    return face;
}

namespace {

struct Faces {
    std::mutex mutex;
    FT_Library library = nullptr;
    std::unordered_map<const uint8_t*, FT_Face> faces; // by the font's first byte; bundled fonts live forever
};

Faces& faces() {
    static Faces* f = new Faces;
    return *f;
}

} // namespace

bool font_has_glyph(std::span<const uint8_t> font, char32_t c) {
    if (font.empty())
        return false;
    Faces& f = faces();
    std::lock_guard lock(f.mutex);
    if (!f.library && FT_Init_FreeType(&f.library) != 0)
        return false;
    // The key is the address alone, and FreeType reads the bytes in place, so they must outlive
    // the table. A font that fails to open keeps its null entry and is not tried again.
    auto [it, added] = f.faces.emplace(font.data(), nullptr);
    if (added && FT_New_Memory_Face(f.library, font.data(), FT_Long(font.size()), 0, &it->second) != 0)
        it->second = nullptr;
    return it->second && FT_Get_Char_Index(it->second, FT_ULong(c)) != 0;
}

std::shared_ptr<const MappedFile> MappedFile::open(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat st {};
    void* data = MAP_FAILED;
    // An empty file cannot be mapped. The mapping outlives the descriptor, which is closed on
    // success and failure alike.
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
        data = mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (data == MAP_FAILED)
        return nullptr;
    return std::shared_ptr<const MappedFile>(
        new MappedFile(static_cast<const uint8_t*>(data), size_t(st.st_size)));
}

MappedFile::~MappedFile() {
    // Spans from bytes() end with the mapping, so their users must keep the shared pointer.
    munmap(const_cast<uint8_t*>(data_), size_);
}

namespace {
struct Standins {
    std::mutex mutex;
    std::unordered_map<char32_t, char32_t> of;
    std::vector<char32_t> source; // by stand-in − standin_first
};
Standins& standins() {
    static Standins* s = new Standins;
    return *s;
}
} // namespace

char32_t standin_for(char32_t c) {
    if (c <= 0xFFFF)
        return c;
    Standins& s = standins();
    std::lock_guard lock(s.mutex);
    if (auto it = s.of.find(c); it != s.of.end())
        return it->second;
    // The block has 0x800 places: the check passes at size 0x7FF, which gives out 0xF8FF, and
    // fails at 0x800. The replacement character is not recorded, so it cannot be turned back.
    if (s.source.size() > standin_last - standin_first)
        return 0xFFFD;
    const char32_t standin = standin_first + char32_t(s.source.size());
    s.source.push_back(c);
    s.of.emplace(c, standin);
    return standin;
}

char32_t standin_source(char32_t c) {
    if (c < standin_first || c > standin_last)
        return c;
    Standins& s = standins();
    std::lock_guard lock(s.mutex);
    const size_t i = c - standin_first;
    // A place not yet handed out returns the code point itself.
    return i < s.source.size() ? s.source[i] : c;
}

} // namespace vorna::gui
