/*
 * Reads JSON straight from the caller's text, value by value. peek skips whitespace and classifies
 * the next value by its first byte; the read functions then check that kind and parse it, moving
 * p_ past it. Arrays and objects are opened with begin_array or begin_object, after which
 * next_element or next_member is called until it returns false, meaning closed or failed. error_at
 * keeps the first failure with its line and column, and later reads return at once. The text must
 * outlive the reader, as p_, captured values and unescaped keys point into it.
 */
#include "base/json_reader.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

#include <fmt/format.h>

#include "base/hex.h"

namespace vorna::json {

namespace {

// 0: a byte that stands for itself inside a string; 1: quote, backslash or control byte; 2: a byte
// that starts or continues a multi-byte character.
constexpr auto string_classes = [] {
    std::array<uint8_t, 256> t{};
    for (int c = 0; c < 0x20; ++c)
        t[c] = 1;
    t['"'] = 1;
    t['\\'] = 1;
    for (int c = 0x80; c < 0x100; ++c)
        t[c] = 2;
    return t;
}();

// Length of the valid UTF-8 character at p (p < end, *p >= 0x80), or 0 when it is not valid.
size_t utf8_length(const unsigned char* p, const unsigned char* end) {
    unsigned char c = p[0];
    // The bound is tested before the byte is read, so a character cut off by the end of the text
    // counts as invalid.
    auto cont = [&](size_t i) { return p + i < end && (p[i] & 0xC0) == 0x80; };
    // 0xC0 and 0xC1 could only start overlong forms of ASCII, 0x80 to 0xBF only continue a
    // character, and 0xF5 upwards lies above U+10FFFF; all of these fall through to 0.
    if (c >= 0xC2 && c <= 0xDF)
        return cont(1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        if (!cont(1) || !cont(2))
            return 0;
        if (c == 0xE0 && p[1] < 0xA0)
            return 0; // overlong
        if (c == 0xED && p[1] >= 0xA0)
            return 0; // surrogate
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (!cont(1) || !cont(2) || !cont(3))
            return 0;
        if (c == 0xF0 && p[1] < 0x90)
            return 0; // overlong
        if (c == 0xF4 && p[1] >= 0x90)
            return 0; // above U+10FFFF
        return 4;
    }
    return 0;
}

// Encodes one code point: U+00E9 gives 0xC3 0xA9. cp must not be a surrogate, which parse_string
// rules out beforehand. Zero gives one NUL byte, so decoded strings may contain NULs.
void append_utf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string float_text(double f) {
    std::string s = fmt::format("{}", f);
    // Keeps a whole float apart from an integer in error texts: 3.0 formats as "3" and becomes
    // "3.0". The letters searched for leave 1e+20, nan and inf as they are.
    if (s.find_first_of(".eEni") == std::string::npos)
        s += ".0";
    return s;
}

// A string for an error text: quoted, escaped, and cut after 60 bytes on a character boundary.
std::string quoted(std::string_view s) {
    std::string out = "\"";
    size_t n = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // n counts bytes of s, not of the escaped output. A three-byte character that starts when
        // n is 59 is still written whole, so 62 bytes pass before the cut; a string of exactly 60
        // bytes gets no ellipsis.
        if (n >= 60 && (c & 0xC0) != 0x80) {
            out += "…";
            break;
        }
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            out += fmt::format("\\u{{{:x}}}", c);
        } else {
            out += static_cast<char>(c);
        }
        ++n;
    }
    return out + "\"";
}

} // namespace

namespace detail {
std::string missing_field(std::string_view name) {
    return fmt::format("missing field `{}`", name);
}
std::string duplicate_field(std::string_view name) {
    return fmt::format("duplicate field `{}`", name);
}
std::string too_long(size_t count, std::string_view expected, size_t fields) {
    return fmt::format("invalid length {}, expected {} with {} elements", count, expected, fields);
}
} // namespace detail

Reader::Reader(std::string_view text, int max_depth)
    : begin_(text.data()), p_(text.data()), end_(text.data() + text.size()), depth_left_(max_depth) {}

