/*
 * Reads user.css into a ThemeStyles in one forward pass: comments are cut out, then each stretch
 * up to a "{" is a selector list and the text up to the next "}" its body. A selector picks a
 * part's PartStyle or, for :root, the shared radii, and the body's declarations are handed one by
 * one to a callback that sets optional fields there. Rules for the same part add up in text order,
 * so a field no rule has set stays empty. Selectors and values are views into the text or its
 * comment-free copy, so that storage must outlive the pass.
 */
#include "themes/user_css.h"

#include <bitset>
#include <cmath>
#include <utility>

#include <fmt/format.h>

#include "base/unicode.h"
#include "themes/notes.h"
#include "themes/numbers.h"

namespace vorna {

namespace {

// Shown to the user in the note on an unknown selector. It isn't built from part_names, so a
// change to the names there must be repeated here.
constexpr std::string_view part_list = ".sidebar .header .hero .player-bar .card .track-row .play-button";

// The size test must come first: without it the subtraction would wrap around and substr would
// throw.
bool ends_with(std::string_view s, std::string_view p) {
    return s.size() >= p.size() && s.substr(s.size() - p.size()) == p;
}

std::string without_comments(std::string_view text) {
    std::string out;
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t open = text.find("/*", pos);
        if (open == std::string_view::npos) {
            out.append(text.substr(pos));
            break;
        }
        out.append(text.substr(pos, open - pos));
        const size_t close = text.find("*/", open + 2);
        // An unclosed comment swallows the rest of the text; what came before it is already in
        // `out`.
        if (close == std::string_view::npos)
            break;
        pos = close + 2;
    }
    return out;
}

// Calls `f` with each piece of `s` between separators, empty ones included; no list is made, so a
// text of many pieces costs no more memory than a short one.
template <typename F> void each_piece(std::string_view s, char sep, F&& f) {
    for (size_t start = 0;;) {
        const size_t end = s.find(sep, start);
        f(s.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos)
            return;
        // When the text ends in a separator, `start` now equals its size, which substr allows, and
        // the last call gets an empty piece: "a;" gives "a" and "".
        start = end + 1;
    }
}

// Calls `f(property, value)` for each declaration of a rule body, in order (see parse_declarations).
template <typename F> void each_declaration(std::string_view body, F&& f) {
    each_piece(body, ';', [&](std::string_view piece) {
        // Only the first colon splits, so a value may hold more of them. " Color: red !important"
        // comes out as "color" and "red".
        const size_t colon = piece.find(':');
        if (colon == std::string_view::npos)
            return;
        const std::string prop = lowercase_text(trim_white_space(piece.substr(0, colon)));
        std::string_view value = trim_white_space(piece.substr(colon + 1));
        // A loop, since the mark may be repeated; 10 is its length. Trimming after each cut lets
        // the next test see the new end.
        while (ends_with(value, "!important")) {
            value.remove_suffix(10);
            value = trim_white_space(value);
        }
        if (!prop.empty() && !value.empty())
            f(prop, value);
    });
}

// The value up to its first white-space character.
std::string_view first_token(std::string_view v) {
    size_t pos = 0;
    while (pos < v.size()) {
        // next_char moves `pos` past the character it reads, so the offset is kept to cut in front
        // of the white space.
        const size_t at = pos;
        if (is_white_space(next_char(v, pos)))
            return v.substr(0, at);
    }
    return v;
}

// Tokens split at white space outside parentheses.
std::vector<std::string_view> border_tokens(std::string_view v) {
    // Parentheses hold a colour together: "1px solid rgb(1, 2, 3)" gives "1px", "solid" and
    // "rgb(1, 2, 3)". A stray ")" leaves the depth at 0, while an unclosed "(" makes the rest one
    // token.
    std::vector<std::string_view> out;
    int depth = 0;
    size_t start = 0, pos = 0;
    while (pos < v.size()) {
        const size_t at = pos;
        const char32_t c = next_char(v, pos);
        if (c == '(')
            ++depth;
        else if (c == ')')
            depth = depth > 0 ? depth - 1 : 0;
        else if (depth == 0 && is_white_space(c)) {
            // False at a run of white space or at the start, so no empty tokens are stored.
            if (at > start)
                out.push_back(v.substr(start, at - start));
            start = pos;
        }
    }
    if (v.size() > start)
        out.push_back(v.substr(start));
    return out;
}

bool ascii_equal_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = char(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

// True for the two keywords and for whole numbers from 600 up, with an optional plus sign: "+700"
// is bold, "599" and "6e2" aren't.
bool font_weight_bold(std::string_view value) {
    const std::string v = lowercase_text(trim_white_space(value));
    if (v == "bold" || v == "bolder")
        return true;
    std::string_view d = v;
    if (!d.empty() && d[0] == '+')
        d.remove_prefix(1);
    if (d.empty())
        return false;
    uint64_t n = 0;
    for (char c : d) {
        if (c < '0' || c > '9')
            return false;
        n = n * 10 + uint64_t(c - '0');
        // Checked after each digit, so `n` is below 2^32 before the next multiplication and a long
        // row of digits can't overflow the 64 bits.
        if (n > 4294967295ull)
            return false;
    }
    return n >= 600;
}

// Tokens that are neither a length nor a colour, such as "solid", are passed over without a note.
void apply_border(PartStyle& part, std::string_view value) {
    const std::string_view v = trim_white_space(value);
    if (v == "none" || v == "0") {
        part.border_width = 0.0f;
        return;
    }
    for (std::string_view token : border_tokens(v)) {
        if (auto w = parse_length(token))
            part.border_width = *w;
        else if (auto c = parse_color_ref(token))
            part.border_color = *c;
    }
    // The default of 1 applies only if no width is set yet, here or by an earlier declaration for
    // the part: "solid red" after a width of 3 keeps the 3.
    if (!part.border_width)
        part.border_width = 1.0f;
}

// Notes go to `notes` when given; a rule's later parts read the same declarations without them.
void apply_declaration(PartStyle& part, const std::string& prop, std::string_view value, FileNotes* notes) {
    auto cant_read = [&] {
        if (notes)
            notes->add("user.css: can't read \"{}: {}\"", excerpt(prop), excerpt(value));
    };
    // An unreadable value leaves the field as it was, so an earlier good declaration still holds.
    // The same goes for length_into.
    auto color_into = [&](std::optional<ColorRef>& field) {
        if (auto c = parse_color_ref(value))
            field = *c;
        else
            cant_read();
    };
    // The text is passed separately because radius and padding use just their first token: "4px
    // 8px" sets 4. A font size is read whole.
    auto length_into = [&](std::optional<float>& field, std::string_view text) {
        if (auto l = parse_length(text))
            field = *l;
        else
            cant_read();
    };
    // PartStyle has one border for all four sides, so each border-side property sets the whole
    // border and the last one in the text wins.
    if (prop == "background" || prop == "background-color")
        color_into(part.background);
    else if (prop == "color")
        color_into(part.color);
    else if (prop == "border-color")
        color_into(part.border_color);
    else if (prop == "border-width")
        part.border_width = parse_length(value);
    else if (prop == "border" || prop == "border-top" || prop == "border-right" || prop == "border-bottom" ||
             prop == "border-left")
        apply_border(part, value);
    else if (prop == "border-radius")
        length_into(part.border_radius, first_token(value));
    else if (prop == "padding")
        length_into(part.padding, first_token(value));
    else if (prop == "font-size")
        length_into(part.font_size, value);
    else if (prop == "font-weight")
        part.bold = font_weight_bold(value);
    else if (prop == "text-transform")
        part.uppercase = ascii_equal_case(value, "uppercase");
    else if (notes)
        notes->add("user.css: Vorna doesn't support \"{}\" (skipped)", excerpt(prop));
}

// Other custom properties are passed over silently; the "--" test must stay after the three known
// names, or it would catch them too.
void apply_root(ThemeStyles& styles, const std::string& prop, std::string_view value, FileNotes& notes) {
    if (prop == "--radius-sm")
        styles.radius_sm = parse_length(value);
    else if (prop == "--radius-md")
        styles.radius_md = parse_length(value);
    else if (prop == "--radius-lg")
        styles.radius_lg = parse_length(value);
    else if (prop.rfind("--", 0) == 0)
        return;
    else
        notes.add("user.css: :root only takes --radius-sm/md/lg (skipped {})", excerpt(prop));
}

// The part's index in part_names; none for any other selector.
std::optional<size_t> part_index(std::string_view selector) {
    // The match is exact, letter case included: ".card" gives 4, while ".Card" and ".card:hover"
    // give none.
    for (size_t i = 0; i < std::size(part_names); ++i) {
        const std::string_view p = part_names[i];
        if (selector.size() == p.size() + 1 && selector[0] == '.' && selector.substr(1) == p)
            return i;
    }
    return std::nullopt;
}

} // namespace

std::optional<float> parse_length(std::string_view text) {
    // The units in any letter case, read without a lower-cased copy: no character beyond ASCII
    // lower-cases to a digit, sign, point, "e", "p", "t" or "x", so the copy could change nothing.
    std::string_view s = trim_white_space(text);
    // Holds `s` by reference, so each loop test below sees the view as already shortened.
    auto ends_in = [&s](std::string_view unit) {
        return s.size() >= unit.size() && ascii_equal_case(s.substr(s.size() - unit.size()), unit);
    };
    while (ends_in("px"))
        s.remove_suffix(2);
    while (ends_in("pt"))
        s.remove_suffix(2);
    // Allows a space before the unit, as in "12 px".
    s = trim_white_space(s);
    auto n = parse_decimal(s);
    if (!n || !std::isfinite(*n) || *n < 0)
        return std::nullopt;
    const float f = static_cast<float>(*n);
    // A number can be finite before the conversion and still exceed the float range, which ends
    // near 3.4e38.
    if (!std::isfinite(f))
        return std::nullopt;
    return f;
}

// Copies each value into a string, so the result doesn't depend on `body` staying alive.
std::vector<std::pair<std::string, std::string>> parse_declarations(std::string_view body) {
    std::vector<std::pair<std::string, std::string>> out;
    each_declaration(body,
                     [&](const std::string& prop, std::string_view value) { out.emplace_back(prop, value); });
    return out;
}

ThemeStyles parse_user_css(std::string_view text, std::vector<std::string>& problems) {
    ThemeStyles styles;
    FileNotes notes(problems, "user.css");
    text = without_byte_order_mark(text);
    // Declared out here because `all` may view it until the last rule is read.
    std::string uncommented;
    std::string_view all = text;
    if (text.find("/*") != std::string_view::npos) {
        uncommented = without_comments(text);
        all = uncommented;
    }
    // Where the next rule's selector list begins, just past the last "}".
    size_t pos = 0;
    while (true) {
        const size_t open = all.find('{', pos);
        if (open == std::string_view::npos)
            break;
        const std::string_view selector_text = trim_white_space(all.substr(pos, open - pos));
        const size_t close = all.find('}', open + 1);
        if (close == std::string_view::npos) {
            // The doubled brace is fmt's escape for a single one. Rules read before this point are
            // kept.
            notes.add("user.css: missing }} after \"{}\"", excerpt(selector_text));
            break;
        }
        const std::string_view body = all.substr(open + 1, close - open - 1);
        pos = close + 1;
        // The body is read once for each part the rule names, however often it is named (and at most
        // once more for :root), and what it can't use is noted once for the rule, not once for each
        // of its selectors: a long list of selectors over a long body must not cost the one times
        // the other.
        bool root_read = false, part_noted = false;
        std::bitset<std::size(part_names)> parts_read;
        each_piece(selector_text, ',', [&](std::string_view piece) {
            const std::string_view selector = trim_white_space(piece);
            if (selector.empty())
                return;
            if (selector == ":root") {
                // The exchange marks :root as read and tells whether it already was, in one step.
                if (std::exchange(root_read, true))
                    return;
                each_declaration(body, [&](const std::string& prop, std::string_view value) {
                    apply_root(styles, prop, value, notes);
                });
            } else if (const auto index = part_index(selector)) {
                if (parts_read[*index])
                    return;
                parts_read.set(*index);
                // Makes the entry if the part is new, even when the body sets nothing; otherwise
                // this rule adds to what earlier rules set.
                PartStyle& part = styles.parts[std::string(part_names[*index])];
                // Only the first part named gets the notes. In ".card, .hero" the body is noted
                // for the card, and the hero reads it with a null pointer.
                FileNotes* noting = std::exchange(part_noted, true) ? nullptr : &notes;
                each_declaration(body, [&](const std::string& prop, std::string_view value) {
                    apply_declaration(part, prop, value, noting);
                });
            } else {
                notes.add("user.css: \"{}\" isn't a Vorna part ({})", excerpt(selector), part_list);
            }
        });
    }
    notes.finish();
    return styles;
}

} // namespace vorna
