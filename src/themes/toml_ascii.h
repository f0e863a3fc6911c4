#pragma once
// TOML text in ASCII only, for the reader: toml++ 3.3 mishandles characters beyond ASCII in many
// shapes of ill-formed text, so it never sees one. Strings keep their content through escapes,
// comments lose what lies beyond ASCII, and what can't be valid TOML anywhere else is refused with
// its place, as are ill-formed UTF-8, brackets that don't pair up, and bare keys and values of no
// TOML shape (the reader guesses a value's kind from its characters and then assumes its shape).
#include <cstddef>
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

struct AsciiToml {
    std::string text; // reads as the original wherever the original is valid TOML
    // The place in the original of a place in `text` (the same line; the column moves where a
    // string or comment on that line was rewritten).
    TomlPlace original_place(TomlPlace in_text) const;

    std::string_view original; // the text it was made from, which must outlive it
    struct Anchor {
        size_t text, original; // offsets
        bool piece_begins;     // else it ends
    };
    std::vector<Anchor> anchors; // rising
};

std::variant<AsciiToml, TomlFault> ascii_toml(std::string_view text);

} // namespace vorna
