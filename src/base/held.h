#pragma once
// A bound on records that are held at far more than their text: a text of empty records must not
// need far more memory than its size. Each record counted stands for a number of text bytes (a share
// of what it costs held); past a first free allowance, the records counted so far may stand for no
// more than the text read.
#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>

namespace vorna {

inline constexpr std::string_view too_many_records_text = "too many records for the size of the text";

// The text a record held at `held_bytes` stands for: one byte per six held, so that the records of
// a text need at most about six times its size (twice that while a list grows).
constexpr size_t held_text_bytes_of(size_t held_bytes) {
    return held_bytes / 6;
}

// What the records of a reply may stand for before the bound applies: small replies of a few
// thousand short records all read.
inline constexpr size_t held_free_in_reply = size_t{64} << 10;

// A list or object of an nlohmann tree is held at about 100 bytes however short its text: one stands
// for 8 bytes of the text, so that a tree needs at most about 12 times the text.
inline constexpr size_t tree_container_text_bytes = 8;

// What one element of a list of T stands for. A text is not counted: its shortest form ("" and a
// comma) is held at 32 bytes, about eleven times its text, no more than a bounded record costs.
template <class T> constexpr size_t held_text_bytes_of_element() {
    if constexpr (std::is_same_v<T, std::string>)
        return 0;
    else
        return held_text_bytes_of(sizeof(T));
}

class HeldRecords {
public:
    // Counts one record standing for `text_bytes`, with `read` bytes of the text read so far (or the
    // whole text's size); false once the records stand for more than `read` + `free`.
    bool count(size_t text_bytes, size_t read, size_t free) {
        owed_ += text_bytes;
        return owed_ <= read + free;
    }

private:
    size_t owed_ = 0;
};

} // namespace vorna
