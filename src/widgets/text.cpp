#include "widgets/text.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <functional>
#include <unordered_map>
#include <utility>

#include "base/text.h"
#include "base/unicode.h"
#include "gui/fonts.h"
#include "gui/text_advances.h"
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

// A line as the bytes of the paragraph it holds, in logical order.
struct Line {
    size_t start = 0; // where it begins in the paragraph
    size_t size = 0;
    float width = 0;
    std::string shown; // of shaped text: the form it is drawn in
};

// Measures lines as they are built. Plain text is measured a character at a time onto the width so
// far, which sums exactly as measuring the line whole; text that is shaped is measured whole,
// since its pieces may join differently.
class LineMeasure {
public:
    LineMeasure(gui::Ctx& ctx, const FontId& font, std::string_view paragraph)
        : ctx_(ctx), font_(font), shaped_(gui::needs_shaping(paragraph)), advance_(ctx, font) {
        if (!shaped_)
            ctx.fonts().note(font,
                             paragraph); // the glyphs a bake must bring, as measuring each line notes them
    }
    // For many paragraphs in turn, each told whether it is shaped; noting their glyphs is the caller's.
    LineMeasure(gui::Ctx& ctx, const FontId& font) : ctx_(ctx), font_(font), shaped_(false), advance_(ctx, font) {}
    void set_shaped(bool shaped) { shaped_ = shaped; }
    bool shaped() const { return shaped_; }

    // Plain text: width plus the advances of text.
    float after(float width, std::string_view text) const {
        size_t pos = 0;
        while (pos < text.size())
            width += advance_(next_char(text, pos));
        return width;
    }
    // Shaped text: the line's width, its shown form in shown.
    float shaped_width(std::string_view line, std::string& shown) const {
        shown = gui::shape_line(line);
        return gui::shown_text_width(ctx_, shown, font_);
    }
    Line whole(std::string_view text, size_t at) const {
        Line l{at, text.size(), 0, {}};
        l.width = shaped_ ? shaped_width(text, l.shown) : after(0, text);
        return l;
    }
    // The width of a line of that text and width + sep + piece (for shaped text its shown form in shown).
    float joined(std::string_view line, float width, std::string_view sep, std::string_view piece,
                 std::string& shown) const {
        if (shaped_)
            return shaped_width(std::string(line).append(sep).append(piece), shown);
        return after(after(width, sep), piece);
    }
    // Plain text: the bytes of the longest beginning of word (one character at least) that fits in
    // width, stepping forward, and its width.
    std::pair<size_t, float> plain_cut(std::string_view word, float width) const {
        size_t fit = 0, pos = 0;
        float w = 0;
        while (pos < word.size()) {
            const float next = w + advance_(next_char(word, pos));
            if (fit > 0 && next > width)
                break;
            fit = pos;
            w = next;
        }
        return {fit, w};
    }
    // 0 for nothing.
    float advance(char32_t shown) const { return shown ? advance_(shown) : 0.0f; }

private:
    gui::Ctx& ctx_;
    const FontId& font_;
    bool shaped_;
    gui::CharAdvances advance_;
};

// A shaped word wider than the width, cut into lines of its own the way a plain one is: each line
// what is left up to the first character with which it would no longer fit, measured whole. What
// each character may add to a piece's width tells, stepping forward, which pieces surely fit and
// which surely do not (inside a piece a character is drawn as in the whole word; only the first and
// last letters, and the marks beyond them, lose a join); only those in between are measured, so
// that a word costs about one measure of each of its lines.
class ShapedCuts {
public:
    ShapedCuts(const LineMeasure& m, std::string_view word, float width) : m_(m), word_(word), width_(width) {
        const std::vector<gui::CharForms> forms = gui::char_forms(word);
        chars_.reserve(forms.size());
        inside_lo_.reserve(forms.size() + 1);
        inside_lo_.push_back(0);
        size_t pos = 0;
        for (const gui::CharForms& f : forms) {
            if (pos >= word.size())
                break;
            next_char(word, pos);
            Char c{pos, 0, 0, 0, 0, f.transparent};
            const float whole = m.advance(f.whole), inside = m.advance(f.inside);
            c.inside_lo = std::min(whole, inside);
            c.inside_hi = std::max(whole, inside);
            float end_lo = c.inside_lo, end_hi = c.inside_hi;
            for (const char32_t e : f.ends)
                if (e) {
                    end_lo = std::min(end_lo, m.advance(e));
                    end_hi = std::max(end_hi, m.advance(e));
                }
            c.end_lo = end_lo - c.inside_lo;
            c.end_hi = end_hi - c.inside_hi;
            inside_lo_.push_back(inside_lo_.back() + c.inside_lo);
            chars_.push_back(c);
        }
        for (size_t i = chars_.size(); i-- > 0;) {
            tail_narrower_ -= chars_[i].end_lo;
            if (!chars_[i].transparent)
                break;
        }
    }
    size_t chars() const { return chars_.size(); }