// Returns false in every case, so callers can return its result directly. Only the first error is
// stored; a later one, raised while callers unwind, cannot replace it.
bool Reader::error_at(const char* at, std::string_view message) {
    if (!error_.empty())
        return false;
    if (at > end_)
        at = end_;
    size_t line = 1;
    const char* line_start = begin_;
    for (const char* q = begin_; q < at; ++q)
        if (*q == '\n') {
            ++line;
            line_start = q + 1;
        }
    error_ = fmt::format("{} at line {} column {}", message, line, static_cast<size_t>(at - line_start) + 1);
    return false;
}

// Whitespace is skipped first so that the position is that of the next value, not of the gap
// before it.
bool Reader::fail(std::string_view message) {
    skip_ws();
    return error_at(p_, message);
}

// Takes an offset noted earlier, as from offset() or next_member, so a value or key can be blamed
// after the reader has moved past it.
bool Reader::fail_at(size_t offset, std::string_view message) {
    return error_at(begin_ + offset, message);
}

size_t Reader::offset() {
    skip_ws();
    return static_cast<size_t>(p_ - begin_);
}

// Runs through the object ahead once to count its members, then restores position and depth so
// that it can be read as if untouched. Anything but a well-formed object gives 0, so 0 does not
// prove that the object is empty.
size_t Reader::members_ahead() {
    if (!ok() || peek() != Kind::Object)
        return 0;
    const char* const at = p_;
    const int depth = depth_left_;
    size_t members = 0;
    const bool clean = read_object([&](Reader& r, std::string_view) { return ++members, r.skip(); });
    p_ = at;
    depth_left_ = depth;
    // The reader was ok on entry, so this drops only an error of the trial run; the real read
    // meets the same fault and reports it.
    error_.clear();
    return clean ? members : 0;
}

// The allowance grows with the position: with 100 bytes consumed and a free of 50, records may
// stand for 150 bytes, and 151 fails. Counting while reading stops an oversized list early, before
// the rest of it is held.
bool Reader::count_held(size_t text_bytes, size_t free) {
    if (!held_.count(text_bytes, static_cast<size_t>(p_ - begin_), free))
        return error_at(p_, too_many_records_text);
    return ok();
}

// Looks at one byte only, so a kind is no promise that the value is well formed: "txt" is a Bool
// until expect_literal rejects it. It sets no error, and it leaves p_ on the first byte of the
// value, which the callers rely on when they use p_ directly.
Kind Reader::peek() {
    skip_ws();
    if (p_ == end_)
        return Kind::End;
    switch (*p_) {
    case 'n':
        return Kind::Null;
    case 't':
    case 'f':
        return Kind::Bool;
    case '"':
        return Kind::String;
    case '[':
        return Kind::Array;
    case '{':
        return Kind::Object;
    case '-':
    case '0':
    case '1':
    case '2':
    case '3':
    case '4':
    case '5':
    case '6':
    case '7':
    case '8':
    case '9':
        return Kind::Number;
    default:
        return Kind::Invalid;
    }
}

bool Reader::expect_literal(std::string_view word) {
    // Too few bytes remain for the word. A mismatch among them is reported where it occurs, as for
    // "nu,", while a correct beginning such as "nul" is reported as cut off. p_ moves only after a
    // full match.
    if (static_cast<size_t>(end_ - p_) < word.size()) {
        for (size_t i = 0; p_ + i < end_; ++i)
            if (p_[i] != word[i])
                return error_at(p_ + i, "expected ident");
        return error_at(end_, "EOF while parsing a value");
    }
    for (size_t i = 0; i < word.size(); ++i)
        if (p_[i] != word[i])
            return error_at(p_ + i, "expected ident");
    p_ += word.size();
    return true;
}

// False without an error means that another value is next and nothing but whitespace was consumed,
// so the caller can go on to read it. A broken literal also gives false but sets the error.
bool Reader::take_null() {
    if (!ok() || peek() != Kind::Null)
        return false;
    return expect_literal("null");
}

bool Reader::read_null() {
    if (!ok())
        return false;
    if (peek() != Kind::Null)
        return fail_type("unit");
    return expect_literal("null");
}

bool Reader::read(bool& out) {
    if (!ok())
        return false;
    if (peek() != Kind::Bool)
        return fail_type("a boolean");
    if (*p_ == 't') {
        if (!expect_literal("true"))
            return false;
        out = true;
    } else {
        if (!expect_literal("false"))
            return false;
        out = false;
    }
    return true;
}

