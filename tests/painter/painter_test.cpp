// The painter's set-up, surfaces, identical-frame skip, statistics and capture against the fake GPU.
#include <gtest/gtest.h>

#include "painter/fake_gpu.h"
#include "painter/frame_stats.h"
#include "painter/log.h"
#include "painter/painter.h"

namespace vorna::painter {
namespace {

using testing::FakeInstance;
using Clock = std::chrono::steady_clock;

struct LogCapture {
    std::vector<std::pair<Level, std::string>> lines;
    LogCapture() {
        set_log_sink([this](Level l, const std::string& s) { lines.emplace_back(l, s); });
    }
    ~LogCapture() { set_log_sink({}); }
    bool has(Level level, const std::string& part) const {
        for (const auto& [l, s] : lines)
            if (l == level && s.find(part) != std::string::npos)
                return true;
        return false;
    }
};

struct SkipScope {
    explicit SkipScope(bool on) {
        frame_skip_enabled = on;
        RenderStats::take();
    }
    ~SkipScope() { frame_skip_enabled = false; }
};

struct Fixture {
    std::shared_ptr<FakeInstance> instance = std::make_shared<FakeInstance>();
    std::vector<uint64_t> repaints;
    Clock::time_point now = Clock::now();
    std::unique_ptr<Painter> painter;
    Window window{reinterpret_cast<SDL_Window*>(0x1), 1280, 800};

    explicit Fixture(bool transparent = false) {
        painter = std::make_unique<Painter>(
            PainterConfig{}, RendererSettings{}, transparent, [this](uint64_t v) { repaints.push_back(v); },
            instance);
        painter->set_clock([this] { return now; });
    }
    testing::FakeGpu& gpu() { return *instance->gpu; }
    float paint(uint64_t vp, const std::vector<ClippedPrimitive>& prims, float ppp = 1.0f,
                std::vector<CaptureItem> captures = {}, TexturesDelta* textures = nullptr) {
        const float clear[4] = {0, 0, 0, 1};
        TexturesDelta none;
        return painter->paint_frame(vp, ppp, clear, prims, textures ? *textures : none, std::move(captures),
                                    &window);
    }
};

std::vector<ClippedPrimitive> scene(float width = 1280, float height = 800) {
    Mesh m;
    m.texture = TextureId{TextureKind::Managed, 1};
    m.vertices = {
        {0, 0, 0, 0, ~0u}, {width, 0, 1, 0, ~0u}, {width, height, 1, 1, ~0u}, {0, height, 0, 1, ~0u}};
    m.indices = {0, 1, 2, 0, 2, 3};
    return {ClippedPrimitive{{0, 0, width, height}, m}};
}

TEST(PainterSetup, TargetFormatChoice) {
    using F = TextureFormat;
    struct Case {
        std::vector<F> offered;
        std::optional<F> chosen;
    } cases[] = {
        {{F::Bgra8UnormSrgb, F::Bgra8Unorm, F::Rgba8Unorm}, F::Bgra8Unorm},
        {{F::Rgba8UnormSrgb, F::Rgba8Unorm}, F::Rgba8Unorm},
        {{F::Rgba16Float}, F::Rgba16Float},
        {{}, std::nullopt},
    };
    for (const auto& c : cases) {
        Fixture f;
        f.instance->formats = c.offered;
        auto error = f.painter->set_window(0, &f.window);
        if (c.chosen) {
            ASSERT_FALSE(error);
            EXPECT_EQ(f.painter->render_state()->target_format, *c.chosen);
        } else {
            ASSERT_TRUE(error);
            EXPECT_EQ(error->kind, PainterError::Kind::NoSurfaceFormat);
            EXPECT_EQ(error->text, "There was no valid format for the surface at all.");
            EXPECT_FALSE(f.painter->render_state());
        }
    }
}

TEST(PainterSetup, AdapterFailureAndSoftwareRasterizer) {
    LogCapture log;
    Fixture f;
    f.instance->adapter_result = tl::unexpected<std::string>("no adapter");
    auto error = f.painter->set_window(0, &f.window);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind, PainterError::Kind::AdapterRequestFailed);
    EXPECT_EQ(error->debug_text(), "RequestAdapterError(\"no adapter\")");
    EXPECT_TRUE(log.has(Level::Info, "only available adapter was not suitable"));
    EXPECT_FALSE(f.painter->render_state());

