#pragma once
// Lines of a wrapped paragraph that a frame drew cut: ending in "…" while the next line of the same
// paragraph is drawn right below, read from the shape log.
#include <string>
#include <vector>

#include <fmt/format.h>

#include "gui/access.h"

namespace vorna::test {

// Each cut as "\"line…\" / \"next line\"". The next line is a text of the same font and colour
// starting under the cut one within a line and a half and overlapping it across.
inline std::vector<std::string> cut_lines(const std::vector<gui::Shape>& shapes) {
    constexpr std::string_view ellipsis = "\xE2\x80\xA6";
    std::vector<std::string> out;
    for (const gui::Shape& a : shapes) {
        if (a.kind != gui::ShapeKind::Text || !a.text.ends_with(ellipsis))
            continue;
        for (const gui::Shape& b : shapes) {
            if (b.kind != gui::ShapeKind::Text || &b == &a || b.family != a.family || b.size != a.size ||
                b.color != a.color || b.text.empty())
                continue;
            const float dy = b.rect.Min.y - a.rect.Min.y;
            const bool below = dy > 0.5f && dy <= 1.5f * a.size + 2;
            const bool across = b.rect.Min.x < a.rect.Max.x && b.rect.Max.x > a.rect.Min.x;
            if (below && across) {
                out.push_back(fmt::format("\"{}\" / \"{}\"", a.text, b.text));
                break;
            }
        }
    }
    return out;
}

} // namespace vorna::test
