#pragma once
// Texts of one frame drawn over each other, over a control or past the side of the view they are
// in, read from the shape log and the accessibility log.
#include <algorithm>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "gui/access.h"

namespace vorna::test {

// Within `area` (what lies outside it is not seen): each text whose box shares more than a pixel
// each way with another text's box, or with a control's rectangle that does not hold it whole (its
// own label), as "\"text\" / \"other\"" with their boxes; and each text or control that runs more
// than a pixel past the area's left or right side, as "\"text\" / the view's side". Blank texts
// take no room.
inline std::vector<std::string> covered_texts(const std::vector<gui::Shape>& shapes,
                                              const std::vector<gui::WidgetInfo>& widgets,
                                              const ImRect& area) {
    struct Box {
        std::string name;
        ImRect rect;
    };
    auto seen = [&](ImRect r) {
        r.ClipWithFull(area);
        return r;
    };
    auto overlap = [](const ImRect& a, const ImRect& b) {
        return std::min(a.Max.x, b.Max.x) - std::max(a.Min.x, b.Min.x) > 1 &&
               std::min(a.Max.y, b.Max.y) - std::max(a.Min.y, b.Min.y) > 1;
    };
    auto text = [](const Box& b) {
        return fmt::format("\"{}\" ({:.0f},{:.0f}-{:.0f},{:.0f})", b.name, b.rect.Min.x, b.rect.Min.y,
                           b.rect.Max.x, b.rect.Max.y);
    };
    std::vector<Box> texts, controls;
    std::vector<std::string> out;
    auto past_side = [&](const Box& b) {
        if (b.rect.Min.x < area.Min.x - 1 || b.rect.Max.x > area.Max.x + 1)
            out.push_back(text(b) + " / the view's side");
    };
    for (const gui::Shape& s : shapes)
        if (s.kind == gui::ShapeKind::Text && s.text.find_first_not_of(' ') != std::string::npos &&
            overlap(seen(s.rect), s.rect)) {
            past_side({s.text, s.rect});
            texts.push_back({s.text, seen(s.rect)});
        }
    for (const gui::WidgetInfo& w : widgets)
        if (overlap(seen(w.rect), w.rect)) {
            past_side({"control " + w.label, w.rect});
            controls.push_back({"control " + w.label, seen(w.rect)});
        }
    for (size_t i = 0; i < texts.size(); ++i) {
        for (size_t j = i + 1; j < texts.size(); ++j)
            if (overlap(texts[i].rect, texts[j].rect))
                out.push_back(text(texts[i]) + " / " + text(texts[j]));
        for (const Box& c : controls) {
            ImRect holder = c.rect;
            holder.Expand(1);
            if (overlap(texts[i].rect, c.rect) && !holder.Contains(texts[i].rect))
                out.push_back(text(texts[i]) + " / " + text(c));
        }
    }
    return out;
}

} // namespace vorna::test
