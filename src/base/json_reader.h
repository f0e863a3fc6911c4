#pragma once
// A strict pull reader of JSON text into records.
//
// It reads straight from the text (no value tree), keeps integers and floats apart, fails on a
// record field named twice, accepts a record as an object by key or as an array by position, and
// reports the first problem as "{message} at line {l} column {c}" (both counted from 1, the column
// in bytes). Every read returns false on failure; the first error sticks and later reads fail at once.
//
// A record is described once by a `Record<T>` table of fields; `read_record` drives it.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/held.h"
#include "base/result.h"
#include "base/shared_str.h"

namespace vorna::json {

enum class Kind : uint8_t { End, Null, Bool, Number, String, Array, Object, Invalid };

// The class of a number as written: without sign, fraction or exponent and within 64 bits; negative
// without fraction or exponent and within 64 bits; everything else.
enum class NumberClass : uint8_t { Unsigned, Negative, Float };

struct Number {
    NumberClass cls = NumberClass::Unsigned;
    uint64_t u = 0;
    int64_t i = 0;
    double f = 0;
};

class Reader {
public:
    // At most max_depth arrays and objects may be open at once.
    explicit Reader(std::string_view text, int max_depth = 127);

    bool ok() const { return error_.empty(); }
    // The first problem with its position, empty while none.
    const std::string& error() const { return error_; }

    // What comes next, after white space; nothing is consumed.
    Kind peek();

    // Consumes null and returns true when null comes next.
    bool take_null();
    bool read_null();
    bool read(bool& out);
    bool read(std::string& out);
    // Through the pool given to share_texts, when there is one.
    bool read(SharedStr& out);
    // A text of its own, outside the pool.
    bool read_own(SharedStr& out);
    bool read(uint64_t& out) { return read_unsigned(out, UINT64_MAX, "u64"); }
    bool read(uint32_t& out);
    bool read(uint8_t& out);
    bool read(int64_t& out);
    bool read(double& out);
    bool read(float& out);
    bool read_unsigned(uint64_t& out, uint64_t max, std::string_view expected);
    bool read_number(Number& out);

    // Arrays and objects. `each` is called once per element (with the reader) or member (with the
    // reader and the key, valid until the next read) and returns false to stop with its error.
    template <class F> bool read_array(F&& each, std::string_view expected = "a sequence");
    template <class F> bool read_object(F&& each, std::string_view expected = "a map");

    // Equal texts read as SharedStr then share one node of `pool` (which outlives this reader and
    // the readers `reread` makes).
    void share_texts(TextPool* pool) { pool_ = pool; }

    // Skips one value of any kind, still checking that it is well formed.
    bool skip();
    // Skips one value and gives its text, for reading it later with `reread`.
    bool capture(std::string_view& raw);
    // A reader of a value captured from this reader's text: its errors give places in the whole text.
    Reader reread(std::string_view raw) const;

    // After the value only white space may follow.
    bool finish();

    // Fails with "invalid type: {what comes next}, expected {expected}", at the next value.
    bool fail_type(std::string_view expected);
    // Fails with a message at the next value, or at the given byte offset.
    bool fail(std::string_view message);
    bool fail_at(size_t offset, std::string_view message);

    // Byte offset of the next value (after white space).
    size_t offset();

    // How many members the object that comes next holds, by a scan ahead that leaves the reader as
    // it was; 0 when no object comes next or the scan meets a fault (the read then meets it too).
    size_t members_ahead();

    // Counts one record that is held at a size far above its shortest text, standing for
    // `text_bytes` (see `HeldRecords`): past the first `free` bytes so counted, the read fails once
    // the records counted stand for more than the text read. A reader from `reread` counts anew.
    bool count_held(size_t text_bytes, size_t free);

