#include "base/text_search.h"

#include <cstdint>
#include <vector>

namespace vorna {

bool contains_text(std::string_view text, std::string_view part) {
    // A short part costs at most its length per start; only a long one needs the border table.
    if (part.size() <= 64 || part.size() > text.size())
        return text.find(part) != std::string_view::npos;
    // Knuth-Morris-Pratt: border[i] is the length of the longest proper border of part[0..i].
    std::vector<uint32_t> border(part.size());
    for (size_t i = 1, k = 0; i < part.size(); ++i) {
        while (k > 0 && part[i] != part[k])
            k = border[k - 1];
        if (part[i] == part[k])
            ++k;
        border[i] = static_cast<uint32_t>(k);
    }
    for (size_t i = 0, k = 0; i < text.size(); ++i) {
        while (k > 0 && text[i] != part[k])
            k = border[k - 1];
        if (text[i] == part[k] && ++k == part.size())
            return true;
    }
    return false;
}

} // namespace vorna
