// Image byte loaders and the texture table they feed.
#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>
#include <stb/stb_image_write.h>
#include <turbojpeg.h>
#include <webp/encode.h>
#include <webp/types.h>

#include "gui/loaders.h"

namespace vorna::gui {
namespace {

// A loader whose replies the test writes into answers. It claims addresses by their prefix; a
// claimed address without a reply stays pending, like a download under way. Calls passed on by the
// registry are recorded for the test to read.
class FakeLoader : public BytesLoader {
public:
    std::string prefix;
    std::map<std::string, BytesPoll, std::less<>> answers;
    std::vector<std::string> forgotten;
    std::vector<uint64_t> passes;
    bool pending = false;

    explicit FakeLoader(std::string p) : prefix(std::move(p)) {}
    std::string_view id() const override { return prefix; }
    BytesPoll load(std::string_view uri) override {
        // rfind with position 0 can match only at the very start, so a prefix further inside an
        // address does not count.
        if (uri.rfind(prefix, 0) != 0)
            return BytesPoll::not_supported();
        auto it = answers.find(uri);
        return it == answers.end() ? BytesPoll::pending() : it->second;
    }
    void forget(std::string_view uri) override { forgotten.emplace_back(uri); }
    // The star marks a forget_all in the same list that holds single addresses.
    void forget_all() override { forgotten.emplace_back("*"); }
    void end_pass(uint64_t frame) override { passes.push_back(frame); }
    // A fixed figure, so the registry's total can be worked out: two of these loaders add 200.
    size_t byte_size() const override { return 100; }
    bool has_pending() const override { return pending; }
};

// Makes a PNG of one colour with alpha not multiplied in, so a test can tell whether the decoder's
// side did that.
std::vector<uint8_t> png(int w, int h, uint8_t alpha) {
    std::vector<uint8_t> rgba(size_t(w) * h * 4);
    for (size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = 200;
        rgba[i + 1] = 100;
        rgba[i + 2] = 0;
        rgba[i + 3] = alpha;
    }
    std::vector<uint8_t> out;
    stbi_write_png_to_func(
        [](void* ctx, void* data, int size) {
            // stb takes a plain function pointer, which cannot capture, so the output vector
            // travels through the context argument. Appending also works if the data comes in
            // several pieces.
            auto* o = static_cast<std::vector<uint8_t>*>(ctx);
            o->insert(o->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
        },
        &out, w, h, 4, rgba.data(), w * 4);
    return out;
}

TEST(GuiLoaders, DecodesOnceHandsOverATextureAndForgets) {
    TextureManager textures;
    std::atomic<int> repaints = 0; // the worker asks for the frame right after handing the result over
    LoaderRegistry registry(textures, [&] { ++repaints; });
    auto http = std::make_shared<FakeLoader>("https://");
    auto file = std::make_shared<FakeLoader>("file://");
    registry.add(http);
    registry.add(file);
    EXPECT_TRUE(registry.has("file://"));

    const std::string cover = "https://img/cover.png";
    EXPECT_EQ(registry.load_texture(cover).state, TexturePoll::State::Pending);
    http->answers[cover] = BytesPoll::ready(png(3, 2, 128), "image/png");
    EXPECT_EQ(registry.load_texture(cover).state, TexturePoll::State::Pending) << "decoding on the worker";
    EXPECT_TRUE(registry.has_pending());
    // The decode is finished after this, but the worker's repaint call may come slightly later.
    // The loop gives it up to 500 * 10 ms, or 5 s.
    registry.finish_decodes();
    for (int i = 0; i < 500 && repaints.load() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(repaints.load(), 1) << "the finished decode asks for a frame";
    TexturePoll ready = registry.load_texture(cover);
    ASSERT_EQ(ready.state, TexturePoll::State::Ready);
    EXPECT_EQ(ready.width, 3u);
    EXPECT_EQ(ready.height, 2u);
    EXPECT_EQ(registry.load_texture(cover).texture, ready.texture) << "decoded once";

    auto delta = textures.take_delta();
    ASSERT_EQ(delta.set.size(), 1u);
    const auto& image = delta.set[0].second[0];
    // 25727 / 255 is 100 in whole numbers.
    EXPECT_EQ(image.pixels[0], (200 * 128 + 127) / 255) << "premultiplied";
    EXPECT_EQ(image.pixels[3], 128);
    // 100 from each of the two fakes and 24 for the 3 × 2 texture at 4 bytes a pixel.
    EXPECT_EQ(registry.byte_size(), 200u + 3 * 2 * 4);

    // Three bytes that are no image: loading succeeds and the failure comes from the decoder.
    http->answers["https://bad"] = BytesPoll::ready({1, 2, 3});
    registry.load_texture("https://bad");
    registry.finish_decodes();
    EXPECT_EQ(registry.load_texture("https://bad").state, TexturePoll::State::Failed);

    // Forgotten while decoding: the result is dropped and no texture made.
    http->answers["https://late"] = BytesPoll::ready(png(1, 1, 255));
    registry.load_texture("https://late");
    registry.forget("https://late");
    registry.finish_decodes();
    // The cover's change was taken above, so an empty delta here also shows that the bad image
    // made no texture.
    EXPECT_TRUE(textures.take_delta().empty());
    http->answers["https://gone"] = BytesPoll::failed("Not found");
    EXPECT_EQ(registry.load_texture("https://gone").error, "Not found");
    // The loader decides when a failed address is tried again: its answer is asked for each time.
    http->answers["https://gone"] = BytesPoll::ready(png(1, 1, 255));
    EXPECT_EQ(registry.load_texture("https://gone").state, TexturePoll::State::Pending);
    registry.finish_decodes();
    EXPECT_EQ(registry.load_texture("https://gone").state, TexturePoll::State::Ready);
    EXPECT_EQ(registry.load_texture("ftp://x").state, TexturePoll::State::Failed) << "no loader takes it";

    // Forgetting reaches both the loader and the texture: the bytes are dropped there and the
    // texture is queued to be freed.
    registry.forget(cover);
    EXPECT_EQ(http->forgotten.back(), cover);
    delta = textures.take_delta();
    EXPECT_EQ(delta.free, std::vector<TextureId>{ready.texture});
    http->answers.erase(cover);
    EXPECT_EQ(registry.load_texture(cover).state, TexturePoll::State::Pending) << "asked for again";

    registry.end_pass(4);
    EXPECT_EQ(file->passes, std::vector<uint64_t>{4});
    // The cover has just been answered with Pending, yet this is false: what counts is a running
    // decode or a loader's own has_pending, which the fake keeps as a separate flag.
    EXPECT_FALSE(registry.has_pending());
    file->pending = true;
    EXPECT_TRUE(registry.has_pending());
    registry.forget_all();
    EXPECT_EQ(file->forgotten.back(), "*");
    EXPECT_EQ(registry.texture_count(), 0u);
}

TEST(GuiLoaders, DecodesJpegAndWebpAndRefusesGarbage) {
    // A 1 × 1 baseline JPEG made by TurboJPEG itself.
    tjhandle tj = tjInitCompress();
    // One RGBA pixel, used for both formats. JPEG stores no alpha, so the 255 checked after
    // decoding is filled in by decode_image.
    uint8_t rgb[4] = {250, 10, 10, 255};
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    // With a null buffer TurboJPEG allocates the output itself, so it is copied and then released
    // with tjFree. A pitch of 0 means tightly packed rows.
    ASSERT_EQ(tjCompress2(tj, rgb, 1, 0, 1, TJPF_RGBA, &jpeg, &size, TJSAMP_444, 95, 0), 0);
    std::vector<uint8_t> bytes(jpeg, jpeg + size);
    tjFree(jpeg);
    tjDestroy(tj);
    auto image = decode_image(bytes);
    ASSERT_TRUE(image) << image.error();
    EXPECT_EQ(image->width, 1u);
    // JPEG is lossy, so red is only checked to be near 250; the lossless WebP below has to give it
    // back exactly.
    EXPECT_GT(image->rgba[0], 200);
    EXPECT_EQ(image->rgba[3], 255);

    uint8_t* webp = nullptr;
    size_t webp_size = WebPEncodeLosslessRGBA(rgb, 1, 1, 4, &webp);
    ASSERT_GT(webp_size, 0u);
    auto from_webp = decode_image(std::vector<uint8_t>(webp, webp + webp_size));
    WebPFree(webp);
    ASSERT_TRUE(from_webp);
    EXPECT_EQ(from_webp->rgba[0], 250);

    std::vector<uint8_t> truncated(bytes.begin(), bytes.begin() + 20);
    EXPECT_FALSE(decode_image(truncated));
    // A WebP signature with nothing after it: the format is recognisable, but there is no picture
    // to decode.
    EXPECT_FALSE(decode_image(std::vector<uint8_t>{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P'}));
}

TEST(GuiTextures, ChangesAreQueuedAndAnUnshownTextureNeverReachesThePainter) {
    TextureManager textures;
    TextureId a = textures.create("a", Rgba8Image{2, 2, std::vector<uint8_t>(16, 255)});
    // Replaces the single pixel at (1, 1) of the 2 × 2 texture. Both changes are queued under one
    // id, the whole image first and the patch second, since the patch needs the image in place.
    textures.update(a, Rgba8Image{1, 1, std::vector<uint8_t>(4, 0)}, std::pair<uint32_t, uint32_t>(1, 1));
    auto delta = textures.take_delta();
    ASSERT_EQ(delta.set.size(), 1u);
    ASSERT_EQ(delta.set[0].second.size(), 2u);
    EXPECT_EQ(delta.set[0].second[1].pos, (std::optional<std::pair<uint64_t, uint64_t>>({1, 1})));
    // 2 * 2 * 4 bytes; a patch changes pixels and adds no size.
    EXPECT_EQ(textures.byte_size(), 16u);

    TextureId b = textures.create("b", Rgba8Image{1, 1, std::vector<uint8_t>(4, 255)});
    // Created and freed between two deltas, so neither the image nor the free is reported. Texture
    // a was already handed out, so its free has to be.
    textures.free(b);
    delta = textures.take_delta();
    EXPECT_TRUE(delta.empty());
    textures.free(a);
    delta = textures.take_delta();
    EXPECT_EQ(delta.free, std::vector<TextureId>{a});
    // The round trip must keep the kind as well as the number, so a managed and a user texture are
    // both tried.
    EXPECT_EQ(TextureManager::from_imgui(TextureManager::to_imgui(a)), a);
    TextureId user{painter::TextureKind::User, 5};
    EXPECT_EQ(TextureManager::from_imgui(TextureManager::to_imgui(user)), user);
}

} // namespace
} // namespace vorna::gui
