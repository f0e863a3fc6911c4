#include "themes/toml_ascii.h"

#include <algorithm>
#include <optional>

#include <fmt/format.h>

#include "base/unicode.h"

namespace vorna {

namespace {

constexpr std::string_view bare_key_rule = "bare keys may only use ASCII letters, digits, '-' and '_'";
constexpr std::string_view beyond_ascii_in_value =
    "characters beyond ASCII may only stand in strings and comments";

bool ascii(char c) {
    return static_cast<unsigned char>(c) < 0x80;
}

bool bare_key_char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

bool ascii_key_start(char c) {
    return bare_key_char(c) || c == '"' || c == '\'';
}

// Characters of a bare key or value; a quote straight after one opens no string for the reader, which
// reads on through it as the same bare text.
bool bare_char(char c) {
    return bare_key_char(c) || c == '+' || c == ':';
}

bool digit(char c) {
    return c >= '0' && c <= '9';
}
bool hex_digit(char c) {
    return digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// A run of digits, an underscore only between two; moves i past it.
bool digit_run(std::string_view v, size_t& i, bool (*is_digit)(char)) {
    if (i >= v.size() || !is_digit(v[i]))
        return false;
    for (++i; i < v.size(); ++i)
        if (v[i] == '_' && i + 1 < v.size() && is_digit(v[i + 1]))
            ++i;
        else if (!is_digit(v[i]))
            break;
    return true;
}

bool fixed_digits(std::string_view v, size_t& i, size_t n) {
    for (size_t k = 0; k < n; ++k, ++i)
        if (i >= v.size() || !digit(v[i]))
            return false;
    return true;
}

// HH:MM, HH:MM:SS or HH:MM:SS.fraction.
bool time_at(std::string_view v, size_t& i) {
    if (!fixed_digits(v, i, 2) || i >= v.size() || v[i++] != ':' || !fixed_digits(v, i, 2))
        return false;
    if (i < v.size() && v[i] == ':') {
        ++i;
        if (!fixed_digits(v, i, 2))
            return false;
        if (i < v.size() && v[i] == '.') {
            ++i;
            if (i >= v.size() || !digit(v[i]))
                return false;
            while (i < v.size() && digit(v[i]))
                ++i;
        }
    }
    return true;
}

bool date_time(std::string_view v) {
    size_t i = 0;
    if (v.size() > 2 && v[2] == ':')
        return time_at(v, i) && i == v.size();
    if (!fixed_digits(v, i, 4) || i >= v.size() || v[i++] != '-' || !fixed_digits(v, i, 2) || i >= v.size() ||
        v[i++] != '-' || !fixed_digits(v, i, 2))
        return false;
    if (i == v.size())
        return true;
    if ((v[i] != 'T' && v[i] != 't' && v[i] != ' ') || !time_at(v, ++i))
        return false;
    if (i < v.size() && (v[i] == 'Z' || v[i] == 'z'))
        ++i;
    else if (i < v.size() && (v[i] == '+' || v[i] == '-'))
        if (!fixed_digits(v, ++i, 2) || i >= v.size() || v[i++] != ':' || !fixed_digits(v, i, 2))
            return false;
    return i == v.size();
}

bool number(std::string_view v) {
    size_t i = 0;
    if (v.size() > 2 && v[0] == '0' && (v[1] == 'o' || v[1] == 'b')) {
        i = 2;
        return digit_run(
                   v, i,
                   v[1] == 'o' ? +[](char c) { return c >= '0' && c <= '7'; }
                               : +[](char c) { return c == '0' || c == '1'; }) &&
               i == v.size();
    }
    if (!v.empty() && (v[0] == '+' || v[0] == '-'))
        ++i;
    if (v.substr(i) == "inf" || v.substr(i) == "nan")
        return true;
    if (v.substr(i, 2) == "0x") { // an integer, or with the reader's switch a hexadecimal float
        i += 2;
        if (!digit_run(v, i, hex_digit))
            return false;
        if (i == v.size())
            return v[0] != '+' && v[0] != '-';
        if (v[i] == '.' && !digit_run(v, ++i, hex_digit))
            return false;
        if (i >= v.size() || (v[i] != 'p' && v[i] != 'P'))
            return false;
        if (++i < v.size() && (v[i] == '+' || v[i] == '-'))
            ++i;
        return digit_run(v, i, digit) && i == v.size();
    }
    if (i < v.size() && v[i] == '0')
        ++i;
    else if (!digit_run(v, i, digit))
        return false;
    if (i < v.size() && v[i] == '.' && !digit_run(v, ++i, digit))
        return false;
    if (i < v.size() && (v[i] == 'e' || v[i] == 'E')) {
        if (++i < v.size() && (v[i] == '+' || v[i] == '-'))
            ++i;
        if (!digit_run(v, i, digit))
            return false;
    }
    return i == v.size();
}

// The reader sorts a bare value by the characters in it and then assumes its shape, so a value
// that is no boolean, number, date or time never reaches it.
bool bare_value(std::string_view v) {
    return v == "true" || v == "false" || number(v) || date_time(v);
}

bool value_end(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ',' || c == ']' || c == '}' || c == '#' ||
           c == '[' || c == '{' || c == '=' || !ascii(c);
}

// What comes before `at` on its line is valid UTF-8: the scan stops at the first fault.
size_t column_in(std::string_view text, size_t line_begin, size_t at) {
    return 1 + char_count(text.substr(line_begin, std::min(at, text.size()) - line_begin));
}

class Scanner {
public:
    // Room for the text as rewritten at most: a byte beyond ASCII becomes at most three, a quote or
    // backslash two.
    explicit Scanner(std::string_view text) : t_(text) {
        size_t grows = 0;
        for (const char c : text)
            grows += !ascii(c) ? 2 : c == '"' || c == '\\';
        out_.text.reserve(text.size() + grows);
    }

    std::variant<AsciiToml, TomlFault> run() {
        if (!document())
            return std::move(*fault_);
        out_.original = t_;
        return std::move(out_);
    }

private:
    // Only offsets: the column is counted when a fault is reported, since counting it for every
    // bracket would cost a long line the square of its length.
    struct Open {
        char bracket;
        size_t at, line, line_begin;
    };

    std::string_view t_;
    size_t i_ = 0, line_ = 1, line_begin_ = 0;
    size_t items_ = 0; // keys (each part of a dotted one), values and tables so far
    AsciiToml out_;
    std::optional<TomlFault> fault_;

    TomlPlace here(size_t at) const { return {line_, column_in(t_, line_begin_, at)}; }
    bool fail(size_t at, std::string_view what) {
        fault_ = TomlFault{std::string(what), here(at)};
        return false;
    }
    // One more key, value or table starting at `at`.
    bool item(size_t at) {
        if (++items_ <= toml_item_limit)
            return true;
        return fail(
            at, fmt::format("more than {} keys, values and tables, which no theme needs", toml_item_limit));
    }
    // Copies one ASCII byte; a newline starts the next line.
    void copy() {
        out_.text.push_back(t_[i_]);
        if (t_[i_++] == '\n')
            ++line_, line_begin_ = i_;
    }
    // Where the text and the original part ways in a string's content, and where they meet again;
    // places map back through these.
    void region_begins(AsciiToml::Anchor::Kind kind) { out_.anchors.push_back({out_.text.size(), i_, kind}); }
    void region_ends() { out_.anchors.push_back({out_.text.size(), i_, AsciiToml::Anchor::Kind::end}); }

    // The character beyond ASCII at i_, moving past it; none for ill-formed UTF-8.
    std::optional<char32_t> take_beyond_ascii() {
        bool bad = false;
        const size_t at = i_;
        const char32_t c =
            unicode_detail::decode(reinterpret_cast<const unsigned char*>(t_.data()), t_.size(), i_, bad);
        if (bad) {
            i_ = at;
            fail(at, "the text isn't valid UTF-8");
            return std::nullopt;
        }
        return c;
    }
    bool escape_beyond_ascii() {
        const auto c = take_beyond_ascii();
        if (!c)
            return false;
        // \uXXXX, or \UXXXXXXXX past the first plane.
        constexpr std::string_view digits = "0123456789ABCDEF";
        const bool wide = *c > 0xFFFF;
        out_.text += wide ? "\\U" : "\\u";
        for (int shift = wide ? 28 : 12; shift >= 0; shift -= 4)
            out_.text += digits[(*c >> shift) & 0xF];
        return true;
    }

    // A backslash in a basic string takes the next character with it; past ASCII that is no escape.
    bool backslash() {
        if (i_ + 1 < t_.size() && !ascii(t_[i_ + 1]))
            return fail(i_, "a backslash must start an escape sequence");
        copy();
        if (i_ < t_.size() && t_[i_] != '\n')
            copy();
        return true;
    }

    // From just past the opening quotes; ends past the closing ones, at a one-line string's line end
    // or at the end of the text (unclosed: the reader says so).
    bool basic_string(bool multi) {
        bool rewritten = false; // from the first character beyond ASCII on
        auto done = [&] {
            if (rewritten)
                region_ends();
            return true;
        };
        while (i_ < t_.size()) {
            const char c = t_[i_];
            if (multi && t_.substr(i_, 3) == "\"\"\"") {
                done();
                // Up to two more quotes still belong to the text.
                for (int n = 0; n < 5 && i_ < t_.size() && t_[i_] == '"'; ++n)
                    copy();
                return true;
            }
            if (!multi && (c == '"' || c == '\n')) {
                done();
                if (c == '"')
                    copy();
                return true;
            }
            if (c == '\\') {
                if (!backslash())
                    return false;
            } else if (!ascii(c)) {
                if (!rewritten)
                    region_begins(AsciiToml::Anchor::Kind::basic);
                rewritten = true;
                if (!escape_beyond_ascii())
                    return false;
            } else {
                copy();
            }
        }
        return done();
    }

    // A literal string beyond ASCII becomes the equal basic string; one in ASCII stays as it is.
    bool literal_string(bool multi) {
        const std::string_view close = multi ? "'''" : "'";
        size_t end = i_;
        while (end < t_.size() && t_.substr(end, close.size()) != close && (multi || t_[end] != '\n'))
            ++end;
        const bool closed = end < t_.size() && t_.substr(end, close.size()) == close;
        size_t past = closed ? end + close.size() : end;
        if (closed && multi)
            for (int n = 0; n < 2 && past < t_.size() && t_[past] == '\''; ++n)
                ++past, ++end;
        const std::string_view body = t_.substr(i_, end - i_);
        if (std::all_of(body.begin(), body.end(), ascii)) {
            while (i_ < past)
                copy();
            return true;
        }
        // The opening quotes, written already, turn to double quotes.
        std::fill(out_.text.end() - static_cast<std::ptrdiff_t>(close.size()), out_.text.end(), '"');
        region_begins(AsciiToml::Anchor::Kind::literal);
        while (i_ < end) {
            const char c = t_[i_];
            if (c == '\\' || c == '"') {
                out_.text.push_back('\\');
                copy();
            } else if (!ascii(c)) {
                if (!escape_beyond_ascii())
                    return false;
            } else {
                copy();
            }
        }
        region_ends();
        if (closed) {
            out_.text.append(close.size(), '"');
            i_ = past;
        }
        return true;
    }

    // A character beyond ASCII in a comment stands as as many question marks as it has bytes, so
    // the text and the original keep in step.
    bool comment() {
        while (i_ < t_.size() && t_[i_] != '\n') {
            if (ascii(t_[i_])) {
                copy();
            } else {
                const size_t at = i_;
                if (!take_beyond_ascii())
                    return false;
                out_.text.append(i_ - at, '?');
            }
        }
        return true;
    }

    bool header_starts_with_a_key(size_t at) {
        size_t j = at + 1;
        if (j < t_.size() && t_[j] == '[')
            ++j;
        while (j < t_.size() && (t_[j] == ' ' || t_[j] == '\t'))
            ++j;
        // The reader misbehaves on a header whose key starts with a character no key starts with.
        if (j < t_.size() && ascii(t_[j]) && !ascii_key_start(t_[j]) && t_[j] != ']')
            return fail(j, "a table header must start with a key");
        return true;
    }

    bool document() {
        std::vector<Open> open; // brackets and braces of values
        bool statement = true;  // at a line's start outside any value: a header or a key comes next
        bool key_next = true;   // a key comes next, else a value
        int header = 0;         // inside a table header: the number of its opening brackets
        while (i_ < t_.size()) {
            const char c = t_[i_];
            if (c == '\n') {
                copy();
                if (open.empty())
                    statement = key_next = true, header = 0;
                continue;
            }
            if (c == ' ' || c == '\t' || c == '\r') {
                copy();
                continue;
            }
            if (c == '#') {
                if (!comment())
                    return false;
                continue;
            }
            const bool after_bare = i_ > 0 && bare_char(t_[i_ - 1]);
            if ((c == '"' || c == '\'') && !after_bare) {
                if (!item(i_))
                    return false;
                const bool multi = t_.substr(i_, 3) == std::string(3, c);
                const size_t quotes = multi ? 3 : 1;
                for (size_t n = 0; n < quotes; ++n)
                    copy();
                if (!(c == '"' ? basic_string(multi) : literal_string(multi)))
                    return false;
                statement = false;
                continue;
            }
            if (!ascii(c)) {
                const size_t at = i_;
                if (!take_beyond_ascii())
                    return false;
                return fail(at, key_next || header ? bare_key_rule : beyond_ascii_in_value);
            }
            if (statement && c == '[') {
                if (!header_starts_with_a_key(i_) || !item(i_))
                    return false;
                header = i_ + 1 < t_.size() && t_[i_ + 1] == '[' ? 2 : 1;
                for (int n = 0; n < header; ++n)
                    copy();
                statement = false;
                key_next = true;
                continue;
            }
            if (header) {
                if (c == ']') {
                    copy();
                    if (header == 2 && i_ < t_.size() && t_[i_] == ']')
                        copy();
                    header = 0;
                    key_next = false;
                    continue;
                }
                if (!bare_key_char(c) && c != '.')
                    return fail(i_, bare_key_rule);
                if ((c == '.' || !after_bare) && !item(i_))
                    return false;
                copy();
                continue;
            }
            if (!key_next && !value_end(c)) {
                size_t end = i_;
                while (end < t_.size() && !value_end(t_[end]))
                    ++end;
                // A date and a time may stand apart by one space.
                if (end + 1 < t_.size() && t_[end] == ' ' && digit(t_[end + 1]) &&
                    date_time(t_.substr(i_, end - i_)) && end - i_ == 10)
                    for (++end; end < t_.size() && !value_end(t_[end]);)
                        ++end;
                const std::string_view value = t_.substr(i_, end - i_);
                if (!bare_value(value))
                    return fail(i_, fmt::format("\"{}\" is no string, number, date, time, true or false",
                                                value.substr(0, 40)));
                if (!item(i_))
                    return false;
                while (i_ < end)
                    copy();
                statement = false;
                continue;
            }
            if (key_next && !bare_key_char(c) && c != '.' && c != '=' &&
                !(c == '}' && !open.empty() && open.back().bracket == '{'))
                return fail(i_, bare_key_rule);
            if ((c == '[' || c == '{' || c == '.' || (key_next && bare_key_char(c) && !after_bare)) &&
                !item(i_))
                return false;
            if (c == '[' || c == '{') {
                open.push_back({c, i_, line_, line_begin_});
                key_next = c == '{';
            } else if (c == ']' || c == '}') {
                const char opener = c == ']' ? '[' : '{';
                if (open.empty())
                    return fail(i_, fmt::format("unbalanced brackets: '{}' with nothing open", c));
                if (open.back().bracket != opener)
                    return fail(i_, fmt::format("unbalanced brackets: '{}' after an open '{}'", c,
                                                open.back().bracket));
                open.pop_back();
                key_next = false;
            } else if (c == ',') {
                key_next = !open.empty() && open.back().bracket == '{';
            } else if (c == '=') {
                key_next = false;
            }
            statement = false;
            copy();
        }
        if (!open.empty()) {
            const Open& o = open.back();
            fault_ = TomlFault{fmt::format("unbalanced brackets: '{}' is never closed", o.bracket),
                               {o.line, column_in(t_, o.line_begin, o.at)}};
            return false;
        }
        return true;
    }
};

} // namespace

TomlPlace AsciiToml::original_place(TomlPlace in_text) const {
    size_t line_begin = 0;
    for (size_t line = 1; line < in_text.line; ++line) {
        const size_t nl = text.find('\n', line_begin);
        if (nl == std::string::npos)
            return in_text;
        line_begin = nl + 1;
    }
    const size_t at = std::min(text.size(), line_begin + (in_text.column > 0 ? in_text.column - 1 : 0));
    // Through the last anchor at or before it: copied text runs on one for one; in a rewritten
    // string's content each character of the original stands for one byte of the text, two for a
    // backslash or quote that a literal string escapes, six or ten for one beyond ASCII, and a place
    // inside such a stand-in maps to its character's start.
    auto after = std::upper_bound(anchors.begin(), anchors.end(), at,
                                  [](size_t a, const Anchor& p) { return a < p.text; });
    size_t original_at = at;
    if (after != anchors.begin()) {
        const Anchor& a = *std::prev(after);
        if (a.kind == Anchor::Kind::end) {
            original_at = a.original + (at - a.text);
        } else {
            const size_t end = after != anchors.end() ? after->original : original.size();
            size_t t = a.text;
            original_at = a.original;
            while (original_at < end) {
                const auto c = static_cast<unsigned char>(original[original_at]);
                size_t bytes = 1, width = 1;
                if (c >= 0x80) {
                    bytes = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
                    width = bytes == 4 ? 10 : 6;
                } else if (a.kind == Anchor::Kind::literal && (c == '\\' || c == '"')) {
                    width = 2;
                }
                if (t + width > at)
                    break;
                t += width;
                original_at += bytes;
            }
        }
    }
    original_at = std::min(original_at, original.size());
    const size_t nl = original_at == 0 ? std::string_view::npos : original.rfind('\n', original_at - 1);
    return {in_text.line, column_in(original, nl == std::string_view::npos ? 0 : nl + 1, original_at)};
}

std::variant<AsciiToml, TomlFault> ascii_toml(std::string_view text) {
    return Scanner(text).run();
}

} // namespace vorna
