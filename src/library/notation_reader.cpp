/*
 * Parses a text notation of records, lists, maps, tuples, options, texts and numbers by pulling
 * values straight from the characters at pos_, without building a tree. Callers open a group with
 * a begin_ call, then step through it with a Seq until the step returns false, reading what
 * follows each step. The first error stays in error_ and makes later reads fail, so a false from
 * such a loop means either the close or a failure, and ok() tells which. scratch_ is shared by the
 * text and number scans, so its contents last only until the next scan.
 */
#include "library/notation.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <fmt/format.h>

#include "base/unicode.h"
#include "library/notation_chars.h"

namespace vorna {

using namespace notation_chars;

namespace {

// None, or Some( a value read by read_one ).
template <class T, class ReadOne>
bool read_option(NotationReader& r, std::optional<T>& out, ReadOne read_one) {
    bool present = false;
    if (!r.begin_option(present))
        return false;
    if (!present) {
        out.reset();
        return true;
    }
    T value;
    if (!read_one(value))
        return false;
    // out is filled before the closing bracket is checked, so after a false return it may already
    // hold the new value.
    out = std::move(value);
    return r.end_some();
}

} // namespace

// Checks the whole text once, before any reading. On bad bytes the reader starts out failed, with
// pos_ on the first of them, so the scanners below can take multi-byte characters as well formed.
NotationReader::NotationReader(std::string_view text) : text_(text) {
    size_t bad = first_invalid_utf8(text);
    if (bad != std::string_view::npos) {
        pos_ = bad;
        fail("invalid UTF-8");
    }
}

bool NotationReader::count_held(size_t text_bytes, size_t free) {
    if (!held_.count(text_bytes, pos_, free))
        return fail(too_many_records_text);
    return ok();
}

// Records an error at pos_ and returns false, so callers can return its result directly. They
// first set pos_ back to the start of the token when the message should point there. Only the
// first error is kept.
bool NotationReader::fail(std::string_view what) {
    if (!error_.empty())
        return false;
    size_t line = 1, col = 1;
    size_t end = std::min(pos_, text_.size());
    for (size_t i = 0; i < end; ++i) {
        char c = text_[i];
        if (c == '\n') {
            ++line;
            col = 1;
        } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
            ++col;
        }
    }
    std::string found;
    if (pos_ >= text_.size())
        found = "the end of the text";
    else {
        size_t i = pos_;
        char32_t c = next_char(text_, i);
        // Control characters are shown by number, so a tab becomes U+0009.
        found = c < 0x20 || c == 0x7f ? fmt::format("U+{:04X}", static_cast<uint32_t>(c))
                                      : fmt::format("`{}`", text_.substr(pos_, i - pos_));
    }
    error_ = fmt::format("line {}, column {}: {} (found {})", line, col, what, found);
    return false;
}

// Moves past white space and comments. It is also the gate for the kept error: readers call it
// first and give up if it returns false. Reaching the end of the text counts as success, so the
// caller's next test has to notice it.
bool NotationReader::skip_ws() {
    if (!error_.empty())
        return false;
    const size_t n = text_.size();
    while (pos_ < n) {
        unsigned char c = static_cast<unsigned char>(text_[pos_]);
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') {
            ++pos_;
        } else if (c == '/' && pos_ + 1 < n && text_[pos_ + 1] == '/') {
            size_t nl = text_.find('\n', pos_);
            pos_ = nl == std::string_view::npos ? n : nl + 1;
        } else if (c == '/' && pos_ + 1 < n && text_[pos_ + 1] == '*') {
            size_t start = pos_;
            // Block comments nest: a second opening inside the first raises level to 2, and only
            // the close that brings it back to 0 ends the comment. start is kept so that an
            // unterminated comment is reported where it opens.
            int level = 0;
            while (pos_ < n) {
                if (text_[pos_] == '/' && pos_ + 1 < n && text_[pos_ + 1] == '*') {
                    ++level;
                    pos_ += 2;
                } else if (text_[pos_] == '*' && pos_ + 1 < n && text_[pos_ + 1] == '/') {
                    pos_ += 2;
                    if (--level == 0)
                        break;
                } else {
                    ++pos_;
                }
            }
            if (level != 0) {
                pos_ = start;
                return fail("unterminated block comment");
            }
        } else if (c == 0xC2 && pos_ + 1 < n && static_cast<unsigned char>(text_[pos_ + 1]) == 0x85) {
            pos_ += 2;
        } else if (c == 0xE2 && pos_ + 2 < n && static_cast<unsigned char>(text_[pos_ + 1]) == 0x80) {
            // With E2 80 before them, these bytes make U+200E, U+200F, U+2028 and U+2029: two
            // direction marks and the line and paragraph separators. Other characters that begin
            // with E2 80 end the white space.
            unsigned char d = static_cast<unsigned char>(text_[pos_ + 2]);
            if (d == 0x8E || d == 0x8F || d == 0xA8 || d == 0xA9)
                pos_ += 3;
            else
                break;
        } else {
            break;
        }
    }
    return true;
}

