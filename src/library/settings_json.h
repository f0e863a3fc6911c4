#pragma once
// The settings inside backup files: their compact JSON form and its strict reading.
#include <string_view>

#include "base/json_reader.h"
#include "library/settings.h"

namespace vorna {

class JsonText;

// The enums from a JSON value: the variant name as a string, or an object whose one member is
// named so and holds null.
bool language_from_json(json::Reader& r, Language& out);
bool quality_from_json(json::Reader& r, Quality& out);
bool mode_from_json(json::Reader& r, Mode& out);

// An object by key or an array by position; absent fields keep the defaults. A float written as
// null (how a value that is not finite is written) reads as that field's default.
bool settings_from_json(json::Reader& r, Settings& out);

// The 34 members in declared order, as one object. Fails only on an offline folder whose name is
// not valid UTF-8.
Result<void> write_settings_json(JsonText& out, const Settings& s);

} // namespace vorna