    // The next window tries again and takes the CPU device.
    f.instance->adapter_result = size_t{0};
    EXPECT_FALSE(f.painter->set_window(0, &f.window));
    EXPECT_TRUE(log.has(Level::Warn, "Software rasterizer detected - loss of performance expected."));
    EXPECT_EQ(f.painter->render_state()->adapter.device_type, DeviceType::Cpu);

    // Another viewport reuses the device; the same viewport twice changes nothing.
    Window mini{reinterpret_cast<SDL_Window*>(0x2), 300, 100};
    EXPECT_FALSE(f.painter->set_window(1, &mini));
    EXPECT_FALSE(f.painter->set_window(1, &mini));
    EXPECT_EQ(f.instance->devices, 1);
    EXPECT_EQ(f.instance->surfaces_made, 3);
    EXPECT_EQ(f.painter->surfaces().size(), 2u);
}

TEST(PainterSetup, SoftwareDrawingFollowsTheAdapterUnlessSwitchedOff) {
    Fixture f;
    EXPECT_FALSE(draws_in_software(f.painter->render_state()));
    ASSERT_FALSE(f.painter->set_window(0, &f.window));
    EXPECT_TRUE(draws_in_software(f.painter->render_state()));
    ::setenv("VORNA_DEBUG_NO_SOFTWARE_DRAWING", "1", 1);
    EXPECT_FALSE(draws_in_software(f.painter->render_state()));
    ::unsetenv("VORNA_DEBUG_NO_SOFTWARE_DRAWING");
    RenderState gpu = *f.painter->render_state();
    gpu.adapter.device_type = DeviceType::IntegratedGpu;
    EXPECT_FALSE(draws_in_software(gpu));
}

TEST(PainterSetup, AdapterSummary) {
    AdapterInfo info{
        "Vulkan", DeviceType::Cpu, "llvmpipe (LLVM 15.0.6, 256 bits)", "llvmpipe", "Mesa 22.3.6", 0x10005, 0};
    EXPECT_EQ(adapter_summary(info),
              "backend: Vulkan, device_type: Cpu, name: llvmpipe (LLVM 15.0.6, 256 bits), driver: llvmpipe, "
              "driver_info: Mesa 22.3.6, vendor: Mesa (0x10005), transient_saves_memory: false, "
              "limit_bucket: None");
    AdapterInfo gpu{"Vulkan", DeviceType::IntegratedGpu, "", "", "", 0x8086, 0x9a49};
    gpu.subgroup_min = 8;
    gpu.subgroup_max = 32;
    EXPECT_EQ(adapter_summary(gpu),
              "backend: Vulkan, device_type: IntegratedGpu, vendor: Intel (0x8086), device: "
              "0x9A49, subgroup_size: 8..=32, transient_saves_memory: false, limit_bucket: None");
    EXPECT_EQ(describe_adapters({}), "(none)");
    std::vector<AdapterInfo> two{info, gpu};
    EXPECT_EQ(describe_adapters(two), "{" + adapter_summary(info) + "}, {" + adapter_summary(gpu) + "}");
    EXPECT_STREQ(vendor_name(0x1234), "Unknown");
}

TEST(PainterSurfaces, ZeroSizeResizeNotificationsAndClosedViewports) {
    LogCapture log;
    Fixture f;
    Window minimised{reinterpret_cast<SDL_Window*>(0x1), 0, 0};
    ASSERT_FALSE(f.painter->set_window(0, &minimised));
    EXPECT_TRUE(log.has(Level::Debug, "The window width was zero; skipping generate textures"));
    EXPECT_FALSE(log.has(Level::Debug, "height was zero"));
    EXPECT_TRUE(f.gpu().configured.empty());
    f.paint(0, scene());
    EXPECT_EQ(f.gpu().presents, 0) << "nothing to present on an unconfigured surface";

    f.painter->on_window_resized(0, 640, 400);
    EXPECT_EQ(f.gpu().configured.begin()->second.width, 640u);
    EXPECT_EQ(f.gpu().configured.begin()->second.desired_maximum_frame_latency, 1u);

    f.painter->on_window_resized(5, 10, 10);
    EXPECT_TRUE(log.has(Level::Warn, "Ignoring window resize notification with no surface"));
    f.painter->on_window_resize_state_change(0, true);
    f.painter->on_window_resize_state_change(0, true);
    EXPECT_TRUE(log.has(Level::Debug, "redundant call while resizing"));
    EXPECT_TRUE(f.painter->surfaces().at(0).resizing);

    Window mini{reinterpret_cast<SDL_Window*>(0x2), 300, 100};
    ASSERT_FALSE(f.painter->set_window(1, &mini));
    SkipScope skip(true);
    f.paint(1, scene(300, 100));
    EXPECT_TRUE(f.painter->last_frame_hashes().count(1));
    f.painter->gc_viewports({0});
    EXPECT_EQ(f.painter->surfaces().size(), 1u);
    EXPECT_TRUE(f.painter->last_frame_hashes().count(1)) << "hashes are not pruned";

    ASSERT_FALSE(f.painter->set_window(0, nullptr));
    EXPECT_TRUE(f.painter->surfaces().empty());
    EXPECT_TRUE(f.painter->render_state());
}

TEST(PainterSurfaces, TransparencyWithoutAnAlphaModeFallsBackToAutomatic) {
    LogCapture log;
    Fixture f(true);
    ASSERT_FALSE(f.painter->set_window(0, &f.window));
    EXPECT_EQ(f.painter->surfaces().at(0).alpha_mode, AlphaMode::Auto);
    EXPECT_TRUE(log.has(Level::Warn, "transparent window"));

    Fixture g(true);
    g.instance->alpha_modes = {AlphaMode::Opaque, AlphaMode::PostMultiplied, AlphaMode::PreMultiplied};
    ASSERT_FALSE(g.painter->set_window(0, &g.window));
    EXPECT_EQ(g.painter->surfaces().at(0).alpha_mode, AlphaMode::PreMultiplied);
}

TEST(PainterSurfaces, SurfaceStatusPolicy) {
    EXPECT_EQ(surface_error_policy(SurfaceStatus::Occluded), SurfaceErrorAction::SkipFrame);
    EXPECT_EQ(surface_error_policy(SurfaceStatus::Timeout), SurfaceErrorAction::SkipFrame);
    EXPECT_EQ(surface_error_policy(SurfaceStatus::Validation), SurfaceErrorAction::SkipFrame);
    EXPECT_EQ(surface_error_policy(SurfaceStatus::Outdated), SurfaceErrorAction::Reconfigure);
    EXPECT_EQ(surface_error_policy(SurfaceStatus::Lost), SurfaceErrorAction::Rebuild);

    Fixture f;
    ASSERT_FALSE(f.painter->set_window(0, &f.window));
    Handle surface = f.painter->surfaces().at(0).surface;
    // Outdated: configured again at once, the frame dropped, a repaint asked for.
    f.gpu().statuses[surface] = {SurfaceStatus::Outdated};
    size_t configures = f.gpu().count("configure");
    f.paint(0, scene());
    EXPECT_EQ(f.gpu().count("configure"), configures + 1);
    EXPECT_EQ(f.gpu().presents, 0);
    EXPECT_EQ(f.repaints, std::vector<uint64_t>{0});

    // Lost: the next frame makes the surface again and paints on it.
    f.gpu().statuses[surface] = {SurfaceStatus::Lost};
    f.paint(0, scene());
    EXPECT_TRUE(f.painter->surfaces().at(0).needs_rebuild);
    int made = f.instance->surfaces_made;
    f.paint(0, scene());
    EXPECT_EQ(f.instance->surfaces_made, made + 1);
    EXPECT_NE(f.painter->surfaces().at(0).surface, surface);
    EXPECT_EQ(f.gpu().presents, 1);
    int presents = 1;

    // A dropped frame has made its uploads; its frees wait for a frame that is drawn.
    surface = f.painter->surfaces().at(0).surface;
    f.gpu().statuses[surface] = {SurfaceStatus::Timeout};
    TexturesDelta changes;
    changes.set.push_back(
        {TextureId{TextureKind::Managed, 4}, {ImageDelta{1, 1, {1, 2, 3, 4}, {}, std::nullopt}}});
    changes.free.push_back(TextureId{TextureKind::Managed, 4});
    f.paint(0, scene(), 1.0f, {}, &changes);
    EXPECT_TRUE(changes.set.empty());
    EXPECT_EQ(changes.free.size(), 1u);
    EXPECT_TRUE(f.painter->render_state()->renderer->textures().count(TextureId{TextureKind::Managed, 4}));
    f.paint(0, scene(), 1.0f, {}, &changes);
    EXPECT_TRUE(changes.free.empty());
    EXPECT_FALSE(f.painter->render_state()->renderer->textures().count(TextureId{TextureKind::Managed, 4}));
    presents = f.gpu().presents;

    // Suboptimal paints and configures before the next acquire.
    f.gpu().statuses[f.painter->surfaces().at(0).surface] = {SurfaceStatus::Suboptimal};
    f.paint(0, scene());
    EXPECT_EQ(f.gpu().presents, presents + 1);
    EXPECT_TRUE(f.painter->surfaces().at(0).needs_reconfigure);
    f.paint(0, scene());
    EXPECT_FALSE(f.painter->surfaces().at(0).needs_reconfigure);
}

TEST(PainterFrameSkip, IdenticalFramesWithinASecondAreSkipped) {
    SkipScope skip(true);
    Fixture f;
    ASSERT_FALSE(f.painter->set_window(0, &f.window));
    auto frame = scene();
    f.paint(0, frame);
    f.now += std::chrono::milliseconds(100);
    EXPECT_EQ(f.paint(0, frame), 0.0f);
    EXPECT_EQ(f.gpu().presents, 1);
    RenderStats s = RenderStats::take();
    EXPECT_EQ(s.frames_drawn, 1u);
    EXPECT_EQ(s.frames_skipped, 1u);

    // 1.5 s at 60 frames per second: drawn at the start and once after a second.
    Fixture g;
    ASSERT_FALSE(g.painter->set_window(0, &g.window));
    for (int i = 0; i < 90; ++i) {
        g.paint(0, frame);
        g.now += std::chrono::microseconds(16667);
    }
    EXPECT_EQ(g.gpu().presents, 2);
    s = RenderStats::take();
    EXPECT_EQ(s.frames_drawn, 2u);
    EXPECT_EQ(s.frames_skipped, 88u);
}

TEST(PainterFrameSkip, ChangedInputsAreDrawn) {
    SkipScope skip(true);
    Fixture f;
    ASSERT_FALSE(f.painter->set_window(0, &f.window));
    auto frame = scene();
    f.paint(0, frame);
    int presents = f.gpu().presents;
    auto drawn = [&] {
        bool d = f.gpu().presents > presents;
        presents = f.gpu().presents;
        return d;
    };
    f.paint(0, frame, 1.5f);
    EXPECT_TRUE(drawn()) << "pixels per point";
    f.paint(0, frame, 1.5f);
    EXPECT_FALSE(drawn());
    auto other = scene();
    std::get<Mesh>(other[0].primitive).texture.value = 2;
    f.paint(0, other, 1.5f);
    EXPECT_TRUE(drawn()) << "texture id";
    const float red[4] = {1, 0, 0, 1};
    TexturesDelta none;
    f.painter->paint_frame(0, 1.5f, red, other, none, {}, &f.window);
    EXPECT_TRUE(drawn()) << "clear colour";

    // Only freeing a texture still draws.
    TexturesDelta frees;
    frees.free.push_back(TextureId{TextureKind::Managed, 9});
    f.painter->paint_frame(0, 1.5f, red, other, frees, {}, &f.window);
    EXPECT_TRUE(drawn());
    EXPECT_TRUE(frees.free.empty()) << "the painter empties the set";

    // A capture request: drawn, not hashed, the stored entry stays.
    auto entry = f.painter->last_frame_hashes().at(0);
    f.paint(0, other, 1.5f, {1});
    EXPECT_TRUE(drawn());
    EXPECT_EQ(f.painter->last_frame_hashes().at(0), entry);

    // A paint callback: drawn, no entry left, so the next identical frame is drawn too.
    auto with_callback = other;
    with_callback.push_back(
        ClippedPrimitive{{0, 0, 10, 10}, PaintCallback{{0, 0, 10, 10}, std::make_shared<PainterCallback>()}});
    f.paint(0, with_callback, 1.5f);
    EXPECT_TRUE(drawn());
    EXPECT_FALSE(f.painter->last_frame_hashes().count(0));
    f.paint(0, with_callback, 1.5f);
    EXPECT_TRUE(drawn());
}

TEST(PainterFrameSkip, NeverAfterASurfaceProblem) {
    SkipScope skip(true);
    Fixture f;
    ASSERT_FALSE(f.painter->set_window(0, &f.window));
    Handle surface = f.painter->surfaces().at(0).surface;
    auto frame = scene();
    auto other = scene(640, 400);

    // A dropped frame leaves no entry, so the same frame is drawn next time.
    f.paint(0, frame);
    f.gpu().statuses[surface] = {SurfaceStatus::Timeout};
    f.paint(0, other);
    EXPECT_FALSE(f.painter->last_frame_hashes().count(0));
    int presents = f.gpu().presents;
    f.paint(0, other);
    EXPECT_EQ(f.gpu().presents, presents + 1);

    // A suboptimal surface is configured again first: the identical next frame is drawn.
    f.gpu().statuses[surface] = {SurfaceStatus::Suboptimal};
    f.paint(0, frame);
    EXPECT_TRUE(f.painter->surfaces().at(0).needs_reconfigure);
    presents = f.gpu().presents;
    f.paint(0, frame);
    EXPECT_EQ(f.gpu().presents, presents + 1);
    f.paint(0, frame);
    EXPECT_EQ(f.gpu().presents, presents + 1) << "skipped once the surface is sound again";
    RenderStats s = RenderStats::take();
    EXPECT_EQ(s.frames_skipped, 1u);
}

TEST(PainterFrameSkip, OffMeansNoHashesAndNoStatistics) {
    SkipScope skip(false);
    Fixture f;
    ASSERT_FALSE(f.painter->set_window(0, &f.window));
    auto frame = scene();
    for (int i = 0; i < 3; ++i)
        f.paint(0, frame);
    EXPECT_EQ(f.gpu().presents, 3);
    EXPECT_TRUE(f.painter->last_frame_hashes().empty());
    RenderStats s = RenderStats::take();
    EXPECT_EQ(s.frames_drawn, 0u);
}

TEST(PainterStats, MeasuresTheLastDrawnFrameAndTakeResets) {
    SkipScope skip(true);
    Mesh seven;
    seven.vertices.resize(3);
    seven.indices = {0, 1, 2, 0, 1, 2, 0};
    std::vector<ClippedPrimitive> prims{ClippedPrimitive{{}, seven}};
    EXPECT_EQ(measure_frame(prims, 1.0f).triangles, 2u);
    EXPECT_EQ(measure_frame(scene(), 1.5f).covered_pixels, 2'304'000u);
    EXPECT_EQ(measure_frame(scene(), 1.5f).meshes, 1u);

    Fixture f;
    ASSERT_FALSE(f.painter->set_window(0, &f.window));
    f.paint(0, scene(), 1.5f);
    RenderStats first = RenderStats::take();
    EXPECT_EQ(first.frames_drawn, 1u);
    EXPECT_EQ(first.triangles, 2u);
    RenderStats second = RenderStats::take();
    EXPECT_EQ(second.frames_drawn, 0u);
    EXPECT_EQ(second.frames_skipped, 0u);
    EXPECT_EQ(second.render_wait_secs, 0.0f);
    EXPECT_EQ(second.triangles, 2u);
    EXPECT_EQ(second.covered_pixels, first.covered_pixels);
}

TEST(PainterFrameSkip, HashIsStableAndCoversEveryInput) {
    const float clear[4] = {0, 0, 0, 1};
    auto frame = scene();
    auto a = frame_hash(1280, 800, 1.0f, clear, frame);
    ASSERT_TRUE(a);
    EXPECT_EQ(a, frame_hash(1280, 800, 1.0f, clear, frame));
    EXPECT_NE(a, frame_hash(1280, 801, 1.0f, clear, frame));
    auto moved = frame;
    std::get<Mesh>(moved[0].primitive).vertices[2].color ^= 1;
    EXPECT_NE(a, frame_hash(1280, 800, 1.0f, clear, moved));
    auto user = frame;
    std::get<Mesh>(user[0].primitive).texture.kind = TextureKind::User;
    EXPECT_NE(a, frame_hash(1280, 800, 1.0f, clear, user));
    // Every byte-length branch gives its own value.
    std::set<uint64_t> seen;
    std::vector<uint8_t> bytes;
    for (int n = 0; n <= 40; ++n) {
        FoldHasher h;
        h.add_bytes(bytes);
        seen.insert(h.finish());
        bytes.push_back(static_cast<uint8_t>(n * 7 + 1));
    }
    EXPECT_EQ(seen.size(), 41u);
}

TEST(PainterCapture, RowSizesAndChannelOrder) {
    struct Case {
        uint32_t width, row, padded;
    } cases[] = {{100, 400, 512}, {64, 256, 256}, {1366, 5464, 5632}, {1920, 7680, 7680}};
    for (const auto& c : cases) {
        EXPECT_EQ(row_bytes_for(c.width), c.row);
        EXPECT_EQ(padded_row_bytes_for(c.row), c.padded);
    }
    auto bgra = channel_order(TextureFormat::Bgra8Unorm);
    ASSERT_TRUE(bgra);
    std::vector<uint8_t> stored(512 * 2, 0);
    stored[0] = 10, stored[1] = 20, stored[2] = 30, stored[3] = 255;
    stored[512] = 1, stored[513] = 2, stored[514] = 3, stored[515] = 4;
    auto rgba = unpad_rows(stored, 100, 2, 512, *bgra);
    ASSERT_EQ(rgba.size(), 800u);
    EXPECT_EQ(std::vector<uint8_t>(rgba.begin(), rgba.begin() + 4), (std::vector<uint8_t>{30, 20, 10, 255}));
    EXPECT_EQ(std::vector<uint8_t>(rgba.begin() + 400, rgba.begin() + 404),
              (std::vector<uint8_t>{3, 2, 1, 4}));
    EXPECT_FALSE(channel_order(TextureFormat::Rgba8UnormSrgb));
}

TEST(PainterCapture, RequestsAnsweredOnceWithOneSharedImage) {
    Fixture f;
    ASSERT_FALSE(f.painter->set_window(0, &f.window));
    f.paint(0, scene(), 1.0f, {7, 8});
    EXPECT_EQ(f.gpu().count("copy"), 1u);
    EXPECT_EQ(f.gpu().presents, 1) << "the frame is shown through the copy pass";
    std::vector<ScreenshotEvent> events;
    f.painter->collect_screenshots(events);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].item, 7u);
    EXPECT_EQ(events[1].item, 8u);
    EXPECT_EQ(events[0].image, events[1].image);
    EXPECT_EQ(events[0].image->width, 1280u);
    EXPECT_EQ(f.repaints, std::vector<uint64_t>{0});
    events.clear();
    f.painter->collect_screenshots(events);
    EXPECT_TRUE(events.empty());

    // A resized window gets a frame texture and a capture of its new size.
    f.painter->on_window_resized(0, 640, 400);
    Handle before = f.painter->frame_targets().at(0).texture;
    f.paint(0, scene(640, 400), 1.0f, {9});
    EXPECT_NE(f.painter->frame_targets().at(0).texture, before);
    EXPECT_FALSE(f.gpu().textures.at(before).alive);
    EXPECT_EQ(f.painter->screen_capture()->padded_row_bytes(), 2560u);
}

