#pragma once
// The few values a service's reply is read for, taken from its JSON text without building a tree of
// it. nlohmann's own parser walks the text, so exactly the texts nlohmann::json::parse takes are
// taken, and each value is handed to the caller with the path that leads to it. A reply of megabytes
// of nested or repeated values then costs a bit a level of nesting, not a tree node a value.
//
// A member named twice is seen twice: a caller that keeps the last one reads the reply as the tree
// would.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

namespace vorna {

// One step of a value's path: an object's member by its key, or an array's element by its position.
struct JsonStep {
    std::string_view key; // a member's key (empty for an element)
    size_t index = 0;     // an element's position
    bool element = false;

    bool is(std::string_view k) const { return !element && key == k; }
};

struct JsonValue {
    enum class Kind : uint8_t { Null, Bool, Integer, Unsigned, Float, String, Object, Array };
    Kind kind = Kind::Null;
    std::string_view text; // a String's text
    uint64_t number = 0;   // an Unsigned's value

    bool is(Kind k) const { return kind == k; }
};

// `enter` sees every value whose path is at most `max_depth` steps long (the whole text's own value
// has the empty path) as it begins, `leave` an object or array of such a path as it ends. False when
// the text is not JSON; whatever was seen before the fault then counts for nothing.
using JsonEnter = std::function<void(std::span<const JsonStep> path, const JsonValue& value)>;
using JsonLeave = std::function<void(std::span<const JsonStep> path, JsonValue::Kind kind)>;
bool walk_json(std::string_view text, size_t max_depth, const JsonEnter& enter, const JsonLeave& leave = {});

} // namespace vorna
