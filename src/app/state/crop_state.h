#pragma once
// The open crop editor's state (App::crop): what the crop becomes, the picture as it loads on its
// own thread, its preview texture, and where the crop square lies on it.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/channel.h"
#include "base/result.h"
#include "painter/types.h"

namespace vorna {

namespace crop {
struct ProfilePicture {};
struct PlaylistCover {
    size_t index = 0;
};
} // namespace crop
using CropTarget = std::variant<crop::ProfilePicture, crop::PlaylistCover>;

// A decoded picture: RGBA, 8 bits a channel, alpha not premultiplied.
struct CropImage {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rgba;
};

// What the loading thread sends: the picture at full size with its shrunk preview (at most 1024 on
// both sides, made and premultiplied on that thread), or the error text.
struct CropPicture {
    std::shared_ptr<const CropImage> image; // handed on to the editor as it is
    CropImage preview;
};
using CropPictureMessage = Result<std::shared_ptr<CropPicture>>;

struct CropState {
    CropTarget target;
    std::optional<painter::TextureId> preview_texture;
    std::optional<Receiver<CropPictureMessage>> picture_rx;
    std::shared_ptr<const CropImage> image;
    std::optional<std::string> load_error;
    float centre_x = 0, centre_y = 0; // picture pixels at the middle of the crop square
    float zoom = 1.0f;                // 1 to 5
};

} // namespace vorna