// Each level opened here needs one leave when it closes. The limit bounds the recursion of
// skip_value, which would otherwise grow with the input until the stack ran out. The number in the
// message is plain text and has to change along with notation_depth_limit.
bool NotationReader::enter() {
    if (++depth_ > notation_depth_limit)
        return fail("nesting deeper than 128 levels");
    return true;
}

bool NotationReader::peek_is(char c) {
    return pos_ < text_.size() && text_[pos_] == c;
}

bool NotationReader::expect(char c) {
    if (!skip_ws())
        return false;
    if (!peek_is(c))
        return fail(fmt::format("expected `{}`", c));
    ++pos_;
    return true;
}

// Scans a name at pos_ without skipping white space or reporting an error. On false pos_ has not
// moved, so callers can try another form or choose their own message.
bool NotationReader::scan_ident(std::string_view& out) {
    const size_t n = text_.size();
    if (pos_ >= n)
        return false;
    // The raw form r#type yields type, without its prefix. It is tested first because r alone can
    // also begin a plain name.
    if (text_[pos_] == 'r' && pos_ + 2 < n && text_[pos_ + 1] == '#' && raw_ident_char(text_[pos_ + 2])) {
        size_t start = pos_ + 2, i = start;
        while (i < n && raw_ident_char(text_[i]))
            ++i;
        out = text_.substr(start, i - start);
        pos_ = i;
        return true;
    }
    if (!ident_start(text_[pos_]))
        return false;
    size_t start = pos_, i = pos_ + 1;
    while (i < n && ident_char(text_[i]))
        ++i;
    out = text_.substr(start, i - start);
    pos_ = i;
    return true;
}

bool NotationReader::read_ident(std::string_view& out) {
    if (!skip_ws())
        return false;
    if (!scan_ident(out))
        return fail("expected a name");
    return true;
}

// The name may be left out, so Name(...) and a bare (...) are both taken, but a different name is
// an error. The level opened here is closed by next_field when it reaches the bracket.
bool NotationReader::begin_record(std::string_view name) {
    if (!skip_ws())
        return false;
    size_t at = pos_;
    std::string_view found;
    if (scan_ident(found) && found != name) {
        pos_ = at;
        return fail(fmt::format("expected a {} record", name));
    }
    if (!expect('('))
        return false;
    return enter();
}

// On true pos_ is in front of the field's value, which the caller must read or pass over with
// skip_value before calling again.
bool NotationReader::next_field(Seq& seq, std::string_view& key) {
    // A field value counts as a depth level of its own. Its end is known only when the caller asks
    // for the next field, so value_open remembers that a leave is owed. A record inside a field
    // thus uses two levels, one for the value and one for its brackets.
    if (seq.value_open) {
        leave();
        seq.value_open = false;
    }
    if (!skip_ws())
        return false;
    // A trailing comma is allowed but a leading one is not: (a: 1,) takes the comma, finds the
    // bracket and ends, while (,) fails for want of a field name.
    if (seq.first) {
        seq.first = false;
    } else if (peek_is(',')) {
        ++pos_;
        if (!skip_ws())
            return false;
    } else if (!peek_is(')')) {
        return fail("expected `,` or `)`");
    }
    if (peek_is(')')) {
        ++pos_;
        leave();
        return false;
    }
    if (!scan_ident(key))
        return fail("expected a field name");
    if (!expect(':'))
        return false;
    if (!enter())
        return false;
    seq.value_open = true;
    return true;
}

