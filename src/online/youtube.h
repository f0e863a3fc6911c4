#pragma once
#include <string>
#include <string_view>

namespace vorna {

// The title cut before its first featuring marker ("(feat", "(ft.", "(with ", "[feat", " feat.",
// " ft. ", ASCII case ignored), trimmed of white space; a title without one comes back trimmed.
std::string cut_at_feat_marker(std::string_view title);

} // namespace vorna
