#pragma once
// TOML text in ASCII only, for the reader: toml++ 3.3 mishandles characters beyond ASCII in many
// shapes of ill-formed text, so it never sees one. Strings keep their content through escapes,
// comments keep their length in ASCII stand-ins, and what can't be valid TOML anywhere else is refused
// with its place, as are ill-formed UTF-8, brackets that don't pair up, and bare keys and values of no
// TOML shape (the reader guesses a value's kind from its characters and then assumes its shape). So
// is a text of more keys, values and tables than any theme needs: the reader's tree costs many times
// the text, some of its steps cost the square of the tables it holds, and it nests as deep as a
// dotted key is long.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vorna {

struct TomlPlace {
    size_t line = 1, column = 1; // both from 1; columns count characters
    bool operator==(const TomlPlace&) const = default;
};

struct TomlFault {
    std::string what;
    TomlPlace place;
};

// More keys, values and tables than this (dotted keys count each part) and the text is refused.
inline constexpr size_t toml_item_limit = 1000;

struct AsciiToml {
    std::string text; // reads as the original wherever the original is valid TOML
    // The place in the original of a place in `text` (the same line; the column moves where a
    // string on that line was rewritten).
    TomlPlace original_place(TomlPlace in_text) const;

    std::string_view original; // the text it was made from, which must outlive it
    // Where a rewritten string's content begins, and where the text runs on one for one again.
    struct Anchor {
        enum class Kind : uint8_t { basic, literal, end };
        size_t text, original; // offsets
        Kind kind;
    };
    std::vector<Anchor> anchors; // rising, two for each rewritten string
};

std::variant<AsciiToml, TomlFault> ascii_toml(std::string_view text);

} // namespace vorna
