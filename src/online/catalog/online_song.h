#pragma once
// What the stream resolver and its SoundCloud fallback both give back: a playable stream and the
// video it came from, and the status lines they report on the way.
#include <functional>
#include <string>

#include "net/resolved_stream.h"

namespace vorna {

using ResolveStatus = std::function<void(const std::string&)>;

// A stream and the video it came from: a YouTube id or "sc:" and a SoundCloud track link.
struct OnlineSong {
    ResolvedStream stream;
    std::string video;
};

} // namespace vorna
