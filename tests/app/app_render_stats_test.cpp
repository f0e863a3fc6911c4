// The render statistics log: windows of at least 3 s, written only after 10 short gaps.
#include <gtest/gtest.h>

#include "services/render_stats.h"

#include "app_harness.h"

namespace vorna {
namespace {

using namespace std::chrono_literals;

// Feeds RenderLog frames with made-up times and numbers and checks the text lines it returns. Feed
// moves its own time forward by the gap a test passes, then hands the log one frame and three
// callbacks for painter, picture and process figures. The log decides by itself when a window
// ends, so tests call frame() until lines come back. The App test instead swaps the harness's
// runner for one timed by the harness clock, and the last test checks the pixel conversion at its
// limits.
struct Feed {
    RenderLog log;
    RenderClock::time_point t{std::chrono::hours(2)};
    int stats_taken = 0;
    // A running total, as a process reports it; the log has to subtract the previous reading
    // itself.
    uint64_t faults = 500;

    std::vector<std::string> frame(RenderClock::duration gap, std::vector<std::string> causes = {}) {
        t += gap;
        RenderFrame f;
        f.start = t;
        // The 4 ms between start and now is what the log prints as ui work.
        f.now = t + 4ms;
        f.cpu_secs = 0.010;
        f.causes = std::move(causes);
        f.width_px = 1280;
        f.height_px = 800;
        return log.frame(
            f,
            [this] {
                // Counts calls, so a test can tell that the painter figures were taken even when
                // no line was written.
                ++stats_taken;
                painter::RenderStats s;
                s.frames_drawn = 40;
                s.frames_skipped = 6;
                s.meshes = 12;
                s.triangles = 3000;
                // Twice the pixels of the 1280x800 window, printed as 2.00x; the redrawn quarter
                // below gives 0.25x.
                s.covered_pixels = 1280 * 800 * 2;
                s.redrawn_pixels = 1280 * 800 / 4;
                s.textures = 5;
                s.texture_bytes = 6ull << 20;
                s.coverage_texture_bytes = 1ull << 20;
                s.frame_texture_bytes = 4ull << 20;
                // A total over the drawn frames: 0.08 s over 40 frames is the 2.0 ms average in
                // the painter line.
                s.render_wait_secs = 0.08f;
                return s;
            },
            [] {
                return PictureMemory{3, 2 * 1024 * 1024, 0, 0, 512 * 1024};
            },
            [this] {
                ProcessMemory m;
                m.private_bytes = 80ull << 20;
                m.resident = 120ull << 20;
                m.resident_private = 70ull << 20;
                m.page_faults = faults;
                return std::optional<ProcessMemory>(m);
            });
    }
};

// The first frame has no gap before it, and 45 gaps of 66 ms make only 2.97 s. The 46th brings the
// window to 3.036 s, so the 47th frame returns the lines. The loop stops there; its bound of 60
// only keeps a log that never writes from looping forever.
TEST(RenderStatsLog, PacedIdleWindowWritesFourLines) {
    Feed feed;
    std::vector<std::string> lines;
    for (int i = 0; i < 60 && lines.empty(); ++i)
        lines = feed.frame(66ms, i % 2 ? std::vector<std::string>{"job.cpp:10 result"}
                                       : std::vector<std::string>{});
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_TRUE(
        lines[0].starts_with("frames: 47 in 3 s, ui work avg 4.0 ms max 4.0 ms, gap between frames avg 66.0 "
                             "ms max 66.0 ms, whole frame cpu (draw + render, no vsync wait) avg 10.0 ms "
                             "max 10.0 ms, window 1280x800 px"))
        << lines[0];
    EXPECT_EQ(lines[1],
              "painter: 40 drawn, 6 skipped (same as on screen), last drawn frame: 12 draw calls, 3000 "
              "triangles, shaded area 2.00x the window, redrawn 0.25x the window, render wait avg 2.0 ms");
    EXPECT_EQ(
        lines[2],
        "memory: 3 textures, picture textures 2.0 MB, decoded pictures kept 0.0 MB, downloaded "
        "picture files kept 0.0 MB, painter textures 5 holding 6.0 MB (font atlases 1.0 MB, font "
        "glyphs kept 0.5 MB, kept frames 4.0 MB), process private 80 MB, working set 120 MB (private memory: "
        "70 MB), 500 page faults since last line")
        << "the first memory line counts all faults since start";
    // Causes come with odd i only, and i runs from 0 to 46, which makes 23 of them.
    EXPECT_EQ(lines[3], "redraw asked by: job.cpp:10 result x23");

    // The next window: faults since the last line, no causes.
    feed.faults = 520;
    // The loop condition needs an empty vector, or no second window would be fed.
    lines.clear();
    for (int i = 0; i < 60 && lines.empty(); ++i)
        lines = feed.frame(66ms);
    ASSERT_EQ(lines.size(), 4u);
    // 520 minus the 500 already reported.
    EXPECT_TRUE(lines[2].ends_with(", 20 page faults since last line")) << lines[2];
    // A window without causes still gets its fourth line, with nothing after the colon.
    EXPECT_EQ(lines[3], "redraw asked by: ");
}

TEST(RenderStatsLog, MostlyIdleWindowWritesNothingButResetsThePainterCounts) {
    Feed feed;
    std::vector<std::string> lines;
    // Seven gaps of 600 ms add up to 4.2 s, past the 3 s window, but none is short enough to count
    // towards the ten needed.
    for (int i = 0; i < 8; ++i) {
        auto out = feed.frame(600ms); // gaps of half a second or more do not count
        lines.insert(lines.end(), out.begin(), out.end());
    }
    EXPECT_TRUE(lines.empty());
    EXPECT_GE(feed.stats_taken, 1);
}

class RenderStatsApp : public test::AppHarness {
protected:
    // The runner times each pass on the App's own clock, which only the pacing sleep moves.
    void start_timed() {
        // The old runner goes first; a plain assignment would build the new App while the old one
        // still used the same store. The app pointer dangles until the factory below sets it
        // again.
        runner.reset();
        gui::HeadlessOptions headless;
        headless.frame_clock = [this] {
            return std::chrono::duration<double>(clock.time_since_epoch()).count();
        };
        runner = std::make_unique<gui::HeadlessRunner>(
            headless,
            [this](gui::Ctx& ctx, gui::KvStore* kv) -> std::unique_ptr<gui::AppHooks> {
                auto made = std::make_unique<App>(ctx, kv, options);
                // The runner owns the App; app only borrows it, so it is taken before ownership
                // moves out with the return.
                app = made.get();
                return made;
            },
            store.get());
    }
};

TEST_F(RenderStatsApp, ThePacingSleepIsNotFrameTime) {
    painter::AdapterInfo cpu;
    cpu.name = "llvmpipe";
    cpu.device_type = painter::DeviceType::Cpu;
    options.adapter = cpu;
    start_timed();
    for (int i = 0; i < 3; ++i)
        runner->step();
    ASSERT_TRUE(painter::frame_skip_enabled.load());
    for (int i = 0; i < 5; ++i) {
        const size_t slept = sleeps.size();
        // Exactly one sleep is expected per step, and only that sleep moves the clock. Any frame
        // time above zero would therefore be sleep counted as work.
        runner->step();
        ASSERT_EQ(sleeps.size(), slept + 1) << "an idle frame waits";
        ASSERT_TRUE(runner->ctx().previous_frame_cpu());
        EXPECT_NEAR(*runner->ctx().previous_frame_cpu(), 0.0, 1e-9)
            << "the frame slept " << sleeps.back().count() << " ns";
    }
}

TEST(RenderStatsLog, PhysicalPixels) {
    EXPECT_EQ(physical_pixels(640, 2), 1280u);
    EXPECT_EQ(physical_pixels(-5, 1), 0u);
    // A product beyond 32 bits is held at the maximum; converting such a float straight to
    // uint32_t is undefined in C++.
    EXPECT_EQ(physical_pixels(1e12f, 1), UINT32_MAX);
}

} // namespace
} // namespace vorna
