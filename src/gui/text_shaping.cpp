#include "gui/text_shaping.h"

#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include <unicode/ubidi.h>
#include <unicode/uchar.h>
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

namespace {

// The line in UTF-16; whether it holds a right-to-left character.
bool to_utf16(std::string_view line, std::u16string& text) {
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
    return rtl;
}

// Letters to their joined forms, in logical order; false (and text untouched) when ICU fails.
bool join_letters(std::u16string& text, uint32_t length_option) {
    UErrorCode status = U_ZERO_ERROR;
    std::u16string shaped(text.size() + 16, u'\0');
    const int32_t n =
        u_shapeArabic(reinterpret_cast<const UChar*>(text.data()), int32_t(text.size()),
                      reinterpret_cast<UChar*>(shaped.data()), int32_t(shaped.size()),
                      U_SHAPE_LETTERS_SHAPE | U_SHAPE_TEXT_DIRECTION_LOGICAL | length_option, &status);
    if (U_FAILURE(status))
        return false;
    shaped.resize(size_t(n));
    text = std::move(shaped);
    return true;
}

// What the bidirectional algorithm drops from a line it reorders (UBIDI_REMOVE_BIDI_CONTROLS).
bool is_bidi_control(char32_t c) {
    return (c >= 0x200C && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

} // namespace

std::string shape_line(std::string_view line) {
    if (!needs_shaping(line))
        return std::string(line);
    std::u16string text;
    const bool rtl = to_utf16(line, text);
    if (rtl) {
        // Lam-alef becomes one ligature.
        (void)join_letters(text, U_SHAPE_LENGTH_GROW_SHRINK);
        // Visual order for the line, its direction from its first strong character.
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<UBiDi, void (*)(UBiDi*)> bidi(ubidi_openSized(int32_t(text.size()), 0, &status),
                                                      ubidi_close);
        if (bidi && U_SUCCESS(status)) {
            ubidi_setPara(bidi.get(), reinterpret_cast<const UChar*>(text.data()), int32_t(text.size()),
                          UBIDI_DEFAULT_LTR, nullptr, &status);
            std::u16string visual(text.size() + 16, u'\0');
            const int32_t n = ubidi_writeReordered(bidi.get(), reinterpret_cast<UChar*>(visual.data()),
                                                   int32_t(visual.size()),
                                                   UBIDI_DO_MIRRORING | UBIDI_REMOVE_BIDI_CONTROLS, &status);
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

std::vector<CharForms> char_forms(std::string_view line) {
    std::u16string text;
    const bool rtl = to_utf16(line, text);
    // The whole line joined, kept as long as the line: a ligature leaves a space for its second letter.
    std::u16string whole = text;
    if (rtl && !join_letters(whole, U_SHAPE_LENGTH_FIXED_SPACES_NEAR))
        whole = text;
    // A ligature on its first letter, whichever place it was given.
    for (size_t i = 0; i + 1 < whole.size(); ++i)
        if (whole[i] == u' ' && text[i] != u' ' && whole[i + 1] >= 0xFEF5 && whole[i + 1] <= 0xFEFC)
            std::swap(whole[i], whole[i + 1]);
    // Each letter alone between two characters that do or do not join: its four forms.
    constexpr char16_t joins = 0x0640, parts = 0x200C; // tatweel, zero-width non-joiner
    const std::pair<char16_t, char16_t> sides[] = {
        {parts, parts}, {joins, parts}, {parts, joins}, {joins, joins}};
    std::vector<std::u16string> forms;
    if (rtl && whole != text) // else no letter joins
        for (const auto& [before, after] : sides) {
            std::u16string apart;
            apart.reserve(3 * text.size());
            for (const char16_t u : text)
                apart.append({before, u, after});
            if (!join_letters(apart, U_SHAPE_LENGTH_FIXED_SPACES_NEAR) || apart.size() != 3 * text.size())
                continue;
            std::u16string& form = forms.emplace_back(text.size(), u'\0'); // the letters alone
            for (size_t i = 0; i < text.size(); ++i)
                form[i] = apart[3 * i + 1];
        }
    std::vector<CharForms> out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        CharForms f;
        if (U16_IS_LEAD(text[i]) && i + 1 < text.size() && U16_IS_TRAIL(text[i + 1])) {
            f.whole = f.inside = standin_for(U16_GET_SUPPLEMENTARY(text[i], text[i + 1]));
            out.push_back(f);
            i += 2;
            continue;
        }
        const char32_t c = U16_IS_SURROGATE(text[i]) ? 0xFFFD : text[i];
        const char32_t joined = U16_IS_SURROGATE(whole[i]) ? 0xFFFD : whole[i];
        f.whole = (joined == u' ' && c != u' ') || (rtl && is_bidi_control(c)) ? 0 : joined;
        // Inside a piece: a bracket mirrored or not, a direction mark drawn where nothing is reordered.
        f.inside = rtl && is_bidi_control(c) ? c : rtl ? u_charMirror(f.whole) : f.whole;
        size_t n = 0;
        f.ends[n++] = c;
        for (const std::u16string& form : forms)
            f.ends[n++] = form[i];
        // A lam-alef ligature alone or joined to the letter before it.
        if (joined >= 0xFEF5 && joined <= 0xFEFC)
            f.ends[n++] = joined % 2 ? joined + 1 : joined - 1;
        f.transparent = u_getIntPropertyValue(c, UCHAR_JOINING_TYPE) == U_JT_TRANSPARENT;
        out.push_back(f);
        ++i;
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
