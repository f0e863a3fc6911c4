/*
 * Matches stored names against a list of choices and yields the position found, for both the
 * notation and the JSON. The callers cast that position to their enum, and index is set only when
 * a name matches.
 */
#include "library/stored.h"

namespace vorna::stored::detail {

std::string unknown_choice(std::string_view name, std::span<const std::string_view> names) {
    std::string expected;
    for (size_t i = 0; i < names.size(); ++i)
        expected += fmt::format("{}`{}`", i == 0 ? "" : i + 1 == names.size() ? " or " : ", ", names[i]);
    return fmt::format("unknown variant `{}`, expected {}", name, expected);
}

bool read_choice(NotationReader& r, std::span<const std::string_view> names, std::string_view unknown,
                 size_t& index) {
    std::string_view name;
    if (!r.read_ident(name))
        return false;
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) {
            index = i;
            return true;
        }
    // A choice list may bring its own error text; an empty one means the usual text built from the
    // names.
    return r.fail(unknown.empty() ? unknown_choice(name, names) : std::string(unknown));
}

namespace {

bool find_choice(json::Reader& r, size_t at, std::span<const std::string_view> names, std::string_view name,
                 size_t& index) {
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) {
            index = i;
            return true;
        }
    // Commas only, with no "or" before the last name as unknown_choice has.
    std::string expected;
    for (auto n : names)
        expected += fmt::format("{}`{}`", expected.empty() ? "" : ", ", n);
    return r.fail_at(at, fmt::format("unknown variant `{}`, expected one of {}", name, expected));
}

} // namespace

bool read_choice(json::Reader& r, std::span<const std::string_view> names, std::string_view what,
                 size_t& index) {
    // Taken before anything is consumed, so an unknown string or an empty object is reported where
    // the value starts.
    size_t at = r.offset();
    json::Kind k = r.peek();
    if (k == json::Kind::String) {
        std::string name;
        return r.read(name) && find_choice(r, at, names, name, index);
    }
    if (k != json::Kind::Object)
        return r.fail_type(what);
    if (!r.begin_object(what))
        return false;
    bool first = true;
    std::string_view key;
    size_t key_at = 0;
    // False means either an empty object or a reader that has already failed; ok() tells them
    // apart and keeps the first error.
    if (!r.next_member(first, key, key_at))
        return r.ok() &&
               r.fail_at(at, fmt::format("invalid length 0, expected {} as a map of one member", what));
    if (!find_choice(r, key_at, names, key, index) || !r.read_null())
        return false;
    // Asking for another member also moves past the end of the object. A second one is an error,
    // and ok() catches a failure in the closing itself.
    if (r.next_member(first, key, key_at))
        return r.fail_at(key_at, fmt::format("invalid length 2, expected {} as a map of one member", what));
    return r.ok();
}

} // namespace vorna::stored::detail