    // The end of the next line from character s, the line itself in out.
    size_t cut(size_t s, size_t at, Line& out) const {
        const size_t n = chars();
        // What is left goes on one line when it fits; it cannot while even its least is wider.
        double least_rest = inside_lo_[n] - inside_lo_[s] - tail_narrower_;
        for (size_t i = s; i < n; ++i) {
            least_rest += chars_[i].end_lo;
            if (!chars_[i].transparent)
                break;
        }
        if (least_rest <= width_ + slack()) {
            out = piece(s, n, at);
            if (out.width <= width_)
                return n;
        }
        // What the piece's characters add inside a piece, and what its ends may add or take away:
        // the characters up to its first letter and from its last letter on.
        double lo = 0, hi = 0, head_lo = 0, head_hi = 0, tail_lo = 0, tail_hi = 0;
        bool lettered = false;
        size_t measured = 0; // the length of out, when measured
        size_t j = s + 1;
        for (; j <= n; ++j) {
            const Char& c = chars_[j - 1];
            lo += c.inside_lo;
            hi += c.inside_hi;
            if (!lettered) {
                head_lo += c.end_lo;
                head_hi += c.end_hi;
                lettered = !c.transparent;
            } else if (!c.transparent) {
                tail_lo = c.end_lo;
                tail_hi = c.end_hi;
            } else {
                tail_lo += c.end_lo;
                tail_hi += c.end_hi;
            }
            if (j == s + 1)
                continue; // one character at least
            if (hi + head_hi + tail_hi < width_ - slack())
                continue;
            if (lo + head_lo + tail_lo > width_ + slack())
                break;
            Line p = piece(s, j, at);
            if (p.width > width_)
                break;
            out = std::move(p);
            measured = j;
        }
        const size_t e = j - 1;
        if (measured != e)
            out = piece(s, e, at);
        return e;
    }

private:
    struct Char {
        size_t end;                 // in bytes
        float inside_lo, inside_hi; // what it adds inside a piece, at least and at most
        float end_lo, end_hi;       // and what that changes by at a piece's end
        bool transparent;
    };

    // The piece from character s to e (exclusive).
    Line piece(size_t s, size_t e, size_t at) const {
        const size_t from = s == 0 ? 0 : chars_[s - 1].end;
        const std::string_view text = word_.substr(from, chars_[e - 1].end - from);
        Line l{at + from, text.size(), 0, {}};
        l.width = m_.shaped_width(text, l.shown);
        return l;
    }
    // Beyond the rounding of adding the advances in another order.
    double slack() const { return 1e-3 + 1e-5 * width_; }

    const LineMeasure& m_;
    std::string_view word_;
    float width_;
    std::vector<Char> chars_;
    std::vector<double> inside_lo_; // sums of inside_lo before each character
    double tail_narrower_ = 0;      // how much narrower the word's end may be at the end of a piece
};