// Each field owns one bit of seen, so index 3 is the bit with value 8, and finding it already set
// means the field came twice. The index must be from 0 to 63, since a larger shift is undefined.
bool NotationReader::mark(uint64_t& seen, int index, std::string_view key) {
    uint64_t bit = uint64_t{1} << index;
    if (seen & bit)
        return fail(fmt::format("duplicate field `{}`", key));
    seen |= bit;
    return true;
}

bool NotationReader::begin_list() {
    if (!expect('['))
        return false;
    return enter();
}

// The separator before the next item of a list or map, or its close.
bool NotationReader::next_item(Seq& seq, char close) {
    // Unlike a field, an item gets no depth level of its own. With [1, 2,] this returns true
    // twice, then takes the last comma, meets the bracket, closes the level and returns false.
    if (!skip_ws())
        return false;
    if (seq.first) {
        seq.first = false;
    } else if (peek_is(',')) {
        ++pos_;
        if (!skip_ws())
            return false;
    } else if (!peek_is(close)) {
        return fail(close == ']' ? "expected `,` or `]`" : "expected `,` or `}`");
    }
    if (peek_is(close)) {
        ++pos_;
        leave();
        return false;
    }
    return true;
}

bool NotationReader::list_next(Seq& seq) {
    return next_item(seq, ']');
}

bool NotationReader::begin_map() {
    if (!expect('{'))
        return false;
    return enter();
}

// After each true the caller reads a key, calls colon and reads the value, in that order.
bool NotationReader::map_next(Seq& seq) {
    return next_item(seq, '}');
}

// Counts a map's entries by a trial run, for use straight after begin_map and before the first
// map_next: {1: 2, 3: 4} gives 2. The run has its own Seq and puts pos_ and depth_ back, so the
// real read starts as if nothing had happened. The price is an extra pass over the map, nested
// values included.
size_t NotationReader::map_entries_ahead() {
    if (!ok())
        return 0;
    const size_t pos = pos_;
    const int depth = depth_;
    size_t entries = 0;
    Seq seq;
    while (map_next(seq) && skip_value() && colon() && skip_value())
        ++entries;
    // A broken map gives 0 and its error is dropped, to be found by the real read. The clear
    // cannot lose an earlier error, since the function returns at the top if there was one.
    const bool clean = ok();
    pos_ = pos;
    depth_ = depth;
    error_.clear();
    return clean ? entries : 0;
}

bool NotationReader::colon() {
    return expect(':');
}

bool NotationReader::begin_tuple() {
    if (!expect('('))
        return false;
    return enter();
}

bool NotationReader::tuple_comma() {
    return expect(',');
}

// Takes one optional trailing comma, so (1, 2) and (1, 2,) end alike, and a surplus item fails
// here.
bool NotationReader::end_tuple() {
    if (!skip_ws())
        return false;
    if (peek_is(',')) {
        ++pos_;
        if (!skip_ws())
            return false;
    }
    if (!peek_is(')'))
        return fail("expected `)`");
    ++pos_;
    leave();
    return true;
}

// None is complete on return. After Some the caller must read one value and then call end_some,
// which takes the bracket and gives back the level.
bool NotationReader::begin_option(bool& present) {
    if (!skip_ws())
        return false;
    size_t at = pos_;
    std::string_view name;
    if (scan_ident(name)) {
        if (name == "None") {
            present = false;
            return true;
        }
        if (name == "Some") {
            present = true;
            if (!expect('('))
                return false;
            return enter();
        }
        pos_ = at;
    }
    return fail("expected `None` or `Some(...)`");
}

bool NotationReader::end_some() {
    if (!expect(')'))
        return false;
    leave();
    return true;
}