bool Reader::read(std::string& out) {
    if (!ok())
        return false;
    if (peek() != Kind::String)
        return fail_type("a string");
    // Clearing comes before parsing, so a string that fails halfway leaves its first part in out;
    // the boolean and number reads leave out untouched on failure.
    out.clear();
    return parse_string(out);
}

bool Reader::read(SharedStr& out) {
    return read_shared(out, true);
}

bool Reader::read_own(SharedStr& out) {
    return read_shared(out, false);
}

bool Reader::read_shared(SharedStr& out, bool pooled) {
    if (!ok())
        return false;
    if (peek() != Kind::String)
        return fail_type("a string");
    // text_buf_ is scratch space shared by these reads, and out is assigned only once the whole
    // string has parsed. A pooled read without a pool builds its own SharedStr.
    text_buf_.clear();
    if (!parse_string(text_buf_))
        return false;
    out = pooled && pool_ ? pool_->intern(text_buf_) : SharedStr(text_buf_);
    return true;
}

bool Reader::read_number(Number& out) {
    if (!ok())
        return false;
    if (peek() != Kind::Number)
        return fail_type("a number");
    return parse_number(out);
}

bool Reader::read_unsigned(uint64_t& out, uint64_t max, std::string_view expected) {
    if (!ok())
        return false;
    if (peek() != Kind::Number)
        return fail_type(expected);
    // parse_number moves p_ past the number, so its start is kept for the range and type errors
    // below.
    const char* at = p_;
    Number n;
    if (!parse_number(n))
        return false;
    // The class follows from how the number is written, not from its value: 5.0 and 1e2 are floats
    // and are refused here, as is -0. For a u8, 255 passes and 256 is an invalid value.
    switch (n.cls) {
    case NumberClass::Unsigned:
        if (n.u > max)
            return error_at(at, fmt::format("invalid value: integer `{}`, expected {}", n.u, expected));
        out = n.u;
        return true;
    case NumberClass::Negative:
        return error_at(at, fmt::format("invalid value: integer `{}`, expected {}", n.i, expected));
    case NumberClass::Float:
        break;
    }
    return error_at(at,
                    fmt::format("invalid type: floating point `{}`, expected {}", float_text(n.f), expected));
}

bool Reader::read(uint32_t& out) {
    uint64_t v = 0;
    if (!read_unsigned(v, UINT32_MAX, "u32"))
        return false;
    out = static_cast<uint32_t>(v);
    return true;
}

bool Reader::read(uint8_t& out) {
    uint64_t v = 0;
    if (!read_unsigned(v, UINT8_MAX, "u8"))
        return false;
    out = static_cast<uint8_t>(v);
    return true;
}

bool Reader::read(int64_t& out) {
    if (!ok())
        return false;
    if (peek() != Kind::Number)
        return fail_type("i64");
    const char* at = p_;
    Number n;
    if (!parse_number(n))
        return false;
    switch (n.cls) {
    case NumberClass::Unsigned:
        // The Unsigned class covers the full uint64_t range, so the upper bound needs a check; the
        // Negative class was already held to INT64_MIN or above by parse_number.
        if (n.u > static_cast<uint64_t>(INT64_MAX))
            return error_at(at, fmt::format("invalid value: integer `{}`, expected i64", n.u));
        out = static_cast<int64_t>(n.u);
        return true;
    case NumberClass::Negative:
        out = n.i;
        return true;
    case NumberClass::Float:
        break;
    }
    return error_at(at, fmt::format("invalid type: floating point `{}`, expected i64", float_text(n.f)));
}

bool Reader::read(double& out) {
    if (!ok())
        return false;
    if (peek() != Kind::Number)
        return fail_type("f64");
    Number n;
    if (!parse_number(n))
        return false;
    // Integers are accepted too, but above 2^53 they may round: 9007199254740993 becomes
    // 9007199254740992.
    out = n.cls == NumberClass::Unsigned   ? static_cast<double>(n.u)
          : n.cls == NumberClass::Negative ? static_cast<double>(n.i)
                                           : n.f;
    return true;
}

bool Reader::read(float& out) {
    if (!ok())
        return false;
    if (peek() != Kind::Number)
        return fail_type("f32");
    Number n;
    if (!parse_number(n))
        return false;
    // Integers convert straight to float and so are rounded once, not first to double and then
    // again.
    out = n.cls == NumberClass::Unsigned   ? static_cast<float>(n.u)
          : n.cls == NumberClass::Negative ? static_cast<float>(n.i)
                                           : static_cast<float>(n.f);
    return true;
}