TEST(PainterCapture, ASurfaceWithoutCopiesIsDrawnStraightAndCapturedThroughItsOwnTexture) {
    Fixture f;
    f.gpu().copies_to_surface = false;
    ASSERT_FALSE(f.painter->set_window(0, &f.window));
    f.paint(0, scene(), 1.0f, {7});
    EXPECT_EQ(f.gpu().count("blit"), 0u);
    EXPECT_EQ(f.gpu().count("begin_pass"), 2u) << "the frame on the capture texture, then its copy pass";
    ASSERT_NE(f.painter->screen_capture()->texture(), 0u);
    f.painter->on_window_resized(0, 640, 400);
    Handle before = f.painter->screen_capture()->texture();
    f.paint(0, scene(640, 400), 1.0f, {9});
    EXPECT_NE(f.painter->screen_capture()->texture(), before);
    EXPECT_TRUE(f.painter->frame_targets().empty());
}

TEST(PainterKeptFrames, OnlyChangedAreasAreDrawnAndEveryFrameIsCopiedOn) {
    Fixture f;
    auto whole_passes = [&] {
        size_t n = 0;
        for (const auto& l : f.gpu().log)
            n += l.starts_with("begin_pass ") && l.ends_with(" painter_render_pass");
        return n;
    };
    ASSERT_FALSE(f.painter->set_window(0, &f.window));
    auto frame = scene();
    auto badge = scene(20, 10);
    frame.push_back(badge[0]);
    f.paint(0, frame);
    ASSERT_EQ(whole_passes(), 1u) << "the first frame is drawn whole";
    EXPECT_EQ(f.gpu().count("blit"), 1u);

    // The same frame: nothing drawn, the kept one copied on and shown.
    f.paint(0, frame);
    EXPECT_EQ(f.gpu().count("begin_pass"), 1u);
    EXPECT_EQ(f.gpu().count("blit"), 2u);
    EXPECT_EQ(f.gpu().presents, 2);

    // A small part moved: a pass that keeps the rest.
    auto moved = frame;
    std::get<Mesh>(moved[1].primitive).vertices[1].x += 3;
    f.paint(0, moved);
    EXPECT_EQ(f.gpu().count("begin_pass_keeping"), 1u);
    ASSERT_EQ(f.gpu().kept_passes.size(), 1u);
    EXPECT_FALSE(f.gpu().kept_passes[0].empty());

    // Another scale, or a closed viewport, starts over whole.
    f.paint(0, moved, 2.0f);
    EXPECT_EQ(whole_passes(), 2u);
    Handle kept = f.painter->frame_targets().at(0).texture;
    f.painter->gc_viewports({});
    EXPECT_TRUE(f.painter->frame_targets().empty());
    EXPECT_FALSE(f.gpu().textures.at(kept).alive);
}

