/*
 * Reads a page back from its debug text. The part before the bracket picks the kind, and the part
 * inside it becomes an index or an unescaped string, depending on the kind. The parsing may be
 * lenient because the finished page is printed again and must give the same text.
 */
#include "app/pages/debug_open.h"

#include <charconv>
#include <string>

namespace vorna::pages {

namespace {

// The quoted text as page_debug_text writes it, without the check that it round-trips.
std::optional<std::string> unquote(std::string_view q) {
    // The size test matters for a lone quote mark, which is both first and last character.
    if (q.size() < 2 || q.front() != '"' || q.back() != '"')
        return std::nullopt;
    q = q.substr(1, q.size() - 2);
    std::string out;
    for (size_t i = 0; i < q.size(); ++i) {
        if (q[i] != '\\') {
            out += q[i];
            continue;
        }
        if (++i >= q.size())
            return std::nullopt;
        switch (q[i]) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case '0': out += '\0'; break;
        case 'u': {
            const size_t close = q.find('}', i);
            if (i + 1 >= q.size() || q[i + 1] != '{' || close == std::string_view::npos)
                return std::nullopt;
            unsigned value = 0;
            const auto [end, ec] = std::from_chars(q.data() + i + 2, q.data() + close, value, 16);
            if (ec != std::errc() || end != q.data() + close || value > 0x7f)
                return std::nullopt;
            out += static_cast<char>(value);
            i = close;
            break;
        }
        default:
            return std::nullopt;
        }
    }
    return out;
}

} // namespace

std::optional<Page> page_from_debug_text(std::string_view text) {
    const size_t open = text.find('(');
    // Without a bracket `open` is npos, and the name is the whole text.
    const std::string_view name = text.substr(0, open);
    for (size_t k = 0; k < Page::kind_count; ++k) {
        const auto kind = static_cast<Page::Kind>(k);
        if (page_kind_name(kind) != name)
            continue;
        Page page(kind);
        if (kind == Page::Kind::Local) {
            if (open == std::string_view::npos || text.back() != ')')
                return std::nullopt;
            // "Local(2)" has 8 characters with the bracket at 5, which leaves 8 - 5 - 2 = 1 digit.
            // "Local(" was refused above, before this length could wrap around.
            const std::string_view digits = text.substr(open + 1, text.size() - open - 2);
            const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), page.index);
            if (ec != std::errc() || end != digits.data() + digits.size())
                return std::nullopt;
        } else if (page_has_text(kind)) {
            if (open == std::string_view::npos || text.back() != ')')
                return std::nullopt;
            auto inner = unquote(text.substr(open + 1, text.size() - open - 2));
            if (!inner)
                return std::nullopt;
            page.text = std::move(*inner);
        }
        // Only a text that names the page exactly, as the program writes it.
        if (page_debug_text(page) != text)
            return std::nullopt;
        // "Local(02)" and "Home(x)" get as far as the comparison and fail there, since they would
        // print as "Local(2)" and "Home".
        return page;
    }
    return std::nullopt;
}

} // namespace vorna::pages