// Walks the JSON number grammar with q and commits p_ only on success. The caller must have seen
// Kind::Number, because the first byte is read without a bounds check.
bool Reader::parse_number(Number& out) {
    const char* start = p_;
    const char* q = p_;
    bool negative = false;
    if (*q == '-') {
        negative = true;
        ++q;
    }
    if (q == end_)
        return error_at(q, "EOF while parsing a value");
    if (*q < '0' || *q > '9')
        return error_at(q, "invalid number");
    uint64_t mag = 0;
    bool overflow = false;
    // A leading zero must stand alone before a fraction or exponent: 0, 0.5 and 0e1 pass, 01 does
    // not.
    if (*q == '0') {
        ++q;
        if (q < end_ && *q >= '0' && *q <= '9')
            return error_at(q, "invalid number");
    } else {
        while (q < end_ && *q >= '0' && *q <= '9') {
            unsigned d = static_cast<unsigned>(*q - '0');
            // Tests whether mag * 10 + d would pass UINT64_MAX without computing it. For
            // 18446744073709551615 the last step has d = 5 and a limit of 1844674407370955161,
            // equal to mag, so it fits; ending in 6, the limit drops by one and the number
            // overflows.
            if (mag > (UINT64_MAX - d) / 10)
                overflow = true;
            else
                mag = mag * 10 + d;
            ++q;
        }
    }
    // An integer too large for uint64_t is not an error: it is read as a double, and the partial
    // mag is then ignored.
    bool is_float = overflow;
    if (q < end_ && *q == '.') {
        ++q;
        if (q == end_)
            return error_at(q, "EOF while parsing a value");
        if (*q < '0' || *q > '9')
            return error_at(q, "invalid number");
        while (q < end_ && *q >= '0' && *q <= '9')
            ++q;
        is_float = true;
    }
    bool negative_exponent = false;
    if (q < end_ && (*q == 'e' || *q == 'E')) {
        ++q;
        if (q < end_ && (*q == '+' || *q == '-')) {
            negative_exponent = *q == '-';
            ++q;
        }
        if (q == end_)
            return error_at(q, "EOF while parsing a value");
        if (*q < '0' || *q > '9')
            return error_at(q, "invalid number");
        while (q < end_ && *q >= '0' && *q <= '9')
            ++q;
        is_float = true;
    }
    if (!is_float) {
        if (!negative) {
            out.cls = NumberClass::Unsigned;
            out.u = mag;
            p_ = q;
            return true;
        }
        if (mag >= 1 && mag <= uint64_t{1} << 63) { // "-0" is a float, as it has no integer of its own
            out.cls = NumberClass::Negative;
            // The magnitude 2^63 has no positive int64_t to negate, so it maps to INT64_MIN
            // directly. One further, -9223372036854775809, fails the test above and becomes a
            // float.
            out.i = mag == uint64_t{1} << 63 ? INT64_MIN : -static_cast<int64_t>(mag);
            p_ = q;
            return true;
        }
    }
    double f = 0;
    // from_chars ignores the locale, so the decimal point is always a dot. It must stop exactly at
    // q, which ties its result to the grammar checked above.
    auto [end, ec] = std::from_chars(start, q, f);
    // This code covers both too large and too small and leaves f unset, so the sign of the
    // exponent picks the outcome: 1e400 is an error, 1e-400 becomes 0.0 and -1e-400 becomes -0.0.
    if (ec == std::errc::result_out_of_range) {
        if (!negative_exponent)
            return error_at(start, "number out of range");
        f = negative ? -0.0 : 0.0; // too small: rounds to zero
    } else if (ec != std::errc() || end != q) {
        return error_at(start, "invalid number");
    }
    out.cls = NumberClass::Float;
    out.f = f;
    p_ = q;
    return true;
}