// Words join a line while the line with them still fits; a word wider than the whole width goes
// on lines of its own, broken where the width ends, unless it is kept whole. Each line goes to
// take(Line&&) in turn, one at least.
template <class Take>
void break_lines(const LineMeasure& m, std::string_view one, float width, bool keep_long_words, Take&& take) {
    bool any = false;
    auto emit = [&](Line&& l) {
        any = true;
        take(std::move(l));
    };
    Line line;
    auto take_word = [&](std::string_view word, size_t at) {
        if (keep_long_words || word.empty()) {
            line = m.whole(word, at);
            return;
        }
        if (m.shaped()) {
            ShapedCuts cuts(m, word, width);
            for (size_t s = 0; s < cuts.chars();) {
                Line l;
                s = cuts.cut(s, at, l);
                if (s == cuts.chars() && l.width <= width) {
                    line = std::move(l);
                    return;
                }
                emit(std::move(l));
            }
        } else {
            while (!word.empty()) {
                const auto [cut, w] = m.plain_cut(word, width);
                if (cut == word.size() && w <= width) {
                    line = Line{at, word.size(), w, {}};
                    return;
                }
                emit(Line{at, cut, w, {}});
                word.remove_prefix(cut);
                at += cut;
            }
        }
        line = Line{at + word.size(), 0, 0, {}};
    };
    size_t pos = 0;
    std::string shown;
    while (pos < one.size()) {
        size_t end = one.find(' ', pos);
        if (end == std::string::npos)
            end = one.size();
        const std::string_view word = one.substr(pos, end - pos);
        if (line.size == 0) {
            take_word(word, pos);
        } else if (const float w = m.joined(one.substr(line.start, line.size), line.width, " ", word, shown);
                   w > width) {
            emit(std::move(line));
            take_word(word, pos);
        } else {
            line.size += 1 + word.size();
            line.shown = std::move(shown);
            line.width = w;
        }
        pos = end + 1;
    }
    if (line.size != 0 || !any)
        emit(std::move(line));
}

std::vector<Line> break_lines(const LineMeasure& m, std::string_view one, float width, bool keep_long_words) {
    std::vector<Line> lines;
    break_lines(m, one, width, keep_long_words, [&](Line&& l) { lines.push_back(std::move(l)); });
    return lines;
}

} // namespace

namespace {

std::vector<gui::Galley> lay_out_lines(gui::Ctx& ctx, std::string_view text, const FontId& font, Color color,
                                       float width, size_t max_lines) {
    const std::string one = paragraph_text(text);
    const LineMeasure m(ctx, font, one);
    std::vector<Line> lines = break_lines(m, one, width, false);
    std::vector<gui::Galley> out;
    const bool cut = max_lines > 0 && lines.size() > max_lines;
    const size_t kept = cut ? max_lines - 1 : lines.size();
    out.reserve(kept + (cut ? 1 : 0));
    for (size_t i = 0; i < kept; ++i) {
        gui::Galley g;
        g.font = font;
        g.color = color;
        g.text = m.shaped() ? std::move(lines[i].shown) : std::string(one, lines[i].start, lines[i].size);
        g.size = ImVec2(lines[i].width, font.size);
        out.push_back(std::move(g));
    }
    if (cut) {
        // The rest of the paragraph on the last line, cut where the width ends.
        gui::Galley g =
            gui::layout_elided(ctx, std::string_view(one).substr(lines[kept].start), font, color, width);
        g.elided = true;
        out.push_back(std::move(g));
    }
    return out;
}

std::vector<std::string> lay_out_texts(gui::Ctx& ctx, std::string_view text, const FontId& font, float width,
                                       bool keep_long_words) {
    const std::string one = paragraph_text(text);
    std::vector<std::string> out;
    break_lines(LineMeasure(ctx, font, one), one, width, keep_long_words,
                [&](Line&& l) { out.push_back(one.substr(l.start, l.size)); });
    return out;
}

// A paragraph as it was laid out, and what from.
struct KeptLayout {
    enum Kind : uint8_t { Lines, Texts, TextsKeepingLongWords };
    std::string text;
    FontId font;
    float width = 0;
    Color color;
    size_t max_lines = 0;
    Kind kind = Lines;
    uint64_t fonts = 0; // the fonts' generation
    double used = 0;
    std::shared_ptr<const std::vector<gui::Galley>> lines;
    std::shared_ptr<const std::vector<std::string>> texts;

