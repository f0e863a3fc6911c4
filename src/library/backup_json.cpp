/*
 * Turns a Saved library into one compact JSON text and back, and stores that text on disk. Writing
 * goes through JsonText, which appends to a single string and keeps one flag for whether the next
 * value owes a comma; write_library_json then adds the disk step. Reading runs the other way:
 * read_backup_file fetches the bytes, read_backup_text drives the reader over them, and
 * saved_from_json checks the top-level shape before the fields are filled. Both directions ask
 * form_of for the record's form, so writer and reader work from the same description.
 */
#include "library/backup_json.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include <fmt/format.h>

#include "base/fileops.h"
#include "base/unicode.h"
#include "library/stored.h"

namespace vorna {
namespace fs = std::filesystem;
using json::Reader;

namespace {

// Strict check, one character at a time: overlong forms, surrogates and values above U+10FFFF fail
// as well as stray or missing bytes. Empty text passes.
bool valid_utf8(std::string_view s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const auto* end = p + s.size();
    while (p < end) {
        unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        // The length comes from the lead byte. 0 marks bytes that can't start a character:
        // continuation bytes, C0 and C1 (always overlong) and F5 upwards.
        size_t len = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
        // The remaining length is tested first, so the reads of p[i] and p[1] below stay inside
        // the text.
        if (len == 0 || static_cast<size_t>(end - p) < len)
            return false;
        for (size_t i = 1; i < len; ++i)
            if ((p[i] & 0xC0) != 0x80)
                return false;
        // The second byte has a narrower range after four lead bytes: E0 and F0 would otherwise
        // allow overlong forms, ED the surrogates, and F4 values past U+10FFFF.
        if ((c == 0xE0 && p[1] < 0xA0) || (c == 0xED && p[1] >= 0xA0) || (c == 0xF0 && p[1] < 0x90) ||
            (c == 0xF4 && p[1] >= 0x90))
            return false;
        p += len;
    }
    return true;
}

// Lays out shortest round-trip digits: plain decimals for moderate exponents, else d.ddde±x.
// `limit` is the largest decimal exponent written in plain form (13 for 32-bit, 16 for 64-bit),
// `low` the smallest (-6 and -5).
template <class F> std::string shortest_text(F v, int limit, int low) {
    // JSON has no way to write infinity or NaN.
    if (!std::isfinite(v))
        return "null";
    if (v == 0)
        return std::signbit(v) ? "-0.0" : "0.0";
    char buf[64];
    // Without a precision, to_chars gives the fewest digits that read back as the same F. The type
    // matters: 0.8f gives "8e-01" here, but widened to double it would need many more digits.
    auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    std::string_view sci(buf, static_cast<size_t>(res.ptr - buf));
    std::string out;
    if (sci.front() == '-') {
        out += '-';
        sci.remove_prefix(1);
    }
    size_t e_at = sci.find('e');
    std::string digits;
    for (char c : sci.substr(0, e_at))
        if (c != '.')
            digits += c;
    int exp10 = 0;
    std::string_view exp_text = sci.substr(e_at + 1);
    // from_chars doesn't accept a leading plus, and would leave exp10 at 0 for "+07".
    if (!exp_text.empty() && exp_text.front() == '+')
        exp_text.remove_prefix(1);
    std::from_chars(exp_text.data(), exp_text.data() + exp_text.size(), exp10);
    const int length = static_cast<int>(digits.size());
    // For 1234.5 the text is "1.2345e+03": digits "12345", exp10 3, so kk is 4 and k is -1, and
    // the point goes after the fourth digit. Both bounds are compared with kk, one above the
    // printed exponent: 1e12f has kk 13 and stays plain, 1e13f becomes "1e13".
    const int kk = exp10 + 1;  // 10^(kk-1) <= |v| < 10^kk
    const int k = kk - length; // value = digits × 10^k
    // A whole number, padded with k zeros: 1500 has digits "15", kk 4 and k 2, giving "1500.0".
    if (k >= 0 && kk <= limit) {
        out += digits;
        out.append(static_cast<size_t>(k), '0');
        out += ".0";
    } else if (kk > 0 && kk <= limit) {
        out += digits.substr(0, static_cast<size_t>(kk));
        out += '.';
        out += digits.substr(static_cast<size_t>(kk));
    } else if (kk > low && kk <= 0) {
        out += "0.";
        out.append(static_cast<size_t>(-kk), '0');
        out += digits;
    } else {
        out += digits.substr(0, 1);
        if (length > 1) {
            out += '.';
            out += digits.substr(1);
        }
        out += 'e';
        out += std::to_string(kk - 1);
    }
    return out;
}

} // namespace

std::string number32_text(float v) {
    return shortest_text(v, 13, -6);
}
std::string number64_text(double v) {
    return shortest_text(v, 16, -5);
}

// Writes the comma owed to the previous sibling, then clears the flag so the first member gets
// none. Closing sets it again, because a closed container is a finished value of its parent; that
// is why one flag serves any depth.
void JsonText::begin_object() {
    sep();
    out_ += '{';
    comma_ = false;
}
void JsonText::end_object() {
    out_ += '}';
    comma_ = true;
}
void JsonText::begin_array() {
    sep();
    out_ += '[';
    comma_ = false;
}
void JsonText::end_array() {
    out_ += ']';
    comma_ = true;
}
void JsonText::key(std::string_view k) {
    str(k);
    out_ += ':';
    // str() has just set the flag, as for any value; without this reset a comma would land between
    // the colon and the member's value.
    comma_ = false;
}

void JsonText::str(std::string_view s) {
    // A text with broken UTF-8 (a file name from disk, say) is written with U+FFFD in its place, so
    // the document always reads again.
    std::string mended;
    if (!is_valid_utf8(s)) {
        mended = to_valid_utf8(s);
        s = mended;
    }
    sep();
    out_ += '"';
    // Plain bytes are copied in runs: `run` is where the uncopied part starts, and each escape
    // flushes up to itself and moves `run` past it. Bytes from 0x80 up pass through unescaped.
    size_t run = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 0x20 && c != '"' && c != '\\')
            continue;
        out_.append(s.data() + run, i - run);
        run = i + 1;
        switch (c) {
        case '"':
            out_ += "\\\"";
            break;
        case '\\':
            out_ += "\\\\";
            break;
        case '\b':
            out_ += "\\b";
            break;
        case '\t':
            out_ += "\\t";
            break;
        case '\n':
            out_ += "\\n";
            break;
        case '\f':
            out_ += "\\f";
            break;
        case '\r':
            out_ += "\\r";
            break;
        default: {
            static constexpr char hex[] = "0123456789abcdef";
            out_ += "\\u00";
            out_ += hex[c >> 4];
            out_ += hex[c & 15];
        }
        }
    }
    out_.append(s.data() + run, s.size() - run);
    out_ += '"';
}