// Reads a quoted text with pos_ on its opening quote. A null out checks the text and moves past it
// without storing anything, as skip_value needs. Runs without an escape are appended whole, so out
// may hold part of the text when this fails.
bool NotationReader::scan_text(std::string* out) {
    const size_t n = text_.size();
    size_t start_quote = pos_;
    ++pos_; // opening quote
    for (;;) {
        size_t i = pos_;
        while (i < n && text_[i] != '"' && text_[i] != '\\')
            ++i;
        if (out)
            out->append(text_.data() + pos_, i - pos_);
        pos_ = i;
        if (i >= n) {
            pos_ = start_quote;
            return fail("unterminated text");
        }
        if (text_[i] == '"') {
            ++pos_;
            return true;
        }
        // An escape.
        if (i + 1 >= n) {
            pos_ = start_quote;
            return fail("unterminated text");
        }
        char e = text_[i + 1];
        pos_ = i + 2;
        char plain = 0;
        switch (e) {
        case '"':
            plain = '"';
            break;
        case '\'':
            plain = '\'';
            break;
        case '\\':
            plain = '\\';
            break;
        case 'n':
            plain = '\n';
            break;
        case 'r':
            plain = '\r';
            break;
        case 't':
            plain = '\t';
            break;
        case '0':
            plain = '\0';
            break;
        case 'u': {
            if (!peek_is('{')) {
                pos_ = i;
                return fail("malformed \\u escape");
            }
            ++pos_;
            uint32_t v = 0;
            int digits = 0;
            while (pos_ < n && hex_value(text_[pos_]) >= 0 && digits < 6) {
                v = v * 16 + static_cast<uint32_t>(hex_value(text_[pos_]));
                ++pos_;
                ++digits;
            }
            if (digits == 0 || !peek_is('}') || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) {
                pos_ = i;
                return fail("malformed \\u escape");
            }
            ++pos_;
            if (out)
                append_utf8(*out, static_cast<char32_t>(v));
            continue;
        }
        case 'x': {
            // One character from one or more \xHH escapes in a row.
            char bytes[4];
            // The first byte fixes how many are needed: C3 asks for 2, so \xC3\xA9 is the one
            // character é, while \x41 stands alone. need is at most 4, the size of bytes.
            size_t count = 0, need = 1;
            size_t at = i;
            for (;;) {
                if (pos_ + 2 > n || hex_value(text_[pos_]) < 0 || hex_value(text_[pos_ + 1]) < 0) {
                    pos_ = at;
                    return fail("malformed \\x escape");
                }
                unsigned char b =
                    static_cast<unsigned char>(hex_value(text_[pos_]) * 16 + hex_value(text_[pos_ + 1]));
                pos_ += 2;
                if (count == 0) {
                    need = b < 0x80                   ? 1
                           : (b >= 0xC2 && b <= 0xDF) ? 2
                           : (b >= 0xE0 && b <= 0xEF) ? 3
                           : (b >= 0xF0 && b <= 0xF4) ? 4
                                                      : 0;
                    if (need == 0) {
                        pos_ = at;
                        return fail("\\x escapes that are not one UTF-8 character");
                    }
                }
                bytes[count++] = static_cast<char>(b);
                if (count == need)
                    break;
                if (pos_ + 2 > n || text_[pos_] != '\\' || text_[pos_ + 1] != 'x') {
                    pos_ = at;
                    return fail("\\x escapes that are not one UTF-8 character");
                }
                pos_ += 2;
            }
            // The first byte does not settle everything: E0 80 80 has the right length but is an
            // overlong form, which is refused here.
            if (first_invalid_utf8(std::string_view(bytes, count)) != std::string_view::npos) {
                pos_ = at;
                return fail("\\x escapes that are not one UTF-8 character");
            }
            if (out)
                out->append(bytes, count);
            continue;
        }
        default:
            pos_ = i;
            return fail("unknown escape");
        }
        if (out)
            out->push_back(plain);
    }
}

