#include "gui/loaders.h"

#include <algorithm>
#include <cstring>

#include <stb/stb_image.h>
#include <webp/decode.h>

#include "gui/picture.h"

namespace vorna::gui {

Result<Rgba8Image> decode_image(std::span<const uint8_t> bytes) {
    if (bytes.size() >= 12 && std::memcmp(bytes.data(), "RIFF", 4) == 0 &&
        std::memcmp(bytes.data() + 8, "WEBP", 4) == 0) {
        int w = 0, h = 0;
        uint8_t* pixels = WebPDecodeRGBA(bytes.data(), bytes.size(), &w, &h);
        if (!pixels)
            return fail("The image could not be read (WebP).");
        Rgba8Image image{static_cast<uint32_t>(w), static_cast<uint32_t>(h),
                         std::vector<uint8_t>(pixels, pixels + size_t(w) * h * 4)};
        WebPFree(pixels);
        premultiply(image.rgba);
        return image;
    }
    if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8) {
        // TurboJPEG is several times faster than stb_image on the covers; what it refuses (some
        // CMYK files) is left to stb_image below.
        if (auto info = probe_picture(bytes); info && info->format == PictureFormat::Jpeg)
            if (auto rgb = decode_picture(bytes, *info); rgb && rgb->channels == 3) {
                Rgba8Image image{rgb->width, rgb->height, {}};
                image.rgba.resize(size_t(rgb->width) * rgb->height * 4);
                for (size_t i = 0, o = 0; i + 2 < rgb->data.size(); i += 3, o += 4) {
                    image.rgba[o] = rgb->data[i];
                    image.rgba[o + 1] = rgb->data[i + 1];
                    image.rgba[o + 2] = rgb->data[i + 2];
                    image.rgba[o + 3] = 255;
                }
                return image;
            }
    }
    int w = 0, h = 0, channels = 0;
    uint8_t* pixels =
        stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &channels, 4);
    if (!pixels)
        return fail(std::string("The image could not be read (") + stbi_failure_reason() + ").");
    Rgba8Image image{static_cast<uint32_t>(w), static_cast<uint32_t>(h),
                     std::vector<uint8_t>(pixels, pixels + size_t(w) * h * 4)};
    stbi_image_free(pixels);
    premultiply(image.rgba);
    return image;
}

LoaderRegistry::LoaderRegistry(TextureManager& textures, std::function<void()> repaint)
    : textures_(textures), repaint_(std::move(repaint)) {
    auto [job_tx, job_rx] = make_channel<Job>();
    auto [done_tx, done_rx] = make_channel<Decoded>();
    jobs_ = std::move(job_tx);
    decoded_ = std::move(done_rx);
    std::function<void()> wake = repaint_;
    worker_ = std::jthread([rx = std::move(job_rx), tx = std::move(done_tx), wake]() mutable {
        while (auto job = rx.recv()) {
            static const std::vector<uint8_t> none;
            Decoded d{std::move(job->uri), decode_image(job->bytes ? *job->bytes : none), job->options,
                      job->generation};
            tx.send(std::move(d));
            if (wake)
                wake();
        }
    });
}

LoaderRegistry::~LoaderRegistry() {
    jobs_ = Sender<Job>(); // the worker ends when its queue is empty and closed
    worker_.join();
}

void LoaderRegistry::store(Decoded d) {
    auto it = decoding_.find(d.uri);
    if (it == decoding_.end() || it->second != d.generation)
        return; // forgotten meanwhile
    decoding_.erase(it);
    TexturePoll out;
    if (!d.image) {
        out = TexturePoll{TexturePoll::State::Failed, {}, 0, 0, d.image.error()};
    } else {
        uint32_t w = d.image->width, h = d.image->height;
        TextureId id = textures_.create(d.uri, std::move(*d.image), d.options);
        out = TexturePoll{TexturePoll::State::Ready, id, w, h, {}};
    }
    cache_.insert_or_assign(d.uri, out);
}

