#pragma once
// Covers, artist pictures and playlist images: a tile with its placeholder (or the built-in Liked
// Songs tile, or the square crop of a video thumbnail), a picture cropped to fill a wide or tall
// rect, and the painting of a loaded picture with its one fade-in per address.
#include <optional>
#include <string_view>
#include <vector>

#include "gui/ui.h"

namespace vorna {

// The video thumbnail host whose pictures are cropped to a square.
inline constexpr std::string_view youtube_thumbnail_host = "i.ytimg.com";
inline constexpr std::string_view liked_songs_uri = "vorna://liked";

// `corners`: which corners round (ImDrawFlags_RoundCorners… flags).
void cover_image(gui::Ui& ui, const ImRect& rect, std::optional<std::string_view> uri, float radius,
                 ImDrawFlags corners = ImDrawFlags_RoundCornersAll);
void image_fill(gui::Ui& ui, const ImRect& rect, std::string_view uri, float radius);

// The texture rect cover_image shows of a picture at uri (the whole picture, or the thumbnail crop).
ImRect cover_uv(std::string_view uri);
// The band image_fill shows of a square picture in a rect of that size.
ImRect fill_uv(ImVec2 size);

struct ArtImage {
    ImRect uv{0, 0, 1, 1};
    Color tint = Color::rgb(255, 255, 255);
    float radius = 0;
    ImDrawFlags corners = ImDrawFlags_RoundCornersAll;
};
void art_image(const ArtImage& image, gui::Ui& ui, const ImRect& rect, std::string_view uri);

// The outline of the rect with the named corners rounded, clockwise from the top-left corner: nine
// points to a rounded corner, two (the same) to a square one.
std::vector<ImVec2> rounded_outline(const ImRect& r, float radius,
                                    ImDrawFlags corners = ImDrawFlags_RoundCornersAll);

} // namespace vorna