    bool same(std::string_view t, const FontId& f, float w, Color c, size_t m, Kind k, uint64_t g) const {
        return fonts == g && width == w && kind == k && max_lines == m && color == c && font.size == f.size &&
               font.family == f.family && text == t;
    }
    size_t bytes() const {
        size_t n = sizeof(KeptLayout) + text.size();
        if (lines)
            for (const gui::Galley& g : *lines)
                n += sizeof(gui::Galley) + g.text.size();
        if (texts)
            for (const std::string& t : *texts)
                n += sizeof(std::string) + t.size();
        return n;
    }
};

// One context's kept layouts by a hash of what they were laid out from.
struct KeptLayouts {
    std::unordered_map<uint64_t, KeptLayout> entries;
    size_t bytes = 0;
    size_t after_sweep = 0; // bytes kept after the last sweep
    double swept = 0;
};

constexpr gui::Id kept_layouts_id = 0x6b77726c; // "kwrl"
constexpr double kept_idle_s = 10;
// Past this, what was kept goes, this frame's last: a long text that changes every frame cannot pile up.
constexpr size_t kept_bytes_limit = size_t{64} << 20;

uint64_t mixed(uint64_t h, uint64_t v) {
    return (h ^ v) * 0x100000001b3ull + (h >> 29);
}

template <class LayOut>
const KeptLayout& kept_layout(gui::Ctx& ctx, std::string_view text, const FontId& font, float width,
                              Color color, size_t max_lines, KeptLayout::Kind kind, LayOut lay_out) {
    auto* held = ctx.memory().get<std::shared_ptr<KeptLayouts>>(kept_layouts_id);
    if (!held) {
        ctx.memory().insert(kept_layouts_id, std::make_shared<KeptLayouts>());
        held = ctx.memory().get<std::shared_ptr<KeptLayouts>>(kept_layouts_id);
    }
    KeptLayouts& table = **held;
    const double now = ctx.time();
    const uint64_t fonts = ctx.fonts().generation();
    uint64_t key = std::hash<std::string_view>{}(text);
    key = mixed(key, std::hash<std::string_view>{}(font.family));
    key = mixed(key, std::bit_cast<uint32_t>(font.size));
    key = mixed(key, std::bit_cast<uint32_t>(width));
    key = mixed(key, std::bit_cast<uint32_t>(color));
    key = mixed(key, max_lines * 4 + kind);
    auto [it, fresh] = table.entries.try_emplace(key);
    KeptLayout& e = it->second;
    if (fresh || !e.same(text, font, width, color, max_lines, kind, fonts)) {
        if (!fresh)
            table.bytes -= e.bytes();
        e = KeptLayout{std::string(text), font, width, color, max_lines, kind, fonts, now, {}, {}};
        lay_out(e);
        table.bytes += e.bytes();
    }
    e.used = now;
    // Unused ones go once a second. Past the limit the others go, those of this frame last, once
    // half the limit was added since the last time, so that this costs little per text.
    const bool idle = now - table.swept > 1;
    const bool over =
        table.bytes > kept_bytes_limit && table.bytes >= table.after_sweep + kept_bytes_limit / 2;
    if (idle || over) {
        const auto sweep = [&](auto drop) {
            for (auto i = table.entries.begin(); i != table.entries.end();) {
                if (&i->second != &e && drop(i->second)) {
                    table.bytes -= i->second.bytes();
                    i = table.entries.erase(i);
                } else {
                    ++i;
                }
            }
        };
        if (idle) {
            table.swept = now;
            sweep([&](const KeptLayout& k) { return now - k.used > kept_idle_s; });
        }
        if (over) {
            sweep([&](const KeptLayout& k) { return k.used < now && table.bytes > kept_bytes_limit; });
            sweep([&](const KeptLayout&) { return table.bytes > kept_bytes_limit; });
        }
        table.after_sweep = table.bytes;
    }
    return e;
}

} // namespace

std::shared_ptr<const std::vector<gui::Galley>> kept_wrapped_lines(gui::Ctx& ctx, std::string_view text,
                                                                   const FontId& font, Color color,
                                                                   float width, size_t max_lines) {
    return kept_layout(ctx, text, font, width, color, max_lines, KeptLayout::Lines,
                       [&](KeptLayout& e) {
                           e.lines = std::make_shared<const std::vector<gui::Galley>>(
                               lay_out_lines(ctx, text, font, color, width, max_lines));
                       })
        .lines;
}

size_t kept_layout_count(gui::Ctx& ctx) {
    const auto* held = ctx.memory().get<std::shared_ptr<KeptLayouts>>(kept_layouts_id);
    return held ? (*held)->entries.size() : 0;
}

std::vector<gui::Galley> wrapped_lines(gui::Ctx& ctx, std::string_view text, const FontId& font, Color color,
                                       float width, size_t max_lines) {
    return *kept_wrapped_lines(ctx, text, font, color, width, max_lines);
}