// Appends the decoded text to out without clearing it, so callers must pass an empty string. p_
// stays on the opening quote until the closing one is found.
bool Reader::parse_string(std::string& out) {
    // p_ is at the opening quote.
    const unsigned char* q = reinterpret_cast<const unsigned char*>(p_ + 1);
    const unsigned char* end = reinterpret_cast<const unsigned char*>(end_);
    for (;;) {
        // Plain ASCII is copied a run at a time; only quotes, backslashes, control bytes and
        // multi-byte characters leave this loop and need a decision.
        const unsigned char* run = q;
        while (q < end && string_classes[*q] == 0)
            ++q;
        if (q > run)
            out.append(reinterpret_cast<const char*>(run), static_cast<size_t>(q - run));
        if (q == end)
            return error_at(end_, "EOF while parsing a string");
        unsigned char c = *q;
        if (c == '"') {
            p_ = reinterpret_cast<const char*>(q + 1);
            return true;
        }
        if (c >= 0x80) {
            size_t len = utf8_length(q, end);
            if (len == 0)
                return error_at(reinterpret_cast<const char*>(q), "invalid UTF-8 in string");
            out.append(reinterpret_cast<const char*>(q), len);
            q += len;
            continue;
        }
        if (c < 0x20)
            return error_at(reinterpret_cast<const char*>(q),
                            "control character (\\u0000-\\u001F) found while parsing a string");
        // A backslash.
        const char* esc = reinterpret_cast<const char*>(q);
        if (q + 1 == end)
            return error_at(end_, "EOF while parsing a string");
        switch (q[1]) {
        case '"':
            out += '"';
            break;
        case '\\':
            out += '\\';
            break;
        case '/':
            out += '/';
            break;
        case 'b':
            out += '\b';
            break;
        case 'f':
            out += '\f';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case 't':
            out += '\t';
            break;
        case 'u': {
            auto hex4 = [&](const unsigned char* h, uint32_t& v) {
                if (end - h < 4)
                    return error_at(end_, "EOF while parsing a string");
                v = 0;
                for (int i = 0; i < 4; ++i) {
                    int d = hex_value(static_cast<char>(h[i]));
                    if (d < 0)
                        return error_at(reinterpret_cast<const char*>(h + i), "invalid escape");
                    v = v * 16 + static_cast<uint32_t>(d);
                }
                return true;
            };
            uint32_t cp = 0;
            if (!hex4(q + 2, cp))
                return false;
            q += 6;
            // UTF-8 has no form for surrogates, so a low one is refused unless it follows a high
            // one, and a high one must be followed at once by an escaped low one.
            if (cp >= 0xDC00 && cp <= 0xDFFF)
                return error_at(esc, "lone trailing surrogate in hex escape");
            if (cp >= 0xD800 && cp <= 0xDBFF) {
                uint32_t low = 0;
                if (end - q < 2 || q[0] != '\\' || q[1] != 'u')
                    return error_at(esc, "unexpected end of hex escape");
                if (!hex4(q + 2, low))
                    return false;
                if (low < 0xDC00 || low > 0xDFFF)
                    return error_at(esc, "lone leading surrogate in hex escape");
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                q += 6;
            }
            append_utf8(out, cp);
            // q has already passed the whole escape, so the two-byte step after the switch must
            // not run.
            continue;
        }
        default:
            return error_at(esc, "invalid escape");
        }
        q += 2;
    }
}

bool Reader::parse_key(std::string_view& key) {
    // Fast path: a key without escapes is viewed in place.
    const unsigned char* start = reinterpret_cast<const unsigned char*>(p_ + 1);
    const unsigned char* q = start;
    const unsigned char* end = reinterpret_cast<const unsigned char*>(end_);
    for (;;) {
        while (q < end && string_classes[*q] == 0)
            ++q;
        if (q < end && *q >= 0x80) {
            size_t len = utf8_length(q, end);
            if (len == 0)
                return error_at(reinterpret_cast<const char*>(q), "invalid UTF-8 in string");
            q += len;
            continue;
        }
        break;
    }
    // A scan that stopped anywhere else met a backslash, a control byte or the end. p_ is still on
    // the opening quote, so parse_string starts over and either decodes the key or reports the
    // fault.
    if (q < end && *q == '"') {
        key = std::string_view(reinterpret_cast<const char*>(start), static_cast<size_t>(q - start));
        p_ = reinterpret_cast<const char*>(q + 1);
        return true;
    }
    key_buf_.clear();
    if (!parse_string(key_buf_))
        return false;
    // An escaped key is a view of key_buf_, which the next escaped key overwrites, while a plain
    // key stays valid as long as the text does. Copy a key that must be kept.
    key = key_buf_;
    return true;
}

