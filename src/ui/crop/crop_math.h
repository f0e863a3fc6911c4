#pragma once
// The crop editor's arithmetic, free of the toolkit: the preview's size and its area-averaged
// shrink, the limits of the square's centre, the square cut from the full picture and its triangle
// resampling to 512 × 512.
#include <cstdint>

#include "app/state/crop_state.h"

namespace vorna::crop {

inline constexpr uint32_t preview_limit = 1024;
inline constexpr uint32_t result_side = 512;
inline constexpr float square_points = 300; // the crop square on screen
inline constexpr float zoom_min = 1.0f, zoom_max = 5.0f;

struct Size {
    uint32_t width = 0, height = 0;
    bool operator==(const Size&) const = default;
};

// Within preview_limit on both sides, the aspect kept, at least 1; 64-bit arithmetic.
Size preview_size(uint32_t width, uint32_t height);

// Each target pixel the average of the source area it covers, partly covered pixels by their share.
CropImage area_shrink(const CropImage& source, uint32_t width, uint32_t height);

// The centre kept so that the square (min(w, h) ÷ zoom on a side) lies within the picture.
void clamp_centre(uint32_t width, uint32_t height, float zoom, float& cx, float& cy);

struct Square {
    uint32_t x = 0, y = 0, side = 1;
    bool operator==(const Square&) const = default;
};
// The square in picture pixels for a centre and zoom: at least one pixel, inside the picture.
Square crop_square(uint32_t width, uint32_t height, float cx, float cy, float zoom);

// A copy of the pixels of the square.
CropImage cut(const CropImage& image, const Square& square);

// Separable triangle filter to side × side (vertical first); a cut of that size is kept unchanged.
CropImage resample(const CropImage& cut, uint32_t side = result_side);

} // namespace vorna::crop
