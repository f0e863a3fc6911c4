/*
 * Decodes image bytes into premultiplied RGBA pictures and turns them into textures cached by
 * address. load_texture asks the loaders for the bytes and queues a job; the worker thread decodes
 * it, adds smaller copies and sends the result back, and a later registry call creates the
 * textures and caches the poll. Each queued address has a generation in decoding_, by which store
 * recognises results that were forgotten meanwhile. The worker uses only its channel ends and its
 * copy of the repaint callback, so the maps have no lock and the registry's methods belong on one
 * thread, while the callback must be callable from the worker.
 */
#include "gui/loaders.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <stb/stb_image.h>
#include <webp/decode.h>
#include <webp/demux.h>

#include "base/picture.h"

namespace vorna::gui {

// Picks the decoder by the leading bytes, whatever the address or file name says. The result is
// one picture with four bytes per pixel, its colours already multiplied by alpha.
Result<Rgba8Image> decode_image(std::span<const uint8_t> bytes) {
    // The size test comes first to keep both comparisons inside the data: a WebP file has "RIFF"
    // at 0, a four-byte length, then "WEBP" at 8.
    if (bytes.size() >= 12 && std::memcmp(bytes.data(), "RIFF", 4) == 0 &&
        std::memcmp(bytes.data() + 8, "WEBP", 4) == 0) {
        int w = 0, h = 0;
        uint8_t* pixels = WebPDecodeRGBA(bytes.data(), bytes.size(), &w, &h);
        if (!pixels)
            return fail("The image could not be read (WebP).");
        // The pixels are copied because the library's buffer has to go back through WebPFree.
        // size_t(w) comes first so that the product is not computed in int.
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
                // Widens three bytes per pixel to four: pixel 2 is read from 6 and written to 8.
                // With alpha at 255 premultiplying would change nothing, so this path skips it.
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
    // The final 4 asks for RGBA whatever the file holds; channels receives the file's own count
    // and is not used.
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

namespace {

// Delays under 20 ms are shown as 100 ms, as browsers do.
double frame_delay(int ms) {
    // 10 ms becomes 0.1 s and 20 ms stays 0.02 s. No result is zero or negative, so the total in
    // animation_frame is positive for these delays.
    return ms < 20 ? 0.1 : ms / 1000.0;
}

// stb_image returns the frames back to back in one block, with frame i at frame_bytes * i. If
// their number or total size passes a limit, only the first is kept and the picture becomes a
// still without delays.
Result<DecodedPicture> gif_frames(std::span<const uint8_t> bytes) {
    int* delays = nullptr;
    int w = 0, h = 0, frames = 0, channels = 0;
    uint8_t* pixels = stbi_load_gif_from_memory(bytes.data(), static_cast<int>(bytes.size()), &delays, &w, &h,
                                                &frames, &channels, 4);
    if (!pixels)
        return fail(std::string("The image could not be read (") + stbi_failure_reason() + ").");
    DecodedPicture out;
    const size_t frame_bytes = size_t(w) * h * 4;
    // frames is checked to be positive before the casts, which would turn a negative count into a
    // huge one.
    const bool fits = frames > 0 && static_cast<size_t>(frames) <= max_animation_frames &&
                      uint64_t(frame_bytes) * uint64_t(frames) <= max_animation_bytes;
    const int keep = fits ? frames : 1;
    for (int i = 0; i < keep; ++i) {
        Rgba8Image image{static_cast<uint32_t>(w), static_cast<uint32_t>(h),
                         std::vector<uint8_t>(pixels + frame_bytes * i, pixels + frame_bytes * (i + 1))};
        premultiply(image.rgba);
        out.frames.push_back(std::move(image));
        // Delays are stored only for an animation, so there are either none or one for each frame.
        // A missing table counts as 0 ms, which is shown as 0.1 s.
        if (keep > 1)
            out.delays.push_back(frame_delay(delays ? delays[i] : 0));
    }
    stbi_image_free(pixels);
    if (delays)
        stbi_image_free(delays);
    return out;
}

// The decoder composes each frame onto the full canvas, so every picture here has the canvas size.
// It reads from bytes as it goes, so they must stay alive until it is deleted.
Result<DecodedPicture> webp_frames(std::span<const uint8_t> bytes) {
    WebPData data{bytes.data(), bytes.size()};
    WebPAnimDecoderOptions options;
    WebPAnimDecoderOptionsInit(&options);
    options.color_mode = MODE_rgbA; // premultiplied
    WebPAnimDecoder* dec = WebPAnimDecoderNew(&data, &options);
    if (!dec)
        return fail("The image could not be read (WebP).");
    WebPAnimInfo info;
    WebPAnimDecoderGetInfo(dec, &info);
    const size_t frame_bytes = size_t(info.canvas_width) * info.canvas_height * 4;
    const bool fits = info.frame_count <= max_animation_frames &&
                      uint64_t(frame_bytes) * info.frame_count <= max_animation_bytes;
    DecodedPicture out;
    int previous = 0;
    while (WebPAnimDecoderHasMoreFrames(dec)) {
        uint8_t* buf = nullptr;
        int timestamp = 0;
        // A frame that fails ends the loop, and those before it are kept; the whole is an error
        // only when there are none.
        if (!WebPAnimDecoderGetNext(dec, &buf, &timestamp))
            break;
        // buf belongs to the decoder and is reused for the next frame, hence the copy.
        out.frames.push_back(Rgba8Image{info.canvas_width, info.canvas_height,
                                        std::vector<uint8_t>(buf, buf + frame_bytes)});
        // Timestamps are the ends of frames, counted from the start: 40, 80 and 90 give 40, 40 and
        // 10 ms, the last of which is shown as 0.1 s.
        out.delays.push_back(frame_delay(timestamp - previous));
        previous = timestamp;
        // Over the limits the first frame is enough, and the rest are not decoded.
        if (!fits)
            break;
    }
    WebPAnimDecoderDelete(dec);
    if (out.frames.empty())
        return fail("The image could not be read (WebP).");
    // A lone frame is a still, and a still has no delays.
    if (out.frames.size() == 1)
        out.delays.clear();
    return out;
}

} // namespace

Result<DecodedPicture> decode_picture_frames(std::span<const uint8_t> bytes) {
    if (bytes.size() >= 6 && std::memcmp(bytes.data(), "GIF8", 4) == 0)
        return gif_frames(bytes);
    if (bytes.size() >= 12 && std::memcmp(bytes.data(), "RIFF", 4) == 0 &&
        std::memcmp(bytes.data() + 8, "WEBP", 4) == 0) {
        WebPBitstreamFeatures features;
        // A WebP without animation, or one whose header is refused, goes on to decode_image, which
        // gives the picture or the error.
        if (WebPGetFeatures(bytes.data(), bytes.size(), &features) == VP8_STATUS_OK && features.has_animation)
            return webp_frames(bytes);
    }
    auto one = decode_image(bytes);
    if (!one)
        return fail(one.error());
    DecodedPicture out;
    out.frames.push_back(std::move(*one));
    return out;
}

namespace {
// Box-filtered copies of a still picture for the buckets it is more than twice as large as.
Result<DecodedPicture> with_smaller_copies(Result<DecodedPicture> decoded) {
    // Errors and animations pass through unchanged; only a single frame gets copies.
    if (!decoded || decoded->frames.size() != 1)
        return decoded;
    const Rgba8Image& full = decoded->frames[0];
    Pixels source{full.width, full.height, 4, full.rgba};
    for (uint32_t side : picture_buckets) {
        // The first side that is too close ends the loop, so the buckets must be in ascending
        // order. A picture of 600 pixels gets a copy for a side of 256 (600 > 512) but none for
        // 300.
        if (std::max(full.width, full.height) <= 2 * side)
            break;
        auto [w, h] = fit_inside(full.width, full.height, side);
        // The pixels are premultiplied by now, so averaging does not bring the colour of
        // transparent ones into the edges.
        Pixels small = box_shrink(source, w, h);
        decoded->smaller.emplace_back(side, Rgba8Image{small.width, small.height, std::move(small.data)});
    }
    return decoded;
}
} // namespace

// Takes the time modulo the whole loop, then subtracts delays until the rest falls inside one.
// With delays 0.1 and 0.2 and t 0.75, the rest is 0.15; less 0.1 it is 0.05, so frame 1 shows for
// another 0.15 s. An until_next of 0 means that no change is due.
size_t animation_frame(const std::vector<double>& delays, double t, double* until_next) {
    double total = 0;
    for (double d : delays)
        total += d;
    if (delays.size() < 2 || !(total > 0) || !std::isfinite(t)) {
        if (until_next)
            *until_next = 0;
        return 0;
    }
    double at = std::fmod(std::max(t, 0.0), total);
    for (size_t i = 0; i < delays.size(); ++i) {
        if (at < delays[i]) {
            if (until_next)
                *until_next = delays[i] - at;
            return i;
        }
        at -= delays[i];
    }
    // Reached when rounding in the subtractions leaves the time at or just past the end; the loop
    // then starts over.
    if (until_next)
        *until_next = delays.front();
    return 0;
}

LoaderRegistry::LoaderRegistry(TextureManager& textures, std::function<void()> repaint)
    : textures_(textures), repaint_(std::move(repaint)) {
    auto [job_tx, job_rx] = make_channel<Job>();
    auto [done_tx, done_rx] = make_channel<Decoded>();
    jobs_ = std::move(job_tx);
    decoded_ = std::move(done_rx);
    // The worker gets its own copy of the callback, so it never reaches into the registry.
    std::function<void()> wake = repaint_;
    worker_ = std::jthread([rx = std::move(job_rx), tx = std::move(done_tx), wake]() mutable {
        while (auto job = rx.recv()) {
            // A job without bytes is decoded as empty data, so it still sends a result and its
            // address does not stay pending.
            static const std::vector<uint8_t> none;
            Decoded d{std::move(job->uri), with_smaller_copies(decode_picture_frames(job->bytes ? *job->bytes : none)),
                      job->options,
                      job->generation};
            // The result is sent before the wake, so the frame it causes can find it in the
            // channel.
            tx.send(std::move(d));
            if (wake)
                wake();
        }
    });
}

// The sender must go first, or the worker would wait for jobs and join would not return. Jobs
// already queued are still decoded, so this can take a while.
LoaderRegistry::~LoaderRegistry() {
    jobs_ = Sender<Job>(); // the worker ends when its queue is empty and closed
    worker_.join();
}

void LoaderRegistry::store(Decoded d) {
    auto it = decoding_.find(d.uri);
    // If an address is loaded as generation 1, forgotten and loaded again as 2, the first result
    // finds 2 here and is dropped, and the second is accepted.
    if (it == decoding_.end() || it->second != d.generation)
        return; // forgotten meanwhile
    decoding_.erase(it);
    TexturePoll out;
    if (!d.image) {
        // A failed decode is cached like a picture: the same bytes would fail again, so it stays
        // until the address is forgotten.
        out = TexturePoll{TexturePoll::State::Failed, {}, 0, 0, d.image.error()};
    } else {
        DecodedPicture& pic = *d.image;
        // The size is read before the loop moves the pixels out of the frames.
        uint32_t w = pic.frames[0].width, h = pic.frames[0].height;
        out = TexturePoll{TexturePoll::State::Ready, {}, w, h, {}};
        for (size_t i = 0; i < pic.frames.size(); ++i) {
            std::string name = i == 0 ? d.uri : d.uri + "#" + std::to_string(i);
            TextureId id = textures_.create(std::move(name), std::move(pic.frames[i]), d.options);
            if (i == 0)
                out.texture = id;
            // For an animation frames also holds the first texture, the same id as out.texture;
            // for a still it stays empty. free_textures relies on this.
            if (pic.frames.size() > 1)
                out.frames.push_back(id);
        }
        out.delays = std::move(pic.delays);
        for (auto& [side, image] : pic.smaller) {
            uint32_t sw = image.width, sh = image.height;
            TextureId id = textures_.create(d.uri + "@" + std::to_string(side), std::move(image), d.options);
            out.smaller.push_back(TexturePoll::Smaller{side, id, sw, sh});
        }
    }
    cache_.insert_or_assign(d.uri, out);
}

void LoaderRegistry::take_decoded() {
    while (auto d = decoded_.try_recv())
        store(std::move(*d));
}

// Blocks until every queued picture is stored. The 5 seconds apply to each result, not to the
// whole wait, and bytes that a loader is still fetching are not waited for.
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

// Never waits: a default poll means not ready yet, and the caller asks again in a later frame. The
// cache is keyed by address alone, so the options of the call that queued the decode hold for
// later callers too.
TexturePoll LoaderRegistry::load_texture(std::string_view uri, painter::SamplingOptions options) {
    take_decoded();
    if (auto it = cache_.find(uri); it != cache_.end())
        return it->second;
    // The bytes are with the worker already; asking the loaders again would queue them a second
    // time.
    if (decoding_.count(uri))
        return TexturePoll{};
    // The loader added last is asked first, so it can take over addresses from earlier ones. Any
    // answer but NotSupported ends the search.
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
    // Not cached, so a loader added later can still serve the address.
    TexturePoll none{TexturePoll::State::Failed, {}, 0, 0, "No loader supports this image address."};
    return none;
}

// A decode under way is not stopped; without its entry in decoding_ the result is dropped when it
// arrives. The loaders forget the address as well, so the next load asks them afresh.
void LoaderRegistry::forget(std::string_view uri) {
    take_decoded();
    if (auto it = decoding_.find(uri); it != decoding_.end())
        decoding_.erase(it);
    for (auto& l : loaders_)
        l->forget(uri);
    if (auto it = cache_.find(uri); it != cache_.end()) {
        free_textures(it->second);
        cache_.erase(it);
    }
}

void LoaderRegistry::forget_all() {
    take_decoded();
    decoding_.clear();
    for (auto& l : loaders_)
        l->forget_all();
    for (auto& [uri, poll] : cache_)
        free_textures(poll);
    cache_.clear();
}

// Results are taken here too, so they become textures even in a frame that loads no picture.
void LoaderRegistry::end_pass(uint64_t frame) {
    take_decoded();
    for (auto& l : loaders_)
        l->end_pass(frame);
}

void LoaderRegistry::free_textures(const TexturePoll& poll) {
    if (poll.state != TexturePoll::State::Ready)
        return;
    // An animation's first texture is in frames as well, so freeing poll.texture there would free
    // it twice.
    if (poll.frames.empty())
        textures_.free(poll.texture);
    for (TextureId id : poll.frames)
        textures_.free(id);
    for (const auto& s : poll.smaller)
        textures_.free(s.texture);
}

namespace {
// Counts four bytes per pixel: 100 × 50 with 3 frames is 60000. A still has no frames listed and
// counts as one; a failed poll has size 0 and adds nothing.
uint64_t poll_bytes(const TexturePoll& poll) {
    uint64_t n = uint64_t(poll.width) * poll.height * 4 * std::max<size_t>(1, poll.frames.size());
    for (const auto& s : poll.smaller)
        n += uint64_t(s.width) * s.height * 4;
    return n;
}
} // namespace

// Adds the loaders' bytes to the textures' estimated size; pictures still with the worker are not
// counted.
size_t LoaderRegistry::byte_size() const {
    size_t total = 0;
    for (const auto& l : loaders_)
        total += l->byte_size();
    for (const auto& [uri, poll] : cache_)
        total += static_cast<size_t>(poll_bytes(poll));
    return total;
}

LoaderStats LoaderRegistry::stats() const {
    LoaderStats out;
    for (const auto& l : loaders_)
        out.bytes_loaded += l->byte_size();
    for (const auto& [uri, poll] : cache_)
        if (poll.state == TexturePoll::State::Ready) {
            ++out.textures;
            out.texture_bytes += poll_bytes(poll);
        }
    // Decoded pixels go into their texture as soon as the UI thread takes them; none are kept.
    out.decoded_bytes = 0;
    return out;
}

// A decoded picture counts as pending until a registry call takes it from the channel, since this
// method takes none itself.
bool LoaderRegistry::has_pending() const {
    if (!decoding_.empty())
        return true;
    return std::any_of(loaders_.begin(), loaders_.end(), [](const auto& l) { return l->has_pending(); });
}

} // namespace vorna::gui
