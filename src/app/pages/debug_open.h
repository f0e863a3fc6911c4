#pragma once
// The page a developer's start-up switch names by its debug text ("Album(\"302127\")", "Local(2)").
#include <optional>
#include <string_view>

#include "app/pages/page.h"

namespace vorna::pages {

// The page whose page_debug_text is exactly `text`; none for anything else.
std::optional<Page> page_from_debug_text(std::string_view text);

} // namespace vorna::pages