    // Low-level steps used by read_array/read_object and the record reader.
    bool begin_array(std::string_view expected);
    bool begin_object(std::string_view expected);
    // Returns true while there is another element; false at "]" (ok() stays true) or on an error.
    bool next_element(bool& first);
    // Returns true while there is another member and stores its key; false at "}" or on an error.
    bool next_member(bool& first, std::string_view& key, size_t& key_offset);

private:
    bool read_shared(SharedStr& out, bool pooled);
    Reader(const char* begin, std::string_view part, int depth_left)
        : begin_(begin), p_(part.data()), end_(part.data() + part.size()), depth_left_(depth_left) {}
    bool error_at(const char* at, std::string_view message);
    void skip_ws() {
        while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t'))
            ++p_;
    }
    bool expect_literal(std::string_view word);
    bool parse_number(Number& out);
    bool parse_string(std::string& out);
    bool parse_key(std::string_view& key);
    bool skip_string();
    bool enter(const char* at);
    void leave() { ++depth_left_; }
    std::string describe_next();

    const char* begin_;
    const char* p_;
    const char* end_;
    int depth_left_;
    std::string error_;
    std::string key_buf_;
    std::string text_buf_;
    HeldRecords held_;
    TextPool* pool_ = nullptr;
};

template <class F> bool Reader::read_array(F&& each, std::string_view expected) {
    if (!begin_array(expected))
        return false;
    bool first = true;
    while (next_element(first))
        if (!each(*this))
            return false;
    return ok();
}

template <class F> bool Reader::read_object(F&& each, std::string_view expected) {
    if (!begin_object(expected))
        return false;
    bool first = true;
    std::string_view key;
    size_t at = 0;
    while (next_member(first, key, at))
        if (!each(*this, key))
            return false;
    return ok();
}

// A value that may be null: null gives none, anything else is read by `inner` into a value.
template <class T, class F> bool read_optional(Reader& r, std::optional<T>& out, F&& inner) {
    if (r.take_null()) {
        out.reset();
        return true;
    }
    T value{};
    if (!inner(r, value))
        return false;
    out = std::move(value);
    return true;
}

// A list: a JSON array whose every element `element` reads. Each element is held whole however short
// its text, so it is counted (see `HeldRecords`), past the first `free` bytes it stands for.
template <class T, class F>
bool read_list(Reader& r, std::vector<T>& out, F&& element, size_t free = held_free_in_reply) {
    out.clear();
    return r.read_array([&](Reader& rr) {
        out.emplace_back();
        return element(rr, out.back()) && rr.count_held(held_text_bytes_of_element<T>(), free);
    });
}

// A map with text keys: a JSON object whose every member value `value` reads; a key given twice fails.
template <class Map, class F> bool read_map(Reader& r, Map& out, F&& value) {
    out.clear();
    // Sized once: growing a large map rehashes it again and again, out of the caches.
    if constexpr (requires { out.reserve(size_t{}); })
        out.reserve(r.members_ahead());
    if (!r.begin_object("a map"))
        return false;
    bool first = true;
    std::string_view key;
    size_t at = 0;
    while (r.next_member(first, key, at)) {
        auto [it, fresh] = out.try_emplace(std::string(key));
        if (!fresh)
            return r.fail_at(at, "duplicate key `" + std::string(key) + "`");
        if (!value(r, it->second))
            return false;
    }
    return r.ok();
}

// A pair or fixed-length tuple: a JSON array of exactly n elements.
template <class F> bool read_tuple(Reader& r, size_t n, std::string_view expected, F&& element) {
    size_t at = r.offset();
    size_t count = 0;
    bool ok = r.read_array(
        [&](Reader& rr) {
            if (count == n)
                return rr.fail_at(at, std::string("invalid length ") + std::to_string(n + 1) + ", expected " +
                                          std::string(expected));
            return element(rr, count++);
        },
        expected);
    if (ok && count != n)
        return r.fail_at(at,
                         "invalid length " + std::to_string(count) + ", expected " + std::string(expected));
    return ok;
}

// One field of a record: its name (and one more name that fills the same field), how its value is
// read into the record, and whether the record fails without it. A field that is absent keeps the
// value the record had before reading (callers start from the record's default).
template <class T> struct Field {
    std::string_view name;
    bool (*read)(Reader&, T&);
    bool required = false;
    std::string_view alias = {};
};

template <class T> struct Record {
    std::string_view expected; // "struct Track"
    std::span<const Field<T>> fields;
};

namespace detail {
// Index of the field named `key`, or -1.
template <class Rec> int find_field(const Rec& rec, std::string_view key) {
    const auto* f = rec.fields.data();
    for (size_t i = 0, n = rec.fields.size(); i < n; ++i)
        if (f[i].name.size() == key.size() && f[i].name == key)
            return static_cast<int>(i);
    for (size_t i = 0, n = rec.fields.size(); i < n; ++i)
        if (!f[i].alias.empty() && f[i].alias == key)
            return static_cast<int>(i);
    return -1;
}
std::string missing_field(std::string_view name);
std::string duplicate_field(std::string_view name);
std::string too_long(size_t count, std::string_view expected, size_t fields);
} // namespace detail

// Reads a record from an object (fields by name; unknown names are skipped, a name met twice
// fails) or from an array (fields in declared order; fewer elements leave the rest absent, more
// fail). Any other value fails. A required field that stays absent fails. Any table whose fields
// have `name`, `alias`, `required` and `read` as Field's serves.
template <class Rec, class T> bool read_record(Reader& r, const Rec& rec, T& out) {
    const size_t n = rec.fields.size();
    std::vector<bool> big_seen;
    uint64_t seen = 0;
    const bool small = n <= 64;
    if (!small)
        big_seen.assign(n, false);
    auto was_seen = [&](size_t i) { return small ? (seen >> i) & 1 : big_seen[i]; };
    auto mark = [&](size_t i) {
        if (small)
            seen |= uint64_t{1} << i;
        else
            big_seen[i] = true;
    };
    size_t start = r.offset();
    Kind k = r.peek();
    if (k == Kind::Object) {
        if (!r.begin_object(rec.expected))
            return false;
        bool first = true;
        std::string_view key;
        size_t key_at = 0;
        while (r.next_member(first, key, key_at)) {
            int i = detail::find_field(rec, key);
            if (i < 0) {
                if (!r.skip())
                    return false;
                continue;
            }
            if (was_seen(static_cast<size_t>(i)))
                return r.fail_at(key_at, detail::duplicate_field(rec.fields[static_cast<size_t>(i)].name));
            mark(static_cast<size_t>(i));
            if (!rec.fields[static_cast<size_t>(i)].read(r, out))
                return false;
        }
        if (!r.ok())
            return false;
    } else if (k == Kind::Array) {
        if (!r.begin_array(rec.expected))
            return false;
        bool first = true;
        size_t i = 0;
        while (r.next_element(first)) {
            if (i == n)
                return r.fail_at(start, detail::too_long(n + 1, rec.expected, n));
            mark(i);
            if (!rec.fields[i].read(r, out))
                return false;
            ++i;
        }
        if (!r.ok())
            return false;
    } else {
        return r.fail_type(rec.expected);
    }
    for (size_t i = 0; i < n; ++i)
        if (rec.fields[i].required && !was_seen(i))
            return r.fail_at(start, detail::missing_field(rec.fields[i].name));
    return true;
}

// Reads one whole text: white space, one value read by `read`, white space, the end.
template <class F> Result<void> read_text(std::string_view text, F&& read, int max_depth = 127) {
    Reader r(text, max_depth);
    if (!read(r) || !r.finish()) {
        if (r.ok())
            r.fail("invalid value");
        return fail(r.error());
    }
    return {};
}

// Checks that a text is one well-formed JSON value, nothing else.
Result<void> check_text(std::string_view text, int max_depth = 127);

} // namespace vorna::json
