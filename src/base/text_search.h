#pragma once
// Substring search that stays linear on hostile texts, for matchers that compare two texts of
// outside length (a song's title against a found title, a name against a channel).
#include <string_view>

namespace vorna {

// Whether `part` occurs in `text`, in time linear in both. std::string_view::find compares from
// every start, which for two long texts of one repeated letter costs the product of their lengths.
bool contains_text(std::string_view text, std::string_view part);

} // namespace vorna
