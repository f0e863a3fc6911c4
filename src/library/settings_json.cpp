#include "library/settings_json.h"

#include <array>

#include <fmt/format.h>

#include "library/backup_json.h"
#include "library/stored.h"

namespace vorna {
using json::Reader;

namespace {

template <class E, size_t N> using Names = std::array<std::pair<std::string_view, E>, N>;

constexpr Names<Language, 5> language_names{{{"English", Language::English},
                                             {"Spanish", Language::Spanish},
                                             {"Portuguese", Language::Portuguese},
                                             {"French", Language::French},
                                             {"German", Language::German}}};
constexpr Names<Quality, 4> quality_names{
    {{"Auto", Quality::Auto}, {"Low", Quality::Low}, {"Medium", Quality::Medium}, {"High", Quality::High}}};
constexpr Names<Mode, 3> mode_names{
    {{"Normal", Mode::Normal}, {"Gaming", Mode::Gaming}, {"UltraLow", Mode::UltraLow}}};

template <class E, size_t N> std::string_view name_of(const Names<E, N>& names, E v) {
    for (const auto& [name, value] : names)
        if (value == v)
            return name;
    return names[0].first;
}

template <class E, size_t N>
bool variant(Reader& r, size_t at, const Names<E, N>& names, std::string_view key, E& out) {
    for (const auto& [name, value] : names)
        if (name == key) {
            out = value;
            return true;
        }
    std::string expected;
    for (const auto& [name, value] : names)
        expected += fmt::format("{}`{}`", expected.empty() ? "" : ", ", name);
    return r.fail_at(at, fmt::format("unknown variant `{}`, expected one of {}", key, expected));
}

// A unit variant: its name as a string, or {"Name": null}.
template <class E, size_t N>
bool enum_from_json(Reader& r, const Names<E, N>& names, std::string_view what, E& out) {
    size_t at = r.offset();
    json::Kind k = r.peek();
    if (k == json::Kind::String) {
        std::string name;
        return r.read(name) && variant(r, at, names, name, out);
    }
    if (k != json::Kind::Object)
        return r.fail_type(what);
    if (!r.begin_object(what))
        return false;
    bool first = true;
    std::string_view key;
    size_t key_at = 0;
    if (!r.next_member(first, key, key_at))
        return r.ok() &&
               r.fail_at(at, fmt::format("invalid length 0, expected {} as a map of one member", what));
    if (!variant(r, key_at, names, key, out) || !r.read_null())
        return false;
    if (r.next_member(first, key, key_at))
        return r.fail_at(key_at, fmt::format("invalid length 2, expected {} as a map of one member", what));
    return r.ok();
}

} // namespace

bool language_from_json(Reader& r, Language& out) {
    return enum_from_json(r, language_names, "enum Language", out);
}
bool quality_from_json(Reader& r, Quality& out) {
    return enum_from_json(r, quality_names, "enum Quality", out);
}
bool mode_from_json(Reader& r, Mode& out) {
    return enum_from_json(r, mode_names, "enum Mode", out);
}

bool settings_from_json(Reader& r, Settings& out) {
    return stored::read_json(r, form_of(&out), out);
}

void write_quality_json(JsonText& out, std::string_view key, Quality q) {
    out.key(key);
    out.str(name_of(quality_names, q));
}

Result<void> write_settings_json(JsonText& o, const Settings& s) {
    if (!stored::write_json(o, form_of(&s), s))
        return fail(std::string(invalid_path_text));
    return {};
}

} // namespace vorna