TEST(PainterKeptFrames, ASurfaceThatKeepsItsContentsIsGivenOnlyWhatItLacks) {
    Fixture f;
    f.gpu().keeps_contents = true;
    f.gpu().surface_images = 2; // shown in turns: A, B, A, B...
    ASSERT_FALSE(f.painter->set_window(0, &f.window));
    auto frame = scene();
    frame.push_back(scene(20, 10)[0]);
    auto moved = frame;
    std::get<Mesh>(moved[1].primitive).vertices[1].x += 3;
    auto copies = [&] { return std::pair{f.gpu().count("blit"), f.gpu().count("area_blit")}; };

    f.paint(0, frame); // A: never shown, copied whole
    f.paint(0, frame); // B: the same
    EXPECT_EQ(copies(), std::pair(size_t(2), size_t(0)));
    f.paint(0, moved); // A lacks this frame's change
    ASSERT_EQ(copies(), std::pair(size_t(2), size_t(1)));
    ASSERT_EQ(f.gpu().kept_passes.size(), 1u);
    const std::vector<ScissorRect> change = f.gpu().kept_passes[0];
    EXPECT_EQ(f.gpu().area_copies.back(), change);
    f.paint(0, moved); // B lacks the same change, one frame later
    ASSERT_EQ(copies(), std::pair(size_t(2), size_t(2)));
    EXPECT_EQ(f.gpu().area_copies.back(), change);
    f.paint(0, moved); // A holds the newest frame already: nothing to copy
    EXPECT_EQ(copies(), std::pair(size_t(2), size_t(2)));
    EXPECT_EQ(f.gpu().presents, 5);

    f.paint(0, moved, 2.0f); // drawn whole: copied whole
    EXPECT_EQ(copies(), std::pair(size_t(3), size_t(2)));
}