// Puts the contents into scratch_ as they stand, without decoding escapes. The text ends at the
// first quote followed by as many # as came before it. In r#"a"b"# the quote after a has none
// behind it, so the search goes on to the next one; counted from the r, the contents run from 3 up
// to 6 and give a"b.
bool NotationReader::scan_raw_text() {
    // r"..." or r#"..."# with any number of #.
    const size_t n = text_.size();
    size_t start = pos_;
    size_t i = pos_ + 1, hashes = 0;
    while (i < n && text_[i] == '#') {
        ++hashes;
        ++i;
    }
    if (i >= n || text_[i] != '"')
        return fail("malformed raw text");
    ++i;
    for (;;) {
        size_t q = text_.find('"', i);
        if (q == std::string_view::npos) {
            pos_ = start;
            return fail("unterminated text");
        }
        size_t k = 0;
        while (k < hashes && q + 1 + k < n && text_[q + 1 + k] == '#')
            ++k;
        if (k == hashes) {
            scratch_.assign(text_.data() + start + 2 + hashes, q - (start + 2 + hashes));
            pos_ = q + 1 + hashes;
            return true;
        }
        i = q + 1;
    }
}

bool NotationReader::read_text(std::string& out) {
    if (!skip_ws())
        return false;
    out.clear();
    if (peek_is('"'))
        return scan_text(&out);
    // The quote after the # signs tells a raw text from a raw name: r#"a"# is read, while r#a is a
    // name and fails.
    if (peek_is('r') && pos_ + 1 < text_.size() && (text_[pos_ + 1] == '"' || text_[pos_ + 1] == '#') &&
        text_.find('"', pos_) != std::string_view::npos) {
        size_t at = pos_;
        size_t i = pos_ + 1;
        while (i < text_.size() && text_[i] == '#')
            ++i;
        if (i < text_.size() && text_[i] == '"') {
            if (!scan_raw_text())
                return false;
            out = scratch_;
            return true;
        }
        pos_ = at;
    }
    return fail("expected a text");
}

bool NotationReader::read_shared(SharedStr& out, bool pooled) {
    if (!skip_ws())
        return false;
    auto make = [&](std::string_view s) { out = pooled ? pool_.intern(s) : SharedStr(s); };
    if (peek_is('"')) {
        // Most texts have no escape: they are made straight from the file's text.
        const size_t n = text_.size();
        size_t i = pos_ + 1;
        while (i < n && text_[i] != '"' && text_[i] != '\\')
            ++i;
        if (i < n && text_[i] == '"') {
            make(text_.substr(pos_ + 1, i - pos_ - 1));
            pos_ = i + 1;
            return true;
        }
        // A backslash, or a missing closing quote, leads here. pos_ is still on the opening quote,
        // so scan_text starts over and either decodes the escapes or reports the error.
        scratch_.clear();
        if (!scan_text(&scratch_))
            return false;
        make(scratch_);
        return true;
    }
    std::string s;
    if (!read_text(s))
        return false;
    make(s);
    return true;
}

bool NotationReader::read_opt_shared(std::optional<SharedStr>& out, bool pooled) {
    return read_option(*this, out, [&](SharedStr& v) { return read_shared(v, pooled); });
}

bool NotationReader::read_text(SharedStr& out) {
    return read_shared(out, true);
}

bool NotationReader::read_opt_text(std::optional<SharedStr>& out) {
    return read_opt_shared(out, true);
}

bool NotationReader::read_own_text(SharedStr& out) {
    return read_shared(out, false);
}

bool NotationReader::read_opt_own_text(std::optional<SharedStr>& out) {
    return read_opt_shared(out, false);
}

bool NotationReader::read_path(std::filesystem::path& out) {
    std::string s;
    if (!read_text(s))
        return false;
    out = std::filesystem::path(std::move(s));
    return true;
}

bool NotationReader::read_opt_text(std::optional<std::string>& out) {
    return read_option(*this, out, [&](std::string& v) { return read_text(v); });
}

bool NotationReader::read_opt_path(std::optional<std::filesystem::path>& out) {
    return read_option(*this, out, [&](std::filesystem::path& v) { return read_path(v); });
}

