#pragma once
// Small lookups in YouTube reply trees, shared by the reply readers.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "online/catalog/search_entry.h"

namespace vorna {

// A reply body as a value tree with only the values under `key` and the arrays and objects on the
// way to them: texts, numbers and branches without such a value are let go as the reader passes
// them, so that a reply holds about what its renderers hold. collect_renderers(tree, key) finds the
// same values in it as in the whole tree. Fails as read_youtube_json does.
Result<nlohmann::json> read_youtube_json(std::string_view body, std::string_view key);

// The member `key` of an object; null when the value is no object or lacks the key.
const nlohmann::json& json_member(const nlohmann::json& value, std::string_view key);
// The text of a string value, or null for any other value.
const std::string* json_text(const nlohmann::json& value);
// The web search's candidates of a reply body, at most `limit`, in walk order; each renderer is
// read as soon as the reader has built it. Fails as read_youtube_json does.
Result<std::vector<SearchEntry>> read_web_candidates(std::string_view body, uint32_t limit);
// A clock text in whole seconds; none when it is no clock length or leaves 32 bits.
std::optional<uint32_t> parse_clock_seconds_u32(std::string_view text);

} // namespace vorna