void LoaderRegistry::take_decoded() {
    while (auto d = decoded_.try_recv())
        store(std::move(*d));
}

void LoaderRegistry::finish_decodes() {
    while (!decoding_.empty()) {
        Decoded d;
        if (decoded_.recv_timeout(d, std::chrono::seconds(5)) != RecvStatus::Value)
            break;
        store(std::move(d));
    }
}

void LoaderRegistry::add(std::shared_ptr<BytesLoader> loader) {
    loaders_.push_back(std::move(loader));
}

bool LoaderRegistry::has(std::string_view id) const {
    return std::any_of(loaders_.begin(), loaders_.end(), [&](const auto& l) { return l->id() == id; });
}

TexturePoll LoaderRegistry::load_texture(std::string_view uri, painter::SamplingOptions options) {
    take_decoded();
    if (auto it = cache_.find(uri); it != cache_.end())
        return it->second;
    if (decoding_.count(uri))
        return TexturePoll{};
    for (auto it = loaders_.rbegin(); it != loaders_.rend(); ++it) {
        BytesPoll poll = (*it)->load(uri);
        switch (poll.state) {
        case BytesPoll::State::NotSupported:
            continue;
        case BytesPoll::State::Pending:
            return TexturePoll{};
        case BytesPoll::State::Failed:
            // Not kept here: the loader owns its failure's lifetime and may try again later.
            return TexturePoll{TexturePoll::State::Failed, {}, 0, 0, poll.error};
        case BytesPoll::State::Ready: {
            uint64_t generation = ++generation_;
            decoding_[std::string(uri)] = generation;
            jobs_.send(Job{std::string(uri), std::move(poll.bytes), options, generation});
            return TexturePoll{};
        }
        }
    }
    TexturePoll none{TexturePoll::State::Failed, {}, 0, 0, "No loader supports this image address."};
    return none;
}

void LoaderRegistry::forget(std::string_view uri) {
    take_decoded();
    if (auto it = decoding_.find(uri); it != decoding_.end())
        decoding_.erase(it);
    for (auto& l : loaders_)
        l->forget(uri);
    if (auto it = cache_.find(uri); it != cache_.end()) {
        if (it->second.state == TexturePoll::State::Ready)
            textures_.free(it->second.texture);
        cache_.erase(it);
    }
}

void LoaderRegistry::forget_all() {
    take_decoded();
    decoding_.clear();
    for (auto& l : loaders_)
        l->forget_all();
    for (auto& [uri, poll] : cache_)
        if (poll.state == TexturePoll::State::Ready)
            textures_.free(poll.texture);
    cache_.clear();
}

void LoaderRegistry::end_pass(uint64_t frame) {
    take_decoded();
    for (auto& l : loaders_)
        l->end_pass(frame);
}

size_t LoaderRegistry::byte_size() const {
    size_t total = 0;
    for (const auto& l : loaders_)
        total += l->byte_size();
    for (const auto& [uri, poll] : cache_)
        total += size_t(poll.width) * poll.height * 4;
    return total;
}

LoaderStats LoaderRegistry::stats() const {
    LoaderStats out;
    for (const auto& l : loaders_)
        out.bytes_loaded += l->byte_size();
    for (const auto& [uri, poll] : cache_)
        if (poll.state == TexturePoll::State::Ready) {
            ++out.textures;
            out.texture_bytes += uint64_t(poll.width) * poll.height * 4;
        }
    // Decoded pixels go into their texture as soon as the UI thread takes them; none are kept.
    out.decoded_bytes = 0;
    return out;
}

bool LoaderRegistry::has_pending() const {
    if (!decoding_.empty())
        return true;
    return std::any_of(loaders_.begin(), loaders_.end(), [](const auto& l) { return l->has_pending(); });
}

} // namespace vorna::gui