// The word is scanned whole before it is compared, so trueish is refused instead of being read as
// true with letters left over.
bool NotationReader::read_bool(bool& out) {
    if (!skip_ws())
        return false;
    size_t at = pos_;
    std::string_view name;
    if (scan_ident(name)) {
        if (name == "true") {
            out = true;
            return true;
        }
        if (name == "false") {
            out = false;
            return true;
        }
        pos_ = at;
    }
    return fail("expected `true` or `false`");
}

// Reads a decimal, 0x, 0o or 0b integer of at most max, and writes out only on success.
// Underscores may come after the first digit: 1_000 is 1000, but 0x_1 is refused.
bool NotationReader::read_u64(uint64_t& out, uint64_t max) {
    if (!skip_ws())
        return false;
    const size_t n = text_.size();
    size_t at = pos_;
    if (peek_is('-'))
        return fail("a negative number where an unsigned integer is due");
    unsigned base = 10;
    size_t i = pos_;
    if (i + 1 < n && text_[i] == '0' && (text_[i + 1] == 'x' || text_[i + 1] == 'o' || text_[i + 1] == 'b')) {
        base = text_[i + 1] == 'x' ? 16 : text_[i + 1] == 'o' ? 8 : 2;
        i += 2;
    }
    uint64_t v = 0;
    int digits = 0;
    bool overflow = false;
    while (i < n) {
        char c = text_[i];
        if (c == '_' && digits > 0) {
            ++i;
            continue;
        }
        int d = hex_value(c);
        if (d < 0 || static_cast<unsigned>(d) >= base)
            break;
        // Tests before multiplying, since the product could wrap. In base 10 with v at
        // 1844674407370955161, a digit 5 passes and gives the largest value, 18446744073709551615,
        // while a digit 6 lowers the bound to 1844674407370955160 and overflows. Scanning goes on
        // so that a malformed number is still reported as malformed.
        if (v > (UINT64_MAX - static_cast<uint64_t>(d)) / base)
            overflow = true;
        else
            v = v * base + static_cast<uint64_t>(d);
        ++digits;
        ++i;
    }
    // What follows must not look like more of the number: 12ab and 1.5 are refused whole, not read
    // as 12 and 1.
    if (digits == 0 || (i < n && (ident_char(text_[i]) || text_[i] == '.'))) {
        pos_ = at;
        return fail("expected an unsigned integer");
    }
    if (overflow || v > max) {
        pos_ = at;
        return fail("number too large for its field");
    }
    pos_ = i;
    out = v;
    return true;
}

bool NotationReader::read_u32(uint32_t& out) {
    uint64_t v;
    // The bound makes the narrowing cast exact: 4294967296 is an error and does not wrap to 0.
    if (!read_u64(v, UINT32_MAX))
        return false;
    out = static_cast<uint32_t>(v);
    return true;
}

bool NotationReader::read_u8(uint8_t& out) {
    uint64_t v;
    if (!read_u64(v, UINT8_MAX))
        return false;
    out = static_cast<uint8_t>(v);
    return true;
}