size_t wrapped_line_count(gui::Ctx& ctx, std::string_view text, const FontId& font, float width) {
    const std::string one = paragraph_text(text);
    size_t n = 0;
    break_lines(LineMeasure(ctx, font, one), one, width, false, [&](Line&&) { ++n; });
    return n;
}

std::vector<std::string> wrapped_texts(gui::Ctx& ctx, std::string_view text, const FontId& font, float width,
                                       bool keep_long_words) {
    const auto kind = keep_long_words ? KeptLayout::TextsKeepingLongWords : KeptLayout::Texts;
    return *kept_layout(ctx, text, font, width, Color{}, 0, kind, [&](KeptLayout& e) {
                e.texts = std::make_shared<const std::vector<std::string>>(
                    lay_out_texts(ctx, text, font, width, keep_long_words));
            }).texts;
}

namespace {

// Whether making a paragraph of the text one line may change it: printable ASCII stays as it is.
bool maybe_unclean(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return (u < 0x20 && c != '\n') || u >= 0x7F;
    });
}

// Each paragraph of a text and where it starts: a line ends each, and a last line break ends the text.
template <class Each>
void each_paragraph(std::string_view text, Each&& each) {
    for (size_t start = 0; start < text.size();) {
        const size_t end = std::min(text.find('\n', start), text.size());
        each(text.substr(start, end - start), start);
        start = end + 1;
    }
}

// Whether any character a plain paragraph is measured by passes: as CharAdvances takes them.
template <class Pred>
bool any_measured_char(std::string_view p, Pred&& pred) {
    size_t pos = 0;
    while (pos < p.size()) {
        const auto u = static_cast<unsigned char>(p[pos]);
        const char32_t c = u < 0x80 ? (++pos, char32_t{u}) : next_char(p, pos);
        if (pred(c > 0xFFFF ? char16_t{0xFFFD} : static_cast<char16_t>(c)))
            return true;
    }
    return false;
}

// A paragraph's lines in turn to push(start, size, width, first), start counted from at.
template <class Push>
void wrap_paragraph(LineMeasure& m, std::string_view p, size_t at, float width, bool shaped, Push&& push) {
    m.set_shaped(shaped);
    bool first = true;
    break_lines(m, p, width, false, [&](Line&& l) {
        push(at + l.start, l.size, l.width, first);
        first = false;
    });
}

// One bit for each character of the first plane.
struct CharSet {
    std::vector<uint64_t> bits = std::vector<uint64_t>(1024);
    void add(char16_t c) { bits[c >> 6] |= uint64_t{1} << (c & 63); }
    bool has(char16_t c) const { return (bits[c >> 6] >> (c & 63)) & 1; }
};

} // namespace

bool WrappedParagraphs::update(gui::Ctx& ctx, std::string_view text, bool fresh, const FontId& font,
                               float width) {
    text = text.substr(0, std::min<size_t>(text.size(), UINT32_MAX)); // the rows' offsets are 32 bits
    const uint64_t fonts = ctx.fonts().generation();
    if (fresh || width != width_ || font.size != font_.size || font.family != font_.family) {
        if (fresh) {
            // What a longer text left is not kept for this one.
            std::vector<Row>().swap(rows_);
            cleaned_ = false;
            std::string().swap(clean_);
            if (maybe_unclean(text)) {
                std::string clean;
                clean.reserve(text.size());
                each_paragraph(text, [&](std::string_view p, size_t start) {
                    clean += paragraph_text(p);
                    if (start + p.size() < text.size())
                        clean += '\n';
                });
                if (clean != text) {
                    clean_ = std::move(clean);
                    cleaned_ = true;
                }
            }
        }
        font_ = font;
        width_ = width;
        fonts_ = fonts;
        lay_out(ctx, text);
        return true;
    }
    if (fonts == fonts_)
        return false;
    fonts_ = fonts;
    // A line is as wide as its characters' advances sum to: where none changed, none did.
    const gui::CharAdvances advance(ctx, font_);
    CharSet changed;
    size_t n = 0;
    for (auto& [c, was] : advances_)
        if (const float now = advance(c); now != was) {
            changed.add(c);
            was = now;
            ++n;
        }
    if (n == 0 && !shaped_)
        return false;
    if (n > 0 && n == advances_.size()) {
        lay_out(ctx, text);
        return true;
    }
    const std::string_view words = this->words(text);
    std::vector<Row> next;
    next.reserve(rows_.size());
    LineMeasure m(ctx, font_);
    size_t r = 0;
    each_paragraph(words, [&](std::string_view p, size_t start) {
        size_t end = r + 1;
        while (end < rows_.size() && !(rows_[end].bytes & first_bit))
            ++end;
        const bool shaped = rows_[r].bytes & shaped_bit;
        if (shaped || any_measured_char(p, [&](char16_t c) { return changed.has(c); })) {
            if (!shaped)
                ctx.fonts().note(font_, p);
            wrap_paragraph(m, p, start, width_, shaped, [&](size_t at, size_t size, float w, bool first) {
                next.push_back(row(at, size, w, first, shaped));
            });
        } else {
            next.insert(next.end(), rows_.begin() + static_cast<ptrdiff_t>(r),
                        rows_.begin() + static_cast<ptrdiff_t>(end));
        }
        r = end;
    });
    rows_ = std::move(next);
    widest_ = 0;
    for (const Row& row : rows_)
        widest_ = std::max(widest_, row.width);
    return true;
}

