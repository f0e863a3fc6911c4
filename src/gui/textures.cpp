/*
 * Keeps a table of live textures and a queue of pixel changes for the painter. Creating or
 * updating a texture moves its pixels into the queue and leaves only a description of it in the
 * table, so pixels cannot be read back from here. take_delta hands the queue over and starts an
 * empty one. Ids pass through Dear ImGui as pointer-sized numbers.
 */
#include "gui/textures.h"

#include <algorithm>

namespace vorna::gui {

void premultiply(std::vector<uint8_t>& rgba) {
    for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
        uint32_t a = rgba[i + 3];
        // Adding 127 rounds to the nearest value: 3 at alpha 128 gives (384 + 127) / 255 = 2,
        // where plain division would give 1.
        for (int c = 0; c < 3; ++c)
            rgba[i + c] = static_cast<uint8_t>((rgba[i + c] * a + 127) / 255);
    }
}

TextureId TextureManager::create(std::string name, Rgba8Image image, painter::SamplingOptions options) {
    TextureId id{painter::TextureKind::Managed, next_++};
    textures_[id] = Entry{std::move(name), image.width, image.height, options};
    push(id, painter::ImageDelta{image.width, image.height, std::move(image.rgba), options, std::nullopt});
    return id;
}

TextureId TextureManager::create_coverage(std::string name, uint32_t width, uint32_t height,
                                          std::vector<uint8_t> coverage, painter::SamplingOptions options) {
    TextureId id{painter::TextureKind::Managed, next_++};
    textures_[id] = Entry{std::move(name), width, height, options, true};
    push(id, painter::ImageDelta{width, height, std::move(coverage), options, std::nullopt, true});
    return id;
}

void TextureManager::update(TextureId id, Rgba8Image image,
                            std::optional<std::pair<uint32_t, uint32_t>> pos) {
    auto it = textures_.find(id);
    // An id that is unknown or already freed is ignored, and so is a coverage texture.
    if (it == textures_.end() || it->second.coverage)
        return;
    if (!pos) {
        it->second.width = image.width;
        it->second.height = image.height;
    }
    painter::ImageDelta delta{image.width, image.height, std::move(image.rgba), it->second.options,
                              std::nullopt};
    if (pos)
        delta.pos = std::pair<uint64_t, uint64_t>(pos->first, pos->second);
    // Changes to one texture share one entry and keep their call order, so a patch queued after a
    // whole image stays after it.
    auto slot =
        std::find_if(delta_.set.begin(), delta_.set.end(), [&](const auto& s) { return s.first == id; });
    if (slot != delta_.set.end())
        slot->second.push_back(std::move(delta));
    else
        push(id, std::move(delta));
}

// Moved in: a braced list of deltas would copy the pixels.
void TextureManager::push(TextureId id, painter::ImageDelta delta) {
    auto& slot = delta_.set.emplace_back(id, std::vector<painter::ImageDelta>{});
    slot.second.push_back(std::move(delta));
}

void TextureManager::free(TextureId id) {
    if (!textures_.erase(id))
        return;
    // A texture made and freed before any frame showed it never reaches the painter.
    auto slot =
        std::find_if(delta_.set.begin(), delta_.set.end(), [&](const auto& s) { return s.first == id; });
    bool only_pending = slot != delta_.set.end() && !slot->second.empty() && !slot->second.front().pos;
    if (slot != delta_.set.end())
        delta_.set.erase(slot);
    if (!only_pending)
        delta_.free.push_back(id);
}

uint64_t TextureManager::byte_size() const {
    uint64_t total = 0;
    for (const auto& [id, e] : textures_)
        total += uint64_t(e.width) * e.height * (e.coverage ? 1 : 4);
    return total;
}

std::optional<std::pair<uint32_t, uint32_t>> TextureManager::size(TextureId id) const {
    auto it = textures_.find(id);
    if (it == textures_.end())
        return std::nullopt;
    return std::pair(it->second.width, it->second.height);
}

painter::TexturesDelta TextureManager::take_delta() {
    painter::TexturesDelta out = std::move(delta_);
    // A moved-from delta has no guaranteed contents; without the reset has_changes could still see
    // old entries.
    delta_ = {};
    return out;
}

// Bit 63 marks a User texture: Managed 1 becomes 1, User 1 becomes 0x8000000000000001. This needs
// 64-bit pointers and numbers below 2^63; from_imgui undoes it.
ImTextureID TextureManager::to_imgui(TextureId id) {
    uint64_t v = id.value | (id.kind == painter::TextureKind::User ? 1ull << 63 : 0);
    return reinterpret_cast<ImTextureID>(static_cast<uintptr_t>(v));
}

TextureId TextureManager::from_imgui(ImTextureID id) {
    uint64_t v = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(id));
    return TextureId{(v >> 63) ? painter::TextureKind::User : painter::TextureKind::Managed,
                     v & ~(1ull << 63)};
}

} // namespace vorna::gui
