#pragma once
// The one POST of the YouTube searches.
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>
#include <tl/expected.hpp>

namespace vorna {

struct YoutubePostError {
    bool reply_fault = false; // the body was too long, rather than the network failing
    std::string text;         // the friendly network text, or the reading problem
};

// POSTs the JSON body to origin's search endpoint with that Origin; the reply body, at most 8 MiB.
tl::expected<std::string, YoutubePostError> youtube_post(std::string_view origin, const nlohmann::json& body);

} // namespace vorna