// Scans a float token into scratch_ without underscores. With allow_nonfinite the words inf and NaN
// are taken; out (when given) receives the value.
bool NotationReader::scan_number(bool allow_nonfinite, double* out) {
    if (!skip_ws())
        return false;
    const size_t n = text_.size();
    size_t at = pos_, i = pos_;
    // scratch_ gets the token in a form std::from_chars can read, so a leading plus, which it does
    // not take, is left out. read_f32 parses these characters a second time.
    scratch_.clear();
    bool negative = false;
    if (i < n && (text_[i] == '-' || text_[i] == '+')) {
        negative = text_[i] == '-';
        if (negative)
            scratch_.push_back('-');
        ++i;
    }
    if (i < n && ident_start(text_[i])) {
        size_t s = i;
        while (i < n && ident_char(text_[i]))
            ++i;
        std::string_view word = text_.substr(s, i - s);
        if (word == "inf" || word == "NaN") {
            if (!allow_nonfinite) {
                pos_ = at;
                return fail("a number that is not finite");
            }
            pos_ = i;
            if (out)
                *out = word == "inf" ? (negative ? -INFINITY : INFINITY) : (negative ? -NAN : NAN);
            return true;
        }
        pos_ = at;
        return fail("expected a number");
    }
    // Copies a run of digits and notes in any whether there was one. An underscore is taken only
    // after a digit of the same run, so 1_0.5 is read and 1._5 stops at the underscore.
    auto digits = [&](bool& any) {
        while (i < n && (is_digit(text_[i]) || (text_[i] == '_' && any))) {
            if (text_[i] != '_') {
                scratch_.push_back(text_[i]);
                any = true;
            }
            ++i;
        }
    };
    bool int_digits = false, frac_digits = false;
    digits(int_digits);
    if (i < n && text_[i] == '.') {
        scratch_.push_back('.');
        ++i;
        digits(frac_digits);
    }
    if (!int_digits && !frac_digits) {
        pos_ = at;
        return fail("expected a number");
    }
    if (i < n && (text_[i] == 'e' || text_[i] == 'E')) {
        scratch_.push_back('e');
        ++i;
        if (i < n && (text_[i] == '-' || text_[i] == '+')) {
            if (text_[i] == '-')
                scratch_.push_back('-');
            ++i;
        }
        bool exp_digits = false;
        digits(exp_digits);
        if (!exp_digits) {
            pos_ = at;
            return fail("malformed number");
        }
    }
    if (i < n && (ident_char(text_[i]) || text_[i] == '.')) {
        pos_ = at;
        return fail("malformed number");
    }
    pos_ = i;
    if (out) {
        const char* b = scratch_.data();
        const char* e = b + scratch_.size();
        auto r = std::from_chars(b, e, *out);
        if (r.ec == std::errc::result_out_of_range) {
            // Below the smallest number reads as zero; above the largest fails.
            long mag = 0;
            bool seen_nonzero = false, after_point = false;
            long int_count = 0, lead_frac_zeros = 0;
            const char* p = b + (negative ? 1 : 0);
            for (; p < e && *p != 'e'; ++p) {
                if (*p == '.') {
                    after_point = true;
                    continue;
                }
                if (!seen_nonzero && *p == '0') {
                    if (after_point)
                        ++lead_frac_zeros;
                    continue;
                }
                seen_nonzero = true;
                if (!after_point)
                    ++int_count;
            }
            long exp = 0;
            // strtol pins a huge exponent to the ends of long, and the clamp keeps the sum below
            // from overflowing.
            if (p < e)
                exp = std::clamp(std::strtol(p + 1, nullptr, 10), -1000000L, 1000000L);
            mag = (int_count > 0 ? int_count : -lead_frac_zeros) + exp;
            if (mag > 0) {
                pos_ = at;
                return fail("number too large");
            }
            *out = negative ? -0.0 : 0.0;
        } else if (r.ec != std::errc()) {
            pos_ = at;
            return fail("malformed number");
        }
    }
    return true;
}

bool NotationReader::read_f64(double& out) {
    double v;
    if (!scan_number(true, &v))
        return false;
    out = v;
    return true;
}

bool NotationReader::read_f32(float& out) {
    if (!skip_ws())
        return false;
    size_t at = pos_;
    double d;
    if (!scan_number(true, &d))
        return false;
    // inf and NaN leave no digits in scratch_, so they must be settled before it is parsed.
    if (!std::isfinite(d)) {
        out = static_cast<float>(d);
        return true;
    }
    float v;
    // The digits are parsed again as a float, because rounding to double and then to float can end
    // one step off.
    auto r = std::from_chars(scratch_.data(), scratch_.data() + scratch_.size(), v);
    if (r.ec == std::errc::result_out_of_range) {
        // d tells which end of the float range was passed: 1e39 fails, while 1e-50 becomes zero
        // and keeps its sign.
        if (std::fabs(d) >= 1.0) {
            pos_ = at;
            return fail("number too large");
        }
        v = std::signbit(d) ? -0.0f : 0.0f;
    } else if (r.ec != std::errc()) {
        pos_ = at;
        return fail("malformed number");
    }
    out = v;
    return true;
}

// Only the words inf and NaN lead to the fallback; a number too large for a float still fails in
// read_f32.
bool NotationReader::read_finite_f32(float& out, float fallback) {
    if (!read_f32(out))
        return false;
    if (!std::isfinite(out))
        out = fallback;
    return true;
}

