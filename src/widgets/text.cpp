#include "widgets/text.h"

#include <cstdio>

#include "base/text.h"
#include "widgets/focus.h"

namespace vorna {

gui::Galley ellipsis_text(gui::Ui& ui, std::string_view text, const FontId& font, Color color, float width) {
    return gui::layout_elided(ui.ctx(), text, font, color, width);
}

gui::Response text_link(gui::Ui& ui, gui::Id id, ImVec2 top_left, std::string_view text, const FontId& font,
                        Color color, float width) {
    gui::Galley g = ellipsis_text(ui, text, font, color, width);
    ImRect rect(top_left, ImVec2(top_left.x + g.size.x, top_left.y + g.size.y));
    gui::Response r = ui.interact(rect, id, gui::SenseClick | gui::SenseFocus);
    gui::WidgetInfo info;
    info.role = gui::Role::Link;
    info.enabled = ui.enabled();
    info.label = std::string(text);
    ui.widget_info(r, std::move(info));
    focus_ring(ui, r);
    bool hot = r.hovered && hover_effects_on();
    Color c = hot ? look().colors.text : color;
    gui::Painter p = ui.painter();
    p.text(top_left, g, c);
    if (hot)
        p.line(ImVec2(rect.Min.x, rect.Max.y - 1), ImVec2(rect.Max.x, rect.Max.y - 1), gui::Stroke{1, c});
    hand_on_hover(ui, r);
    return r;
}

ArtistLinks artist_links(gui::Ui& ui, gui::Id salt, ImVec2 top_left, const Track& track, const FontId& font,
                         Color color, float width) {
    ArtistLinks out;
    out.main = text_link(ui, gui::make_id(salt, "main-artist"), top_left, track.artist.name, font, color, width);
    float x = out.main.rect.Max.x;
    const float limit = top_left.x + width;
    for (size_t i = 0; i < track.featured.size(); ++i) {
        if (limit - x < 30)
            break;
        gui::Galley comma = gui::layout_elided(ui.ctx(), ", ", font, color, 1e6f);
        ui.painter().text(ImVec2(x, top_left.y), comma);
        x += comma.size.x;
        gui::Id id = gui::make_id(gui::make_id(salt, "feat"), static_cast<uint64_t>(i));
        gui::Response r = text_link(ui, id, ImVec2(x, top_left.y), track.featured[i].name, font, color, limit - x);
        x = r.rect.Max.x;
        if (r.clicked)
            out.featured_clicked = track.featured[i];
    }
    return out;
}

std::string relative_age_text(uint64_t time, uint64_t now) {
    uint64_t age = time > now ? 0 : now - time;
    if (age < 86400)
        return "Today";
    if (age < 172800)
        return "Yesterday";
    if (age < 604800)
        return std::to_string(age / 86400) + " days ago";
    if (age < 1209600)
        return "1 week ago";
    if (age < 2419200)
        return std::to_string(age / 604800) + " weeks ago";
    // Civil date from the day number (proleptic Gregorian, UTC).
    int64_t z = static_cast<int64_t>(time / 86400) + 719468;
    int64_t era = z / 146097;
    int64_t doe = z - era * 146097;
    int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t y = yoe + era * 400;
    int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    int64_t mp = (5 * doy + 2) / 153;
    int64_t d = doy - (153 * mp + 2) / 5 + 1;
    int64_t m = mp < 10 ? mp + 3 : mp - 9;
    if (m <= 2)
        ++y;
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    return std::string(months[m - 1]) + " " + std::to_string(d) + ", " + std::to_string(y);
}

namespace {
std::string one_decimal(double v, const char* unit) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.1f", v); // rounds the exact binary value, halves to even
    std::string s = buf;
    if (s.size() >= 2 && s.compare(s.size() - 2, 2, ".0") == 0)
        s.resize(s.size() - 2);
    return s + unit;
}
} // namespace

std::string compact_count(uint64_t count) {
    if (count < 1000)
        return std::to_string(count);
    if (count < 1000000)
        return one_decimal(static_cast<double>(count) / 1000.0, "K");
    return one_decimal(static_cast<double>(count) / 1000000.0, "M");
}

std::string format_thousands(uint64_t count) {
    std::string digits = std::to_string(count);
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    return out;
}

std::string normalize_query(std::string_view text) {
    std::string folded = fold_text(text);
    std::string out;
    size_t i = 0;
    while (i < folded.size()) {
        while (i < folded.size() && std::isspace(static_cast<unsigned char>(folded[i])))
            ++i;
        size_t start = i;
        while (i < folded.size() && !std::isspace(static_cast<unsigned char>(folded[i])))
            ++i;
        if (i > start) {
            if (!out.empty())
                out += ' ';
            out.append(folded, start, i - start);
        }
    }
    return out;
}

} // namespace vorna