void JsonText::opt_str(const std::optional<std::string>& s) {
    if (s)
        str(*s);
    else
        null();
}

// A path is refused, not mended as str() would do, since a replaced character would name a
// different file. After false a key may already stand without its value, so the caller must drop
// the whole text.
bool JsonText::opt_path(const std::optional<fs::path>& p) {
    if (!p) {
        null();
        return true;
    }
    if (!valid_utf8(p->native()))
        return false;
    str(p->native());
    return true;
}

void JsonText::integer(uint64_t v) {
    sep();
    char buf[24];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    out_.append(buf, res.ptr);
}
void JsonText::boolean(bool v) {
    sep();
    out_ += v ? "true" : "false";
}
void JsonText::null() {
    sep();
    out_ += "null";
}
void JsonText::number32(float v) {
    sep();
    out_ += number32_text(v);
}
void JsonText::number64(double v) {
    sep();
    out_ += number64_text(v);
}

// ---- writing ----

Result<std::string> library_json(const Saved& s) {
    // On failure the half-built text dies with `o`; no partial document leaves this function.
    JsonText o;
    if (!stored::write_json(o, form_of(&s), s))
        return fail(std::string(invalid_path_text));
    return o.take();
}

namespace {

std::string save_error(std::string_view cause) {
    return fmt::format("Couldn't save the backup ({})", cause);
}

} // namespace

Result<void> write_library_json(const Saved& saved, const fs::path& destination) {
    auto doc = library_json(saved);
    if (!doc)
        return fail(save_error(doc.error()));
    fs::path temp = destination;
    // "library.json" gets the temporary name "library.part". A destination that already ends in
    // ".part" would be its own temporary file, so it gets a second ".part" instead.
    temp.replace_extension("part");
    if (temp == destination)
        temp += ".part";
    // A failed rename leaves the ".part" file; any earlier failure removes it.
    auto written = write_then_rename(temp, destination, *doc);
    if (!written)
        return fail(save_error(std::strerror(written.error().error)));
    return {};
}

// ---- reading ----

bool saved_from_json(Reader& r, Saved& out) {
    // Only an object can be a backup: its fields are found by name.
    if (r.peek() != json::Kind::Object)
        return r.fail_type("struct Saved");
    return stored::read_json(r, form_of(&out), out);
}

Result<Saved> read_backup_text(std::string_view text) {
    Saved saved;
    // Equal texts of the songs share one node; the pool goes with the read.
    TextPool pool;
    // Only a size hint, about one text per 512 bytes: a 1 MiB document reserves 2048.
    pool.reserve(text.size() / 512);
    auto done = json::read_text(text, [&](Reader& r) {
        r.share_texts(&pool);
        return saved_from_json(r, saved);
    });
    if (!done)
        return fail(done.error());
    saved.share_songs();
    return saved;
}

// `why` is filled only when the content can't be read as a backup; when the file can't be opened
// it is left as it was, and the returned error carries the reason.
Result<Saved> read_backup_file(const fs::path& path, std::string* why) {
    // Only a regular file, and never more than a backup can be: a FIFO would block, a device never end.
    auto read = read_data_file(path, max_backup_bytes);
    if (!read)
        return fail(fmt::format("Couldn't open the file ({})", read_failure_reason(read.error())));
    const std::string bytes = std::move(*read);
    auto saved = read_backup_text(bytes);
    if (!saved) {
        if (why)
            *why = saved.error();
        return fail(std::string(not_a_backup_text));
    }
    return saved;
}

} // namespace vorna
