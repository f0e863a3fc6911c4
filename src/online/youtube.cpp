/*
 * Cuts a title at the earliest position where a featuring marker starts and trims what is left.
 * Text that is not valid UTF-8 is converted before the scan.
 */
#include "online/youtube.h"

#include "base/unicode.h"

namespace vorna {
namespace {

constexpr std::string_view feat_markers[] = {"(feat", "(ft.", "(with ", "[feat", " feat.", " ft. "};

// Whether `text` continues at `pos` with `marker` (lower-case ASCII) when only A-Z are lower-cased.
bool marker_at(std::string_view text, size_t pos, std::string_view marker) {
    // The caller keeps pos below text.size(), so this subtraction cannot wrap.
    if (text.size() - pos < marker.size())
        return false;
    for (size_t k = 0; k < marker.size(); ++k) {
        char c = text[pos + k];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
        if (c != marker[k])
            return false;
    }
    return true;
}

std::string cut_valid(std::string_view title) {
    // Positions form the outer loop, so the earliest marker wins whatever its place in the list:
    // "Song ft. A (with B)" gives "Song".
    for (size_t pos = 0; pos < title.size(); ++pos)
        for (std::string_view marker : feat_markers)
            if (marker_at(title, pos, marker))
                return std::string(trim_white_space(title.substr(0, pos)));
    return std::string(trim_white_space(title));
}

} // namespace

std::string cut_at_feat_marker(std::string_view title) {
    if (!is_valid_utf8(title))
        return cut_valid(to_valid_utf8(title));
    return cut_valid(title);
}

} // namespace vorna
