#pragma once
// Textures the toolkit shows: the font atlas and decoded images. Changes are queued as one delta per
// pass and handed to the painter, which frees a texture only after the frame that used it.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <imgui/imgui.h>

#include "painter/types.h"

namespace vorna::gui {

using painter::TextureId;

// Premultiplied RGBA, rows from the top.
struct Rgba8Image {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgba;
};

// Straight alpha → premultiplied, in place.
void premultiply(std::vector<uint8_t>& rgba);

class TextureManager {
public:
    TextureId create(std::string name, Rgba8Image image, painter::SamplingOptions options = {});
    // One byte of white coverage per texel, a quarter of the memory (the font atlas). Such a texture
    // is replaced whole, never patched.
    TextureId create_coverage(std::string name, uint32_t width, uint32_t height,
                              std::vector<uint8_t> coverage, painter::SamplingOptions options = {});
    // A patch at (x, y) when pos is set, else the whole image.
    void update(TextureId id, Rgba8Image image,
                std::optional<std::pair<uint32_t, uint32_t>> pos = std::nullopt);
    void free(TextureId id);
    bool contains(TextureId id) const { return textures_.count(id) != 0; }
    size_t count() const { return textures_.size(); }
    uint64_t byte_size() const;
    std::optional<std::pair<uint32_t, uint32_t>> size(TextureId id) const;

    // Moves the pending changes out.
    painter::TexturesDelta take_delta();
    bool has_changes() const { return !delta_.empty(); }

    static ImTextureID to_imgui(TextureId id);
    static TextureId from_imgui(ImTextureID id);

private:
    struct Entry {
        std::string name;
        uint32_t width = 0, height = 0;
        painter::SamplingOptions options;
        bool coverage = false;
    };
    void push(TextureId id, painter::ImageDelta delta);

    std::map<TextureId, Entry> textures_;
    painter::TexturesDelta delta_;
    uint64_t next_ = 1;
};

} // namespace vorna::gui
