/*
 * Reads theme.toml into a TomlTheme in two steps. read() has ascii_toml check the text and rewrite
 * it in ASCII, gives the result to toml++ and picks out the known keys, or returns a single error
 * text. parse_theme_toml then turns the layout words into enum values. A refused file leaves
 * everything at its default, while an unknown layout word costs only that one choice.
 */
#include "themes/theme_toml.h"

#include <variant>

#include <fmt/format.h>

// The shared toml++ library reads TOML 1.0; theme files may use 1.1, which toml++ reads with its
// unreleased-features switch. The switch changes the parser, so this file compiles its own copy.
#undef TOML_HEADER_ONLY
#define TOML_HEADER_ONLY 1
#undef TOML_SHARED_LIB
#define TOML_ENABLE_UNRELEASED_FEATURES 1
#undef TOML_EXCEPTIONS
// Without exceptions toml::parse returns a result that has to be tested, which read() relies on;
// this must be set before the include.
#define TOML_EXCEPTIONS 0
// Fuzzing builds keep the reader's own checks live, so that a text the ASCII scanner lets through
// and the reader mishandles stops the fuzzer instead of passing unseen.
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
#undef NDEBUG
#include <cassert>
#endif
#include <toml++/toml.h>

#include "base/unicode.h"
#include "themes/notes.h"
#include "themes/toml_ascii.h"

namespace vorna {

namespace {

// What the document held, before the layout words are checked; an empty optional means the key was
// absent.
struct Raw {
    std::optional<std::string> name, author, description;
    std::optional<std::string> sidebar, hero, player, now_playing_art;
    std::optional<bool> inset, backdrop;
};

// Reads the document and checks the kinds of the keys it knows; the error's description otherwise.
std::variant<Raw, std::string> read(std::string_view text) {
    auto at = [](std::string_view what, TomlPlace p) {
        return fmt::format("{} (line {}, column {})", what, p.line, p.column);
    };
    auto ascii = ascii_toml(text);
    if (const auto* fault = std::get_if<TomlFault>(&ascii))
        return at(fault->what, fault->place);
    // Needed after the parse as well, since it maps the reader's positions back to the file.
    const AsciiToml& checked = std::get<AsciiToml>(ascii);
    toml::parse_result parsed = toml::parse(checked.text);
    if (!parsed) {
        const auto& e = parsed.error();
        // The reader's words may quote a key of any length.
        return at(excerpt(e.description(), 2 * excerpt_limit),
                  checked.original_place({e.source().begin.line, e.source().begin.column}));
    }
    const toml::table& doc = parsed.table();
    Raw raw;
    // Holds the first key of a wrong kind; later ones don't overwrite it, so a file gives at most
    // one such line.
    std::string wrong;
    auto text_of = [&](const toml::table& t, std::string_view key, std::string_view where,
                       std::optional<std::string>& out) {
        const toml::node* n = t.get(key);
        if (!n)
            return;
        if (auto s = n->value<std::string>(); s && n->is_string())
            out = std::move(*s);
        else if (wrong.empty())
            wrong = fmt::format("{}{} must be a string", where, key);
    };
    auto bool_of = [&](const toml::table& t, std::string_view key, std::optional<bool>& out) {
        const toml::node* n = t.get(key);
        if (!n)
            return;
        // The kind is tested strictly: inset = 1 or inset = "true" is reported, not read as a
        // flag.
        if (n->is_boolean())
            out = n->value<bool>();
        else if (wrong.empty())
            wrong = fmt::format("layout.{} must be true or false", key);
    };
    text_of(doc, "name", "", raw.name);
    text_of(doc, "author", "", raw.author);
    text_of(doc, "description", "", raw.description);
    // A missing layout table is fine, but a layout of another kind, such as layout = "wide", is an
    // error.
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
    // One key of a wrong kind refuses the whole document: with author = 5 a good name is dropped
    // too.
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
    // Trimmed and lower-cased, so " Icons " matches "icons"; the two words passed in must
    // therefore be lower case themselves. The note below quotes this form, not the file's
    // spelling.
    const std::string v = lowercase_text(trim_white_space(*value));
    if (v == first)
        return 0;
    if (v == second)
        return 1;
    problems.push_back(
        fmt::format("theme.toml: {} = \"{}\" isn't an option ({}, {})", key, excerpt(v), first, second));
    return std::nullopt;
}

TomlTheme parse_theme_toml(std::string_view text, std::vector<std::string>& problems) {
    TomlTheme out;
    // Dropped before the scan, so the columns in error lines count from the first character of the
    // actual text.
    text = without_byte_order_mark(text);
    // An empty text, which is also what a missing file is read as, gives the defaults without a
    // note.
    if (text.empty())
        return out;
    auto result = read(text);
    if (auto* error = std::get_if<std::string>(&result)) {
        problems.push_back(fmt::format("theme.toml: {}", *error));
        return out;
    }
    Raw& raw = std::get<Raw>(result);
    out.name = std::move(raw.name);
    out.author = std::move(raw.author);
    out.description = std::move(raw.description);
    // The cast turns 0 and 1 straight into the enum, so the two words must stand in the order of
    // its values. The same holds for the three choices below.
    if (auto c = parse_layout_choice(problems, "sidebar", raw.sidebar, "full", "icons"))
        out.layout.sidebar = static_cast<SidebarLayout>(*c);
    if (auto c = parse_layout_choice(problems, "hero", raw.hero, "banner", "fullbleed"))
        out.layout.hero = static_cast<HeroLayout>(*c);
    if (auto c = parse_layout_choice(problems, "player", raw.player, "centered", "controls-left"))
        out.layout.player = static_cast<PlayerLayout>(*c);
    if (auto c =
            parse_layout_choice(problems, "now_playing_art", raw.now_playing_art, "bar", "sidebar-large"))
        out.layout.now_playing_art = static_cast<NowPlayingArtLayout>(*c);
    // Unlike the choices above, the flags are written even when absent, so false here is their
    // default whatever ThemeLayout starts with.
    out.layout.inset = raw.inset.value_or(false);
    out.layout.backdrop = raw.backdrop.value_or(false);
    return out;
}

} // namespace vorna
