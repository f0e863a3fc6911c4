#pragma once
// The record notation of library.ron: a compact writer and a lenient but strict reader.
//
// The writer produces one line: records as (key:value,...) without names, lists in [], maps in {},
// options as None / Some(...), choices as bare names. The reader takes white space and comments
// between tokens, record names, trailing commas and unknown fields, but any malformed value, a
// repeated field, a wrong shape, a non-finite or out-of-range number, invalid UTF-8 or nesting over
// 128 levels fails the whole read.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/held.h"
#include "base/shared_str.h"

namespace vorna {

inline constexpr int notation_depth_limit = 128;
inline constexpr std::string_view invalid_path_error = "path contains invalid UTF-8 characters";

// Appends values in the compact form. The only possible failure is a path that is not valid
// UTF-8; the first one is kept in error() and the text is then not to be used.
class NotationWriter {
public:
    std::string out;

    void raw(std::string_view s) { out.append(s); }
    void ch(char c) { out.push_back(c); }
    // A quoted, escaped text. Ill-formed UTF-8 is written as U+FFFD so that the file always reads.
    void text(std::string_view s);
    // A path as a quoted text; an invalid one sets the error.
    void path(const std::filesystem::path& p);
    void u64(uint64_t v);
    void f32(float v);
    void f64(double v);
    void boolean(bool v) { out.append(v ? "true" : "false"); }
    void opt_text(const std::optional<std::string>& v);
    void opt_path(const std::optional<std::filesystem::path>& v);

    bool failed() const { return error_.has_value(); }
    const std::optional<std::string>& error() const { return error_; }
    void set_error(std::string e) {
        if (!error_)
            error_ = std::move(e);
    }

private:
    std::optional<std::string> error_;
};

// Float forms of the notation, exposed for tests and for other writers of the same numbers.
void append_f32(std::string& out, float v);
void append_f64(std::string& out, double v);

// Reads values at a position in the text. Every read returns false on failure; the first failure
// is kept (with line and column) and every later call fails at once.
class NotationReader {
public:
    // Keeps a view of the text, which must outlive the reader.
    explicit NotationReader(std::string_view text);

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    // Byte offset of the next character to read.
    size_t position() const { return pos_; }
    // Records a failure at the current position; always returns false.
    bool fail(std::string_view what);
    // Counts one record that is held at a size far above its shortest text, standing for
    // `text_bytes` (see `HeldRecords`): past the first `free` bytes so counted, the read fails once
    // the records counted stand for more than the text read.
    bool count_held(size_t text_bytes, size_t free);

    // Iteration state of one record, list or map.
    struct Seq {
        bool first = true;
        bool value_open = false; // records: a field value level is counted
    };

    // An optional record name (must equal `name`), then "(".
    bool begin_record(std::string_view name);
    // The next field name and its colon; false at ")" (record closed) or on failure (see ok()).
    bool next_field(Seq& seq, std::string_view& key);
    // Marks field `index` as read; a second time fails with the duplicate-field error.
    bool mark(uint64_t& seen, int index, std::string_view key);

    bool begin_list();
    // True when another element follows; false at "]" or on failure.
    bool list_next(Seq& seq);
    bool begin_map();
    bool map_next(Seq& seq); // then read the key, colon(), the value
    // After begin_map: how many entries the map holds, by a scan ahead that leaves the reader as it
    // was; 0 when the scan meets a fault (the read then meets it too).
    size_t map_entries_ahead();
    bool colon();

    bool begin_tuple();
    bool tuple_comma();
    bool end_tuple();

    // None → present=false; Some( → present=true, and end_some() must follow the value.
    bool begin_option(bool& present);
    bool end_some();

    bool read_text(std::string& out);
    // A text shared with every equal text this reader has read (see `TextPool`).
    bool read_text(SharedStr& out);
    bool read_opt_text(std::optional<SharedStr>& out);
    // A text of its own, outside the pool: for texts that are seldom met twice (a song's id, title).
    bool read_own_text(SharedStr& out);
    bool read_opt_own_text(std::optional<SharedStr>& out);
    // Room in the pool of shared texts for about n distinct texts.
    void reserve_texts(size_t n) { pool_.reserve(n); }
    bool read_path(std::filesystem::path& out);
    bool read_opt_text(std::optional<std::string>& out);
    bool read_opt_path(std::optional<std::filesystem::path>& out);
    bool read_bool(bool& out);
    bool read_u64(uint64_t& out, uint64_t max = UINT64_MAX);
    bool read_u32(uint32_t& out);
    bool read_u8(uint8_t& out);
    // The words inf and NaN (with an optional sign) are floats too; the record readers put the field's
    // default in place of a value that is not finite.
    bool read_f32(float& out);
    bool read_f64(double& out);
    // read_f32, then `fallback` in place of a value that is not finite.
    bool read_finite_f32(float& out, float fallback);
    // A bare identifier (raw form r#name gives name).
    bool read_ident(std::string_view& out);
    // Skips any well-formed value.
    bool skip_value();
    // Only white space and comments until the end of the text.
    bool finish();

private:
    bool skip_ws();
    bool enter();
    void leave() { --depth_; }
    bool expect(char c);
    bool peek_is(char c);
    bool scan_ident(std::string_view& out);
    bool scan_text(std::string* out);
    bool scan_raw_text();
    bool scan_number(bool allow_nonfinite, double* out);
    bool skip_group(char close);
    bool next_item(Seq& seq, char close);
    bool read_shared(SharedStr& out, bool pooled);
    bool read_opt_shared(std::optional<SharedStr>& out, bool pooled);

    std::string_view text_;
    size_t pos_ = 0;
    int depth_ = 0;
    std::string error_;
    std::string scratch_;
    HeldRecords held_;
    TextPool pool_; // for this reader's life: the texts it made outlive it
};

} // namespace vorna