TEST(PainterKeptFrames, AreasToCopyJoinTheFramesSinceAndNeverOverlap) {
    using Areas = std::vector<ScissorRect>;
    const ScissorRect a{0, 0, 10, 10}, b{5, 5, 10, 10}, c{100, 100, 4, 4}, ab{0, 0, 15, 15};
    struct Case {
        std::vector<std::optional<Areas>> drawn;
        std::optional<uint64_t> held;
        std::optional<Areas> want;
    };
    const Case cases[] = {
        {{Areas{a}, Areas{c}}, 0, Areas{a, c}},             // both frames since
        {{Areas{a}, Areas{c}}, 1, Areas{c}},                // only the last
        {{Areas{a}, Areas{c}}, 2, Areas{}},                 // up to date
        {{Areas{a}, Areas{a}}, 0, Areas{a}},                // the same area once
        {{Areas{a}, Areas{b, c}}, 0, Areas{ab, c}},         // overlapping areas joined
        {{std::nullopt, Areas{c}}, 0, std::nullopt},        // a whole frame since
        {{Areas{a}, Areas{c}}, std::nullopt, std::nullopt}, // never shown
        {{Areas{a}, Areas{c}}, 3, std::nullopt},            // from the future
    };
    for (const Case& k : cases) {
        FrameTarget t;
        t.drawn.assign(k.drawn.begin(), k.drawn.end());
        t.frames = 2;
        EXPECT_EQ(areas_to_copy(t, k.held), k.want) << (k.held ? *k.held : 99);
    }
    FrameTarget old; // older than what is remembered
    old.drawn = {Areas{a}};
    old.frames = 5;
    EXPECT_EQ(areas_to_copy(old, 3), std::nullopt);
}

TEST(PainterCapture, AnSrgbSurfaceIsShownButNotCaptured) {
    LogCapture log;
    Fixture f;
    f.instance->formats = {TextureFormat::Rgba8UnormSrgb};
    ASSERT_FALSE(f.painter->set_window(0, &f.window));
    f.paint(0, scene(), 1.0f, {1});
    EXPECT_EQ(f.gpu().presents, 1);
    std::vector<ScreenshotEvent> events;
    f.painter->collect_screenshots(events);
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(log.has(Level::Error, "Screen can't be captured"));
}

TEST(PainterCapture, AShortMappingDeliversNothing) {
    LogCapture log;
    Fixture f;
    ASSERT_FALSE(f.painter->set_window(0, &f.window));
    f.paint(0, scene(), 1.0f, {1});
    ASSERT_EQ(f.gpu().maps.size(), 1u);
    f.gpu().buffers.at(f.gpu().maps[0].buffer).resize(5120 * 799); // one row short
    std::vector<ScreenshotEvent> events;
    f.painter->collect_screenshots(events);
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(log.has(Level::Error, "Failed to get mapped range for reading: "));
}

} // namespace
} // namespace vorna::painter
