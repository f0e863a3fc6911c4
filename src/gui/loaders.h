#pragma once
// Image byte loaders: each turns a URI into bytes (from a cache, the network, a file); the registry
// decodes the bytes and hands the pixels to the painter as a texture, once per URI.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

#include "base/channel.h"
#include "base/result.h"
#include "gui/textures.h"

namespace vorna::gui {

struct BytesPoll {
    enum class State : uint8_t { NotSupported, Pending, Ready, Failed };
    State state = State::NotSupported;
    std::shared_ptr<const std::vector<uint8_t>> bytes; // Ready: shared with the loader, not copied
    std::string mime;                                  // Ready, when known
    std::string error;                                 // Failed

    static BytesPoll not_supported() { return {}; }
    static BytesPoll pending() { return {State::Pending}; }
    static BytesPoll ready(std::shared_ptr<const std::vector<uint8_t>> bytes, std::string mime = {}) {
        return {State::Ready, std::move(bytes), std::move(mime), {}};
    }
    static BytesPoll ready(std::vector<uint8_t> bytes, std::string mime = {}) {
        return ready(std::make_shared<const std::vector<uint8_t>>(std::move(bytes)), std::move(mime));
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
    // Animated pictures: every frame's texture (the first is `texture`) and delay in seconds.
    std::vector<TextureId> frames;
    std::vector<double> delays;
    // Still pictures: box-filtered copies that fit smaller sides (64, 128, 256 px), made from the one
    // decode, so a large cover drawn small does not alias. Side, texture, size; smallest first.
    struct Smaller {
        uint32_t side;
        TextureId texture;
        uint32_t width, height;
    };
    std::vector<Smaller> smaller;
    // The texture to draw at a size of side pixels: the smallest copy that covers it, else the picture.
    TextureId texture_for(uint32_t side) const {
        for (const Smaller& s : smaller)
            if (s.side >= side)
                return s.texture;
        return texture;
    }
};

// A decoded picture: one frame, or every frame of an animated GIF or WebP with their delays.
struct DecodedPicture {
    std::vector<Rgba8Image> frames;
    std::vector<double> delays; // seconds; empty for a still picture
    std::vector<std::pair<uint32_t, Rgba8Image>> smaller; // still pictures: side bucket, copy
};
// The side buckets of the smaller copies.
inline constexpr uint32_t picture_buckets[] = {64, 128, 256};
// Animated pictures come from outside: beyond these only the first frame is kept.
inline constexpr uint64_t max_animation_bytes = 64ull << 20;
inline constexpr size_t max_animation_frames = 1000;
// Every frame of a GIF or WebP (within the limits), else the one picture of decode_image.
Result<DecodedPicture> decode_picture_frames(std::span<const uint8_t> bytes);
// The frame shown at time t (seconds on the input clock) and the seconds until the next one.
size_t animation_frame(const std::vector<double>& delays, double t, double* until_next = nullptr);

// What the loaders hold, by kind, for the render statistics.
struct LoaderStats {
    size_t textures = 0;        // picture textures made
    uint64_t texture_bytes = 0; // their pixels (4 bytes each)
    uint64_t decoded_bytes = 0; // decoded pixels kept outside textures
    uint64_t bytes_loaded = 0;  // file bytes the bytes loaders keep
};

// PNG, JPEG, BMP, GIF (first frame) and WebP bytes → premultiplied RGBA.
Result<Rgba8Image> decode_image(std::span<const uint8_t> bytes);

// Asks the loaders for bytes on the UI thread, decodes them on a worker thread, and makes the
// texture on the UI thread when the pixels are there (with a repaint, so the frame shows them).
class LoaderRegistry {
public:
    explicit LoaderRegistry(TextureManager& textures, std::function<void()> repaint = {});
    ~LoaderRegistry();
    LoaderRegistry(const LoaderRegistry&) = delete;
    LoaderRegistry& operator=(const LoaderRegistry&) = delete;

    // Later loaders are asked first.
    void add(std::shared_ptr<BytesLoader> loader);
    bool has(std::string_view id) const;
    TexturePoll load_texture(std::string_view uri, painter::SamplingOptions options = {});
    void forget(std::string_view uri);
    void forget_all();
    void end_pass(uint64_t frame);
    size_t byte_size() const; // loaders' bytes plus the decoded textures'
    LoaderStats stats() const;
    bool has_pending() const;
    size_t texture_count() const { return cache_.size(); }
    // Waits for the decodes in flight and takes their results (tests).
    void finish_decodes();

private:
    struct Job {
        std::string uri;
        std::shared_ptr<const std::vector<uint8_t>> bytes;
        painter::SamplingOptions options;
        uint64_t generation = 0;
    };
    struct Decoded {
        std::string uri;
        Result<DecodedPicture> image;
        painter::SamplingOptions options;
        uint64_t generation = 0;
    };
    void take_decoded();
    void store(Decoded decoded);
    void free_textures(const TexturePoll& poll);

    TextureManager& textures_;
    std::function<void()> repaint_;
    std::vector<std::shared_ptr<BytesLoader>> loaders_;
    std::map<std::string, TexturePoll, std::less<>> cache_; // Ready or Failed only
    std::map<std::string, uint64_t, std::less<>> decoding_; // uri → generation in flight
    uint64_t generation_ = 0;
    Sender<Job> jobs_;
    Receiver<Decoded> decoded_;
    std::jthread worker_;
};

} // namespace vorna::gui