void WrappedParagraphs::lay_out(gui::Ctx& ctx, std::string_view text) {
    const std::string_view words = this->words(text);
    rows_.clear();
    rows_.reserve(static_cast<size_t>(std::count(words.begin(), words.end(), '\n')) + 1);
    LineMeasure m(ctx, font_);
    CharSet used;
    shaped_ = false;
    // The plain paragraphs' glyphs, noted a run at a time in their order among the shaped ones,
    // which measuring notes.
    size_t noted = 0;
    each_paragraph(words, [&](std::string_view p, size_t start) {
        const bool shaped = gui::needs_shaping(p);
        if (shaped) {
            ctx.fonts().note(font_, words.substr(noted, start - noted));
            noted = start + p.size();
            shaped_ = true;
        } else {
            any_measured_char(p, [&](char16_t c) {
                used.add(c);
                return false;
            });
        }
        wrap_paragraph(m, p, start, width_, shaped, [&](size_t at, size_t size, float w, bool first) {
            rows_.push_back(row(at, size, w, first, shaped));
        });
    });
    ctx.fonts().note(font_, words.substr(std::min(noted, words.size())));
    const gui::CharAdvances advance(ctx, font_);
    advances_.clear();
    for (size_t w = 0; w < used.bits.size(); ++w)
        for (uint64_t bits = used.bits[w]; bits; bits &= bits - 1) {
            const auto c = static_cast<char16_t>(w * 64 + static_cast<size_t>(std::countr_zero(bits)));
            advances_.emplace_back(c, advance(c));
        }
    widest_ = 0;
    for (const Row& row : rows_)
        widest_ = std::max(widest_, row.width);
}

WrappedParagraphs::Row WrappedParagraphs::row(size_t start, size_t size, float width, bool first, bool shaped) {
    const auto bytes = static_cast<uint32_t>(std::min<size_t>(size, size_bits));
    return Row{static_cast<uint32_t>(start), bytes | (first ? first_bit : 0) | (shaped ? shaped_bit : 0), width};
}

std::string_view WrappedParagraphs::line_text(std::string_view text, size_t i) const {
    return words(text).substr(rows_[i].start, rows_[i].bytes & size_bits);
}

gui::Galley WrappedParagraphs::line(std::string_view text, size_t i, Color color) const {
    gui::Galley g;
    g.font = font_;
    g.color = color;
    const std::string_view t = line_text(text, i);
    g.text = rows_[i].bytes & shaped_bit ? gui::shape_line(t) : std::string(t);
    g.size = ImVec2(rows_[i].width, font_.size);
    return g;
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
    out.main =
        text_link(ui, gui::make_id(salt, "main-artist"), top_left, track.artist.name, font, color, width);
    float x = out.main.rect.Max.x;
    const float limit = top_left.x + width;
    for (size_t i = 0; i < track.featured.size(); ++i) {
        if (limit - x < 30)
            break;
        gui::Galley comma = gui::layout_elided(ui.ctx(), ", ", font, color, 1e6f);
        ui.painter().text(ImVec2(x, top_left.y), comma);
        x += comma.size.x;
        gui::Id id = gui::make_id(gui::make_id(salt, "feat"), static_cast<uint64_t>(i));
        gui::Response r =
            text_link(ui, id, ImVec2(x, top_left.y), track.featured[i].name, font, color, limit - x);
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