// Checks as strictly as parse_string, UTF-8 included, but copies nothing while the string has no
// escapes.
bool Reader::skip_string() {
    const char* open = p_;
    const unsigned char* q = reinterpret_cast<const unsigned char*>(p_ + 1);
    const unsigned char* end = reinterpret_cast<const unsigned char*>(end_);
    for (;;) {
        while (q < end && string_classes[*q] == 0)
            ++q;
        if (q == end)
            return error_at(end_, "EOF while parsing a string");
        if (*q == '"') {
            p_ = reinterpret_cast<const char*>(q + 1);
            return true;
        }
        if (*q >= 0x80) {
            size_t len = utf8_length(q, end);
            if (len == 0)
                return error_at(reinterpret_cast<const char*>(q), "invalid UTF-8 in string");
            q += len;
            continue;
        }
        // Escapes and control bytes: decode the whole string, which checks them.
        p_ = open;
        // Sharing key_buf_ means that skipping a value with an escaped string can overwrite the
        // escaped key it belongs to; use or copy that key before the skip.
        key_buf_.clear();
        return parse_string(key_buf_);
    }
}

// Charges one nesting level, which leave() gives back at the closing bracket. With a limit of 2,
// "[[" is accepted and a third "[" fails. This also bounds how deep skip can recurse.
bool Reader::enter(const char* at) {
    if (--depth_left_ < 0)
        return error_at(at, "recursion limit exceeded");
    return true;
}

bool Reader::begin_array(std::string_view expected) {
    if (!ok())
        return false;
    if (peek() != Kind::Array)
        return fail_type(expected);
    if (!enter(p_))
        return false;
    ++p_;
    return true;
}

bool Reader::begin_object(std::string_view expected) {
    if (!ok())
        return false;
    if (peek() != Kind::Object)
        return fail_type(expected);
    if (!enter(p_))
        return false;
    ++p_;
    return true;
}

// Start with first set to true after begin_array, and read or skip one element after each true.
// For [1,2] the calls give true at 1, true at 2 once the comma is consumed, then false at the
// bracket. False also stands for an error, so check ok() after the loop.
bool Reader::next_element(bool& first) {
    if (!ok())
        return false;
    skip_ws();
    if (p_ == end_)
        return error_at(end_, "EOF while parsing a list");
    if (first) {
        first = false;
        if (*p_ == ']') {
            ++p_;
            leave();
            return false;
        }
        return true;
    }
    if (*p_ == ',') {
        ++p_;
        skip_ws();
        // When the text ends right after the comma this still returns true, and reading the
        // element then reports the missing value.
        if (p_ < end_ && *p_ == ']')
            return error_at(p_, "trailing comma");
        return true;
    }
    if (*p_ == ']') {
        ++p_;
        leave();
        return false;
    }
    return error_at(p_, "expected `,` or `]`");
}

// Works like next_element, but also consumes the key and its colon, so on true p_ is ready for the
// value, which must be read or skipped before the next call.
bool Reader::next_member(bool& first, std::string_view& key, size_t& key_offset) {
    if (!ok())
        return false;
    skip_ws();
    if (p_ == end_)
        return error_at(end_, "EOF while parsing an object");
    if (first) {
        first = false;
        if (*p_ == '}') {
            ++p_;
            leave();
            return false;
        }
    } else if (*p_ == ',') {
        ++p_;
        skip_ws();
        // The check for the quote below reads *p_, so the end must be ruled out again after the
        // whitespace.
        if (p_ == end_)
            return error_at(end_, "EOF while parsing an object");
        if (*p_ == '}')
            return error_at(p_, "trailing comma");
    } else if (*p_ == '}') {
        ++p_;
        leave();
        return false;
    } else {
        return error_at(p_, "expected `,` or `}`");
    }
    if (*p_ != '"')
        return error_at(p_, "key must be a string");
    // Taken before parse_key moves p_, so an error about an unknown or repeated key can point at
    // its opening quote.
    key_offset = static_cast<size_t>(p_ - begin_);
    if (!parse_key(key))
        return false;
    skip_ws();
    if (p_ == end_)
        return error_at(end_, "EOF while parsing an object");
    if (*p_ != ':')
        return error_at(p_, "expected `:`");
    ++p_;
    return true;
}

