#include "themes/theme_toml.h"

#include <cctype>
#include <variant>

#include <fmt/format.h>

// The shared toml++ library reads TOML 1.0; theme files may use 1.1, which toml++ reads with its
// unreleased-features switch. The switch changes the parser, so this file compiles its own copy.
#undef TOML_HEADER_ONLY
#define TOML_HEADER_ONLY 1
#undef TOML_SHARED_LIB
#define TOML_ENABLE_UNRELEASED_FEATURES 1
#undef TOML_EXCEPTIONS
#define TOML_EXCEPTIONS 0
// Fuzzing builds keep the reader's own checks live, so that a text the pre-check lets through and
// the reader mishandles stops the fuzzer instead of passing unseen.
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
#undef NDEBUG
#include <cassert>
#endif
#include <toml++/toml.h>

#include "base/unicode.h"

namespace vorna {

namespace {

struct Raw {
    std::optional<std::string> name, author, description;
    std::optional<std::string> sidebar, hero, player, now_playing_art;
    std::optional<bool> inset, backdrop;
};

bool ascii_key_start(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '"' || c == '\'';
}

// The reader (toml++ 3.3) misbehaves on two shapes of ill-formed text: a bare key with a character
// beyond ASCII, and a table header whose key starts with a character no key starts with. Both are
// refused here, before the reader sees them. Strings and comments are skipped; anything else beyond
// ASCII is no valid TOML anywhere, so it is refused wherever it stands.
std::optional<std::string> text_the_reader_mishandles(std::string_view text) {
    size_t line = 1, line_begin = 0;
    auto at_line = [&](size_t i, size_t on_line, size_t begin, std::string_view what) {
        size_t column = 1;
        for (size_t j = begin; j < i; ++j)
            if ((static_cast<unsigned char>(text[j]) & 0xC0) != 0x80)
                ++column;
        return fmt::format("{} (line {}, column {})", what, on_line, column);
    };
    auto at = [&](size_t i, std::string_view what) { return at_line(i, line, line_begin, what); };
    std::optional<std::string> fault;
    auto skip_to = [&](size_t from, std::string_view end, bool escapes) {
        for (size_t i = from; i < text.size(); ++i) {
            if (escapes && end.size() == 3 && text[i] == '\\' && !fault) {
                // A line-ending backslash: the reader trims the blanks after it and tests the first
                // character past them, which it mishandles beyond ASCII.
                size_t j = i + 1;
                while (j < text.size() && (text[j] == ' ' || text[j] == '\t' || text[j] == '\r'))
                    ++j;
                if (j < text.size() && text[j] == '\n') {
                    size_t k = j, k_line = line, k_begin = line_begin;
                    while (k < text.size() &&
                           (text[k] == ' ' || text[k] == '\t' || text[k] == '\r' || text[k] == '\n'))
                        if (text[k++] == '\n')
                            ++k_line, k_begin = k;
                    if (k < text.size() && static_cast<unsigned char>(text[k]) >= 0x80)
                        fault = at_line(k, k_line, k_begin,
                                        "a line after a line-ending backslash must start with an ASCII "
                                        "character or an escape");
                }
            }
            if (escapes && text[i] == '\\' && i + 1 < text.size()) {
                if (text[i + 1] == '\n' && end.size() == 1)
                    return i + 1;
                if (text[++i] == '\n')
                    ++line, line_begin = i + 1;
                continue;
            }
            if (text[i] == '\n') {
                if (end.size() == 1)
                    return i; // a one-line string ends at the line's end, closed or not
                ++line, line_begin = i + 1;
                continue;
            }
            if (text.substr(i, end.size()) == end) {
                i += end.size();
                // Up to two quotes of the same kind may close the text of a multi-line string.
                for (int extra = 0; extra < 2 && end.size() == 3 && i < text.size() && text[i] == end[0];
                     ++extra)
                    ++i;
                return i;
            }
        }
        return text.size();
    };
    int depth = 0;          // brackets and braces open in a value
    bool statement = true;  // at the start of a line outside any value: a header or a key comes next
    bool in_header = false; // inside [a table header]
    for (size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == '\n') {
            ++line, line_begin = ++i;
            in_header = false;
            statement = depth == 0;
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        if (c == '#') {
            while (i < text.size() && text[i] != '\n')
                ++i;
            continue;
        }
        // A quote straight after a bare value or key is no string to the reader: it reads on
        // through it as the same bare text, so what follows is checked as bare text too.
        const bool after_bare =
            i > 0 && (std::isalnum(static_cast<unsigned char>(text[i - 1])) || text[i - 1] == '_' ||
                      text[i - 1] == '-' || text[i - 1] == '+' || text[i - 1] == ':');
        if ((c == '"' || c == '\'') && !after_bare) {
            const bool multi = text.substr(i, 3) == (c == '"' ? "\"\"\"" : "'''");
            i = multi ? skip_to(i + 3, c == '"' ? "\"\"\"" : "'''", c == '"')
                      : skip_to(i + 1, c == '"' ? "\"" : "'", c == '"');
            if (fault)
                return fault;
            statement = false;
            continue;
        }
        if (static_cast<unsigned char>(c) >= 0x80)
            return at(i, "bare keys may only use ASCII letters, digits, '-' and '_'");
        if (statement && c == '[') {
            size_t j = i + 1;
            while (j < text.size() && (text[j] == ' ' || text[j] == '\t'))
                ++j;
            if (j < text.size() && text[j] == '[' && j == i + 1)
                ++j;
            while (j < text.size() && (text[j] == ' ' || text[j] == '\t'))
                ++j;
            if (j < text.size() && !ascii_key_start(text[j]) && text[j] != ']' &&
                static_cast<unsigned char>(text[j]) < 0x80)
                return at(j, "a table header must start with a key");
            in_header = true;
        } else if (!in_header) {
            if (c == '[' || c == '{')
                ++depth;
            else if ((c == ']' || c == '}') && depth > 0)
                --depth;
        }
        statement = false;
        ++i;
    }
    return std::nullopt;
}

// Reads the document and checks the kinds of the keys it knows; the error's description otherwise.
std::variant<Raw, std::string> read(std::string_view text) {
    if (auto fault = text_the_reader_mishandles(text))
        return *fault;
    toml::parse_result parsed = toml::parse(text);
    if (!parsed) {
        const auto& e = parsed.error();
        return fmt::format("{} (line {}, column {})", e.description(), e.source().begin.line,
                           e.source().begin.column);
    }
    const toml::table& doc = parsed.table();
    Raw raw;
    std::string wrong;
    auto text_of = [&](const toml::table& t, std::string_view key, std::string_view where,
                       std::optional<std::string>& out) {
        const toml::node* n = t.get(key);
        if (!n)
            return;
        if (auto s = n->value<std::string>(); s && n->is_string())
            out = *s;
        else if (wrong.empty())
            wrong = fmt::format("{}{} must be a string", where, key);
    };
    auto bool_of = [&](const toml::table& t, std::string_view key, std::optional<bool>& out) {
        const toml::node* n = t.get(key);
        if (!n)
            return;
        if (n->is_boolean())
            out = n->value<bool>();
        else if (wrong.empty())
            wrong = fmt::format("layout.{} must be true or false", key);
    };
    text_of(doc, "name", "", raw.name);
    text_of(doc, "author", "", raw.author);
    text_of(doc, "description", "", raw.description);
    if (const toml::node* l = doc.get("layout")) {
        if (const toml::table* layout = l->as_table()) {
            text_of(*layout, "sidebar", "layout.", raw.sidebar);
            text_of(*layout, "hero", "layout.", raw.hero);
            text_of(*layout, "player", "layout.", raw.player);
            text_of(*layout, "now_playing_art", "layout.", raw.now_playing_art);
            bool_of(*layout, "inset", raw.inset);
            bool_of(*layout, "backdrop", raw.backdrop);
        } else if (wrong.empty()) {
            wrong = "layout must be a table";
        }
    }
    if (!wrong.empty())
        return wrong;
    return raw;
}

} // namespace

std::optional<int> parse_layout_choice(std::vector<std::string>& problems, std::string_view key,
                                       const std::optional<std::string>& value, std::string_view first,
                                       std::string_view second) {
    if (!value)
        return std::nullopt;
    const std::string v = lowercase_text(trim_white_space(*value));
    if (v == first)
        return 0;
    if (v == second)
        return 1;
    problems.push_back(
        fmt::format("theme.toml: {} = \"{}\" isn't an option ({}, {})", key, v, first, second));
    return std::nullopt;
}

TomlTheme parse_theme_toml(std::string_view text, std::vector<std::string>& problems) {
    TomlTheme out;
    if (text.empty())
        return out;
    auto result = read(text);
    if (auto* error = std::get_if<std::string>(&result)) {
        problems.push_back(fmt::format("theme.toml: {}", *error));
        return out;
    }
    const Raw& raw = std::get<Raw>(result);
    out.name = raw.name;
    out.author = raw.author;
    out.description = raw.description;
    if (auto c = parse_layout_choice(problems, "sidebar", raw.sidebar, "full", "icons"))
        out.layout.sidebar = static_cast<SidebarLayout>(*c);
    if (auto c = parse_layout_choice(problems, "hero", raw.hero, "banner", "fullbleed"))
        out.layout.hero = static_cast<HeroLayout>(*c);
    if (auto c = parse_layout_choice(problems, "player", raw.player, "centered", "controls-left"))
        out.layout.player = static_cast<PlayerLayout>(*c);
    if (auto c =
            parse_layout_choice(problems, "now_playing_art", raw.now_playing_art, "bar", "sidebar-large"))
        out.layout.now_playing_art = static_cast<NowPlayingArtLayout>(*c);
    out.layout.inset = raw.inset.value_or(false);
    out.layout.backdrop = raw.backdrop.value_or(false);
    return out;
}

} // namespace vorna
