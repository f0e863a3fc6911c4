#pragma once
// Image byte loaders: each turns a URI into bytes (from a cache, the network, a file); the registry
// decodes the bytes and hands the pixels to the painter as a texture, once per URI.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/result.h"
#include "gui/textures.h"

namespace vorna::gui {

struct BytesPoll {
    enum class State : uint8_t { NotSupported, Pending, Ready, Failed };
    State state = State::NotSupported;
    std::vector<uint8_t> bytes; // Ready
    std::string mime;           // Ready, when known
    std::string error;          // Failed

    static BytesPoll not_supported() { return {}; }
    static BytesPoll pending() { return {State::Pending}; }
    static BytesPoll ready(std::vector<uint8_t> bytes, std::string mime = {}) {
        return {State::Ready, std::move(bytes), std::move(mime), {}};
    }
    static BytesPoll failed(std::string error) { return {State::Failed, {}, {}, std::move(error)}; }
};

class BytesLoader {
public:
    virtual ~BytesLoader() = default;
    virtual std::string_view id() const = 0;
    virtual BytesPoll load(std::string_view uri) = 0;
    virtual void forget(std::string_view uri) = 0;
    virtual void forget_all() = 0;
    // Called after each pass with the pass's frame number.
    virtual void end_pass(uint64_t frame) = 0;
    virtual size_t byte_size() const = 0;
    virtual bool has_pending() const = 0;
};

struct TexturePoll {
    enum class State : uint8_t { Pending, Ready, Failed };
    State state = State::Pending;
    TextureId texture;
    uint32_t width = 0, height = 0;
    std::string error;
};

// PNG, JPEG, BMP, GIF (first frame) and WebP bytes → premultiplied RGBA.
Result<Rgba8Image> decode_image(std::span<const uint8_t> bytes);

class LoaderRegistry {
public:
    explicit LoaderRegistry(TextureManager& textures) : textures_(textures) {}

    // Later loaders are asked first.
    void add(std::shared_ptr<BytesLoader> loader);
    bool has(std::string_view id) const;
    TexturePoll load_texture(std::string_view uri, painter::SamplingOptions options = {});
    void forget(std::string_view uri);
    void forget_all();
    void end_pass(uint64_t frame);
    size_t byte_size() const; // loaders' bytes plus the decoded textures'
    bool has_pending() const;
    size_t texture_count() const { return cache_.size(); }

private:
    TextureManager& textures_;
    std::vector<std::shared_ptr<BytesLoader>> loaders_;
    std::map<std::string, TexturePoll, std::less<>> cache_; // Ready or Failed only
};

} // namespace vorna::gui
