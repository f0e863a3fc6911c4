#include "gui/text_shaping.h"

#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include <unicode/ubidi.h>
#include <unicode/ushape.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include "base/unicode.h"
#include "gui/font_fallback.h"

namespace vorna::gui {

namespace {

bool is_rtl(char32_t c) {
    return (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF) ||
           c == 0x200F || c == 0x202B || c == 0x202E || c == 0x2067;
}

// Lines remembered at most; the table starts over when full (titles on screen come back at once).
constexpr size_t max_remembered = 4096;

struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

struct Remembered {
    std::mutex mutex; // windows draw on one thread, but the table is process-wide
    std::unordered_map<std::string, std::string, Hash, std::equal_to<>> lines;
};

Remembered& remembered() {
    static Remembered* r = new Remembered;
    return *r;
}

} // namespace

bool needs_shaping(std::string_view line) {
    size_t pos = 0;
    while (pos < line.size()) {
        // Below U+0580 (lead bytes under 0xD6) nothing changes: skip without decoding.
        if (static_cast<unsigned char>(line[pos]) < 0xD6) {
            ++pos;
            continue;
        }
        const char32_t c = next_char(line, pos);
        if (c > 0xFFFF || is_rtl(c))
            return true;
    }
    return false;
}

std::string shape_line(std::string_view line) {
    if (!needs_shaping(line))
        return std::string(line);
    std::u16string text;
    bool rtl = false;
    size_t pos = 0;
    while (pos < line.size()) {
        const char32_t c = next_char(line, pos);
        rtl = rtl || is_rtl(c);
        if (c > 0xFFFF) {
            text.push_back(static_cast<char16_t>(U16_LEAD(c)));
            text.push_back(static_cast<char16_t>(U16_TRAIL(c)));
        } else {
            text.push_back(static_cast<char16_t>(c));
        }
    }
    if (rtl) {
        UErrorCode status = U_ZERO_ERROR;
        // Letters to their joined forms, in logical order (lam-alef becomes one ligature).
        std::u16string shaped(text.size() + 16, u'\0');
        int32_t n = u_shapeArabic(
            reinterpret_cast<const UChar*>(text.data()), int32_t(text.size()),
            reinterpret_cast<UChar*>(shaped.data()), int32_t(shaped.size()),
            U_SHAPE_LETTERS_SHAPE | U_SHAPE_TEXT_DIRECTION_LOGICAL | U_SHAPE_LENGTH_GROW_SHRINK, &status);
        if (U_SUCCESS(status)) {
            shaped.resize(size_t(n));
            text = std::move(shaped);
        }
        // Visual order for the line, its direction from its first strong character.
        status = U_ZERO_ERROR;
        std::unique_ptr<UBiDi, void (*)(UBiDi*)> bidi(ubidi_openSized(int32_t(text.size()), 0, &status),
                                                      ubidi_close);
        if (bidi && U_SUCCESS(status)) {
            ubidi_setPara(bidi.get(), reinterpret_cast<const UChar*>(text.data()), int32_t(text.size()),
                          UBIDI_DEFAULT_LTR, nullptr, &status);
            std::u16string visual(text.size() + 16, u'\0');
            n = ubidi_writeReordered(bidi.get(), reinterpret_cast<UChar*>(visual.data()),
                                     int32_t(visual.size()), UBIDI_DO_MIRRORING | UBIDI_REMOVE_BIDI_CONTROLS,
                                     &status);
            if (U_SUCCESS(status)) {
                visual.resize(size_t(n));
                text = std::move(visual);
            }
        }
    }
    std::string out;
    out.reserve(line.size());
    for (size_t i = 0; i < text.size();) {
        char32_t c = text[i++];
        if (U16_IS_LEAD(c) && i < text.size() && U16_IS_TRAIL(text[i]))
            c = U16_GET_SUPPLEMENTARY(c, text[i++]);
        else if (U16_IS_SURROGATE(c))
            c = 0xFFFD;
        append_utf8(out, standin_for(c));
    }
    return out;
}

bool display_line(std::string_view line, std::string& out) {
    if (!needs_shaping(line))
        return false;
    Remembered& r = remembered();
    {
        std::lock_guard lock(r.mutex);
        if (auto it = r.lines.find(line); it != r.lines.end()) {
            out = it->second;
            return true;
        }
    }
    std::string shaped = shape_line(line);
    std::lock_guard lock(r.mutex);
    if (r.lines.size() >= max_remembered)
        r.lines.clear();
    out = r.lines.emplace(std::string(line), std::move(shaped)).first->second;
    return true;
}

} // namespace vorna::gui
