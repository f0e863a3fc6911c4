#include "widgets/text.h"

#include <cstdio>

#include "base/text.h"
#include "base/unicode.h"
#include "gui/text_shaping.h"
#include "widgets/focus.h"

namespace vorna {

gui::Galley ellipsis_text(gui::Ui& ui, std::string_view text, const FontId& font, Color color, float width) {
    return gui::layout_elided(ui.ctx(), text, font, color, width);
}

namespace {

// The paragraph as one line, whatever its length.
std::string paragraph_text(std::string_view text) {
    return gui::one_line_text(text, true);
}

// Measures lines as they are built. Plain text is measured a piece at a time onto the width so
// far, which sums exactly as measuring the line whole; text that is shaped is measured whole,
// since its pieces may join differently.
struct LineMeasure {
    gui::Ctx& ctx;
    const FontId& font;
    bool shaped;

    float whole(std::string_view line) const { return gui::text_width_after(ctx, 0, line, font); }
    // The width of line + sep + piece, line being line_w wide.
    float joined(std::string_view line, float line_w, std::string_view sep, std::string_view piece) const {
        if (shaped)
            return whole(std::string(line).append(sep).append(piece));
        return gui::text_width_after(ctx, gui::text_width_after(ctx, line_w, sep, font), piece, font);
    }
    // The bytes of the longest beginning of word (one character at least) that fits in width.
    size_t fitting_prefix(std::string_view word, float width) const {
        size_t fit = 0, pos = 0;
        float w = 0;
        while (pos < word.size()) {
            const size_t start = pos;
            next_char(word, pos);
            const float next = shaped ? whole(word.substr(0, pos))
                                      : gui::text_width_after(ctx, w, word.substr(start, pos - start), font);
            if (fit > 0 && next > width)
                break;
            fit = pos;
            w = next;
        }
        return fit;
    }
};

struct Line {
    std::string text; // in logical order
    float width = 0;
    size_t start = 0; // where it begins in the paragraph
};

// Words join a line while the line with them still fits; a word wider than the whole width goes
// on lines of its own, broken where the width ends, unless it is kept whole.
std::vector<Line> break_lines(const LineMeasure& m, std::string_view one, float width, bool keep_long_words) {
    std::vector<Line> lines;
    Line line;
    auto take_word = [&](std::string_view word, size_t at) {
        while (!word.empty()) {
            const float w = m.whole(word);
            if (w <= width || keep_long_words) {
                line = Line{std::string(word), w, at};
                return;
            }
            const size_t cut = m.fitting_prefix(word, width);
            lines.push_back(Line{std::string(word.substr(0, cut)), m.whole(word.substr(0, cut)), at});
            word.remove_prefix(cut);
            at += cut;
        }
        line = Line{{}, 0, at};
    };
    size_t pos = 0;
    while (pos < one.size()) {
        size_t end = one.find(' ', pos);
        if (end == std::string::npos)
            end = one.size();
        const std::string_view word = one.substr(pos, end - pos);
        if (line.text.empty()) {
            take_word(word, pos);
        } else if (const float w = m.joined(line.text, line.width, " ", word); w > width) {
            lines.push_back(std::move(line));
            take_word(word, pos);
        } else {
            line.text.append(" ").append(word);
            line.width = w;
        }
        pos = end + 1;
    }
    if (!line.text.empty() || lines.empty())
        lines.push_back(std::move(line));
    return lines;
}

} // namespace

std::vector<gui::Galley> wrapped_lines(gui::Ctx& ctx, std::string_view text, const FontId& font, Color color,
                                       float width, size_t max_lines) {
    const std::string one = paragraph_text(text);
    const LineMeasure m{ctx, font, gui::needs_shaping(one)};
    std::vector<Line> lines = break_lines(m, one, width, false);
    std::vector<gui::Galley> out;
    const bool cut = max_lines > 0 && lines.size() > max_lines;
    const size_t kept = cut ? max_lines - 1 : lines.size();
    out.reserve(kept + (cut ? 1 : 0));
    for (size_t i = 0; i < kept; ++i) {
        gui::Galley g;
        g.font = font;
        g.color = color;
        std::string shown;
        g.text = m.shaped && gui::display_line(lines[i].text, shown) ? std::move(shown) : std::move(lines[i].text);
        g.size = ImVec2(lines[i].width, font.size);
        out.push_back(std::move(g));
    }
    if (cut) {
        // The rest of the paragraph on the last line, cut where the width ends.
        gui::Galley g = gui::layout_elided(ctx, std::string_view(one).substr(lines[kept].start), font, color, width);
        g.elided = true;
        out.push_back(std::move(g));
    }
    return out;
}

std::vector<std::string> wrapped_texts(gui::Ctx& ctx, std::string_view text, const FontId& font, float width,
                                       bool keep_long_words) {
    const std::string one = paragraph_text(text);
    std::vector<std::string> out;
    for (Line& l : break_lines(LineMeasure{ctx, font, gui::needs_shaping(one)}, one, width, keep_long_words))
        out.push_back(std::move(l.text));
    return out;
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