// Skips the rest of a record or tuple after the caller has taken its opening bracket and entered
// its level, and closes that level. Items may have keys or not, so it need not know which of the
// two it is in.
bool NotationReader::skip_group(char close) {
    Seq seq;
    for (;;) {
        if (!skip_ws())
            return false;
        if (seq.first) {
            seq.first = false;
        } else if (peek_is(',')) {
            ++pos_;
            if (!skip_ws())
                return false;
        } else if (!peek_is(close)) {
            return fail(fmt::format("expected `,` or `{}`", close));
        }
        if (peek_is(close)) {
            ++pos_;
            leave();
            return true;
        }
        size_t at = pos_;
        std::string_view name;
        // A name is a key only if a colon follows. Otherwise pos_ goes back and skip_value takes
        // the name again as the start of a value, such as None or Some(1).
        if (scan_ident(name)) {
            size_t after = pos_;
            if (!skip_ws())
                return false;
            if (peek_is(':')) {
                ++pos_;
                // The extra level matches the one next_field gives a field value, so skipping a
                // record and reading it reach the depth limit at the same nesting.
                if (!enter() || !skip_value())
                    return false;
                leave();
                continue;
            }
            (void)after;
            pos_ = at;
        }
        if (!skip_value())
            return false;
    }
}

// Moves past one value and checks its syntax without storing it. Groups make it call itself, with
// enter stopping the recursion at the depth limit.
bool NotationReader::skip_value() {
    if (!skip_ws())
        return false;
    const size_t n = text_.size();
    if (pos_ >= n)
        return fail("expected a value");
    char c = text_[pos_];
    if (c == '"')
        return scan_text(nullptr);
    if (c == '\'') {
        size_t at = pos_++;
        if (peek_is('\\')) {
            pos_ += 2;
        } else if (pos_ < n) {
            next_char(text_, pos_);
        }
        if (!peek_is('\'')) {
            pos_ = at;
            return fail("malformed character");
        }
        ++pos_;
        return true;
    }
    if (c == '(') {
        ++pos_;
        return enter() && skip_group(')');
    }
    if (c == '[') {
        ++pos_;
        if (!enter())
            return false;
        Seq seq;
        while (list_next(seq))
            if (!skip_value())
                return false;
        return ok();
    }
    if (c == '{') {
        ++pos_;
        if (!enter())
            return false;
        Seq seq;
        while (map_next(seq))
            if (!skip_value() || !colon() || !skip_value())
                return false;
        return ok();
    }
    if (c == 'r' && pos_ + 1 < n && (text_[pos_ + 1] == '"' || text_[pos_ + 1] == '#')) {
        size_t i = pos_ + 1;
        while (i < n && text_[i] == '#')
            ++i;
        if (i < n && text_[i] == '"')
            return scan_raw_text();
    }
    if (c == '-' || c == '+' || c == '.' || is_digit(c)) {
        size_t i = pos_ + (c == '-' || c == '+' ? 1 : 0);
        if (i + 1 < n && text_[i] == '0' &&
            (text_[i + 1] == 'x' || text_[i + 1] == 'o' || text_[i + 1] == 'b')) {
            // read_u64 refuses a minus, so the sign of -0x10 is stepped over first.
            size_t save = pos_;
            pos_ = i;
            uint64_t v;
            if (read_u64(v))
                return true;
            pos_ = save;
            return false;
        }
        double d;
        return scan_number(true, &d);
    }
    std::string_view name;
    if (scan_ident(name)) {
        size_t after = pos_;
        if (!skip_ws())
            return false;
        if (peek_is('(')) {
            ++pos_;
            return enter() && skip_group(')');
        }
        pos_ = after;
        return true;
    }
    return fail("expected a value");
}

// To be called last: only white space and comments may remain. It also returns false if an earlier
// read failed, so its result covers the whole text.
bool NotationReader::finish() {
    if (!skip_ws())
        return false;
    if (pos_ != text_.size())
        return fail("unexpected text after the end of the record");
    return true;
}

} // namespace vorna
