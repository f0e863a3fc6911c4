/*
 * Appends values to a string in the notation that NotationReader reads. Floats share one template
 * that lays out the shortest digits from std::to_chars in decimal or scientific form, while paths
 * and optional values are built on text, which does the escaping. A path that is not valid UTF-8
 * sets an error but writing goes on, so the caller has to check for one at the end.
 */
#include "library/notation.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "base/unicode.h"
#include "library/notation_chars.h"

namespace vorna {

using notation_chars::first_invalid_utf8;

namespace {

// Writes the exponent part of to_chars' scientific form as the notation wants it: "1e16", "1.5e-5".
void append_scientific_fixed(std::string& out, const char* b, const char* e) {
    // to_chars gives the exponent a sign and at least two digits, as in 1.5e-05. The plus and the
    // leading zeros are dropped, and the loop stops before the last digit so that one is left.
    const char* ep = std::find(b, e, 'e');
    out.append(b, ep);
    if (ep == e)
        return;
    out.push_back('e');
    ++ep;
    if (ep < e && *ep == '+')
        ++ep;
    else if (ep < e && *ep == '-') {
        out.push_back('-');
        ++ep;
    }
    while (ep + 1 < e && *ep == '0')
        ++ep;
    out.append(ep, e);
}

// Values from low up to but not including high get the decimal form, so 0.0001 stays decimal and
// 1e16 does not. F must be the value's own type, since the digits are the shortest that read back
// as that type: 0.1f gives 0.1, but widened to double it would give 0.10000000149011612.
template <typename F> void append_float(std::string& out, F v, F low, F high) {
    if (std::isnan(v)) {
        out.append(std::signbit(v) ? "-NaN" : "NaN");
        return;
    }
    if (std::isinf(v)) {
        out.append(v < 0 ? "-inf" : "inf");
        return;
    }
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf - 1, v, std::chars_format::scientific);
    *r.ptr = '\0'; // strtol below reads the exponent up to here
    F a = std::fabs(v);
    if (a == 0 || (a >= low && a < high)) {
        // Shortest digits, laid out in decimal form.
        const char* b = buf;
        const char* ep = std::find(b, static_cast<const char*>(r.ptr), 'e');
        if (*b == '-') {
            out.push_back('-');
            ++b;
        }
        std::string digits;
        for (const char* p = b; p < ep; ++p)
            if (*p != '.')
                digits.push_back(*p);
        long exp = std::strtol(ep + 1, nullptr, 10);
        if (a == 0)
            exp = 0;
        // 1234.5 arrives as 1.2345e+03, so digits is 12345, int_len is 4 and the point goes after
        // the 4. For 100, digits is 1 and int_len is 3, so two zeros and .0 are added.
        if (exp >= 0) {
            size_t int_len = static_cast<size_t>(exp) + 1;
            if (digits.size() <= int_len) {
                out.append(digits);
                out.append(int_len - digits.size(), '0');
                out.append(".0");
            } else {
                out.append(digits, 0, int_len);
                out.push_back('.');
                out.append(digits, int_len, std::string::npos);
            }
        } else {
            // For 0.00015 digits is 15 and exp is -4, so three zeros follow the point.
            out.append("0.");
            out.append(static_cast<size_t>(-exp - 1), '0');
            out.append(digits);
        }
    } else {
        append_scientific_fixed(out, buf, r.ptr);
    }
}

void append_escaped_char(std::string& out, char32_t c) {
    char buf[16];
    auto r = std::to_chars(buf, buf + sizeof buf, static_cast<uint32_t>(c), 16);
    out.append("\\u{");
    out.append(buf, r.ptr);
    out.push_back('}');
}

} // namespace

void append_f32(std::string& out, float v) {
    append_float<float>(out, v, 1e-4f, 1e16f);
}
void append_f64(std::string& out, double v) {
    append_float<double>(out, v, 1e-4, 1e16);
}

// Each round copies one plain run and then handles the single character that ended it.
void NotationWriter::text(std::string_view s) {
    out.push_back('"');
    size_t i = 0, n = s.size();
    while (i < n) {
        // Plain printable ASCII runs are copied in one go.
        size_t start = i;
        while (i < n) {
            unsigned char c = static_cast<unsigned char>(s[i]);
            if (c < 0x20 || c >= 0x7f || c == '"' || c == '\'' || c == '\\')
                break;
            ++i;
        }
        out.append(s.data() + start, i - start);
        if (i >= n)
            break;
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++i;
            switch (c) {
            case '\0':
                out.append("\\0");
                break;
            case '\t':
                out.append("\\t");
                break;
            case '\n':
                out.append("\\n");
                break;
            case '\r':
                out.append("\\r");
                break;
            case '"':
                out.append("\\\"");
                break;
            case '\'':
                out.append("\\'");
                break;
            case '\\':
                out.append("\\\\");
                break;
            default:
                append_escaped_char(out, c);
                break;
            }
            continue;
        }
        size_t at = i;
        char32_t cp = next_char(s, i);
        // The replacement character can stand for bad bytes or be in the text itself, so the
        // source bytes are checked to tell which. Bad bytes are written as that character and
        // cannot be recovered by reading the text back.
        bool valid =
            !(cp == replacement_char && first_invalid_utf8(s.substr(at, i - at)) != std::string_view::npos);
        if (!valid) {
            append_utf8(out, replacement_char);
        } else if (!is_printable(cp) || is_grapheme_extend(cp)) {
            // A combining mark left as it is would join the character before it on screen, so it
            // is escaped too.
            append_escaped_char(out, cp);
        } else {
            out.append(s.data() + at, i - at);
        }
    }
    out.push_back('"');
}

void NotationWriter::path(const std::filesystem::path& p) {
    const std::string& native = p.native();
    if (first_invalid_utf8(native) != std::string_view::npos) {
        // text would replace the bad bytes, and the result could name another file, so the path is
        // refused. A quoted text is still written to keep the output well formed.
        set_error(std::string(invalid_path_error));
        out.append("\"\"");
        return;
    }
    text(native);
}

void NotationWriter::u64(uint64_t v) {
    // The largest value has 20 digits, so the buffer is big enough and the result needs no check.
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

void NotationWriter::f32(float v) {
    append_f32(out, v);
}
void NotationWriter::f64(double v) {
    append_f64(out, v);
}

void NotationWriter::opt_text(const std::optional<std::string>& v) {
    if (!v) {
        out.append("None");
        return;
    }
    out.append("Some(");
    text(*v);
    out.push_back(')');
}

void NotationWriter::opt_path(const std::optional<std::filesystem::path>& v) {
    if (!v) {
        out.append("None");
        return;
    }
    out.append("Some(");
    path(*v);
    out.push_back(')');
}

} // namespace vorna
