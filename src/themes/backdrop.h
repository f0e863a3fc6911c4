#pragma once
// The moving backdrop: three soft glows behind the page area in the colour of the playing song's
// cover, drifting while it plays. The cover's colour is found on a thread of its own; everything else
// runs on the UI thread.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/channel.h"
#include "base/color.h"

namespace vorna {

// The job's one message: the link it worked on and the colour it found, if any.
struct CoverColor {
    std::string link;
    std::optional<Color> color;
};

struct BackdropState {
    std::optional<std::string> link;                 // the cover link the last job was started for
    std::optional<Receiver<CoverColor>> rx;          // the last job's channel, dropped after its result
    std::optional<Color> cover_color;                // the colour found for `link`
    std::optional<std::array<float, 3>> color;       // the eased glow colour, 0..255 per channel
    double time = 0;                                 // the UI clock at the backdrop's previous frame
};

} // namespace vorna