// Steps over one value of any kind and checks it as it goes: numbers must be in range, strings
// valid and nesting within the limit. Keys are not compared, so repeated ones pass.
bool Reader::skip() {
    if (!ok())
        return false;
    switch (peek()) {
    case Kind::End:
        return error_at(end_, "EOF while parsing a value");
    case Kind::Invalid:
        return error_at(p_, "expected value");
    case Kind::Null:
        return expect_literal("null");
    case Kind::Bool:
        return expect_literal(*p_ == 't' ? "true" : "false");
    case Kind::Number: {
        Number n;
        return parse_number(n);
    }
    case Kind::String:
        return skip_string();
    case Kind::Array: {
        if (!begin_array("a sequence"))
            return false;
        bool first = true;
        while (next_element(first))
            if (!skip())
                return false;
        // The loop ends the same way for a closed list and for a failure inside next_element; ok()
        // tells them apart.
        return ok();
    }
    case Kind::Object: {
        if (!begin_object("a map"))
            return false;
        bool first = true;
        std::string_view key;
        size_t at = 0;
        while (next_member(first, key, at))
            if (!skip())
                return false;
        return ok();
    }
    }
    return false;
}

// Hands out the checked source text of one value, without surrounding whitespace, as a view that
// copies nothing. It can be read later through reread.
bool Reader::capture(std::string_view& raw) {
    if (!ok())
        return false;
    skip_ws();
    const char* start = p_;
    if (!skip())
        return false;
    raw = std::string_view(start, static_cast<size_t>(p_ - start));
    return true;
}

Reader Reader::reread(std::string_view raw) const {
    // raw should come from capture: begin_ goes along with it, and error_at counts lines from
    // there. The depth left now is passed on as well, so reading a value later grants no extra
    // nesting when reread is called at the level where it was captured.
    Reader r(begin_, raw, depth_left_);
    r.pool_ = pool_;
    return r;
}

// Must follow the last value, since the reads stop right behind theirs: in "1 2" the first read
// succeeds and only this call rejects the 2.
bool Reader::finish() {
    if (!ok())
        return false;
    skip_ws();
    if (p_ != end_)
        return error_at(p_, "trailing characters");
    return true;
}

std::string Reader::describe_next() {
    // Describes the value at p_ without consuming it; a malformed value sets the syntax error.
    const char* saved = p_;
    std::string what;
    switch (peek()) {
    case Kind::Null:
        what = expect_literal("null") ? "null" : "";
        break;
    case Kind::Bool:
        if (*p_ == 't')
            what = expect_literal("true") ? "boolean `true`" : "";
        else
            what = expect_literal("false") ? "boolean `false`" : "";
        break;
    case Kind::Number: {
        Number n;
        if (parse_number(n))
            what = n.cls == NumberClass::Unsigned   ? fmt::format("integer `{}`", n.u)
                   : n.cls == NumberClass::Negative ? fmt::format("integer `{}`", n.i)
                                                    : fmt::format("floating point `{}`", float_text(n.f));
        break;
    }
    case Kind::String: {
        std::string s;
        if (parse_string(s))
            what = "string " + quoted(s);
        break;
    }
    case Kind::Array:
        // Lists and objects are named without looking inside, so a fault within them is not found
        // here.
        what = "sequence";
        break;
    case Kind::Object:
        what = "map";
        break;
    case Kind::End:
    case Kind::Invalid:
        break;
    }
    // p_ goes back even when parsing failed, while the error keeps its own position.
    p_ = saved;
    return what;
}

// Syntax errors take precedence over the type error: where a string is wanted, "tru" reports a
// cut-off value, and only a well-formed true gives "invalid type: boolean `true`, expected a
// string". The position is the start of the value.
bool Reader::fail_type(std::string_view expected) {
    if (!ok())
        return false;
    Kind k = peek();
    if (k == Kind::End)
        return error_at(end_, "EOF while parsing a value");
    if (k == Kind::Invalid)
        return error_at(p_, "expected value");
    const char* at = p_;
    std::string what = describe_next();
    if (!ok())
        return false;
    return error_at(at, fmt::format("invalid type: {}, expected {}", what, expected));
}

Result<void> check_text(std::string_view text, int max_depth) {
    // Using skip as the whole body checks the text without building any values from it.
    return read_text(
        text, [](Reader& r) { return r.skip(); }, max_depth);
}

} // namespace vorna::json
