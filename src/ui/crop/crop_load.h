#pragma once
// Reading a chosen picture on a thread of its own: the guarded local read, the decoder chosen by the
// extension (the content must agree), a 512 MiB budget checked from the header before decoding,
// RGBA at 8 bits a channel, and the preview made beside it.
#include <filesystem>
#include <functional>
#include <string>

#include "app/state/crop_state.h"

namespace vorna::crop {

inline constexpr uint64_t decode_budget = 512ull << 20;

// The loading job's whole work; "Couldn't read the picture ({})" on any failure.
CropPictureMessage load_picture(const std::filesystem::path& path);

// Lets the art cache's reader open the chosen file, then starts load_picture through `start` and
// returns the loading state (zoom 1, no picture yet). A refused thread leaves the error in the state.
CropState open_crop(std::filesystem::path path, CropTarget target,
                    const std::function<bool(std::string label, std::function<void()> body)>& start);

} // namespace vorna::crop
