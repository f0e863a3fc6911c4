// What a frame knows of itself for the render statistics: which repaint requests it answers, the
// previous frame's time, what the picture loaders hold by kind, and the fonts baked for the screen.
#include <gtest/gtest.h>
#include <imgui/imgui.h>
#include <stb/stb_image_write.h>

#include "gui/fonts_data.h"
#include "gui/headless.h"
#include "gui/loaders.h"
#include "gui/theme.h"
#include "support/fonts.h"

namespace vorna::gui {
namespace {

// Lets a test write its frame as a lambda instead of a class of its own.
class LambdaApp : public AppHooks {
public:
    explicit LambdaApp(std::function<void(Ctx&)> ui) : ui_(std::move(ui)) {}
    void ui(Ctx& ctx) override { ui_(ctx); }

private:
    std::function<void(Ctx&)> ui_;
};

// The callable is captured by copy, so the factory may run after the argument is gone. What the
// tests' lambdas capture by reference must still outlive the runner, which is why those locals are
// declared before it.
AppFactory app(std::function<void(Ctx&)> ui) {
    return [ui](Ctx&, KvStore*) { return std::make_unique<LambdaApp>(ui); };
}

std::vector<std::string> texts(const std::vector<RepaintCause>& causes) {
    std::vector<std::string> out;
    for (const auto& c : causes)
        out.push_back(c.text());
    return out;
}

TEST(GuiRepaintCauses, EachPassGetsTheRequestsItAnswersInOrder) {
    // The signal reads its time through the lambda, so a deadline comes due only when the test
    // moves this variable.
    double now = 10.0;
    RepaintSignal traced([&] { return now; }, true);
    // Must stay directly above the request it measures: a line put between the two makes the
    // expected number wrong.
    const int line = __LINE__ + 1;
    traced.request(main_viewport, 0.0);
    traced.request(main_viewport, 0.5, SourceLocation::current(), "spinner");
    // The signal lives on the stack, so the shared_ptr gets a deleter that does nothing; the
    // default one would delete a local variable. The request is for another viewport, 7, and falls
    // due at 12.0.
    RepaintHandle(std::shared_ptr<RepaintSignal>(&traced, [](RepaintSignal*) {}), 7)
        .request_repaint_after(2.0);

    traced.clear_due(now);
    auto causes = traced.take_causes();
    ASSERT_EQ(causes.size(), 1u) << "the delayed ones are not due yet";
    EXPECT_TRUE(causes[0].file.ends_with("frame_facts_test.cpp")) << causes[0].file;
    EXPECT_EQ(causes[0].line, uint32_t(line));
    EXPECT_EQ(causes[0].reason, "repaint");
    EXPECT_TRUE(traced.take_causes().empty()) << "taken once";

    // Past both remaining deadlines, 10.5 and 12.0.
    now = 12.5;
    traced.clear_due(now);
    EXPECT_EQ(texts(traced.take_causes()).size(), 2u) << "both viewports' requests, once due";

    // Without tracing only the reason is kept.
    RepaintSignal plain([&] { return now; }, false);
    // The deadlines run against the order of asking: this one is due at 12.75, the next at 12.5.
    // Both have passed once the clock reads 13.5, so the expected list tells the order of asking
    // from the order of deadlines.
    plain.request(main_viewport, 0.25);
    plain.request(main_viewport, 0.0, SourceLocation::current(), "picture decoded");
    now += 1;
    plain.clear_due(now);
    EXPECT_EQ(texts(plain.take_causes()),
              (std::vector<std::string>{"repaint after 0.250 s", "picture decoded"}))
        << "in the order they were asked for";
}

// A frame asks "again in 1 s" on every pass, as the playing window's progress does, and its first
// ten passes also ask for the next one 50 ms on (a start animation). Driven as the runner drives it
// (sleep to the earliest deadline, then a pass), the rate falls back to one frame a second: the
// burst leaves no deadlines behind that bring frames of their own, which ask again in turn.
TEST(GuiRepaintCauses, AFrameAskingAgainEveryPassFallsBackToItsOwnRate) {
    int passes = 0;
    HeadlessRunner runner(HeadlessOptions{}, app([&](Ctx& ctx) {
                              ++passes;
                              ctx.request_repaint_after(1.0);
                              if (passes <= 10)
                                  ctx.request_repaint_after(0.05);
                          }));
    runner.step();
    int later = 0;
    while (runner.now() < 20.0) {
        // An absolute time on the runner's clock, empty when nothing is pending.
        const auto next = runner.next_repaint();
        ASSERT_TRUE(next) << "the frame keeps asking";
        // A deadline may already lie behind the clock, so the wait is held at zero or more. The
        // clock moves here, and the step that follows adds no time of its own.
        runner.advance(std::max(0.0, *next - runner.now()));
        runner.step(0.0);
        if (runner.now() >= 10.0)
            ++later;
    }
    // At a steady second, ten passes fall from 10 s up to 20 s, and one more steps past 20 s
    // before the loop looks at the clock again: eleven.
    EXPECT_LE(later, 11) << "from 10 s to 20 s: about one frame a second";
    EXPECT_GE(later, 9);
}

// Which pending requests a new one joins: a frame's place keeps its earliest deadline, while every
// request of a thread counts, even from the same line.
TEST(GuiRepaintCauses, AFramePlaceKeepsItsEarliestDeadlineAndThreadsKeepEach) {
    // One request: from_frame picks request_joined, which may merge with a pending one, over
    // request, which keeps each.
    struct Ask {
        bool from_frame;
        int place; // index into the places below
        double delay;
    };
    struct Case {
        const char* what;
        std::vector<Ask> asks;
        std::vector<double> due; // the deadlines left, in order
    };
    const SourceLocation places[2] = {{"a.cpp", 10}, {"b.cpp", 20}};
    const std::vector<Case> cases = {
        {"a later ask of the same place is dropped", {{true, 0, 1.0}, {true, 0, 1.5}}, {1.0}},
        {"an earlier ask of the same place replaces it", {{true, 0, 1.0}, {true, 0, 0.2}}, {0.2}},
        {"two places keep one each", {{true, 0, 1.0}, {true, 1, 1.5}}, {1.0, 1.5}},
        {"a thread's asks all count", {{false, 0, 1.0}, {false, 0, 1.5}}, {1.0, 1.5}},
        {"a thread's ask does not stand for the frame's", {{false, 0, 1.0}, {true, 0, 1.5}}, {1.0, 1.5}},
    };
    for (const Case& c : cases) {
        // The clock stays at zero while the requests are made, so each deadline equals its delay
        // and the lists can be compared exactly.
        double now = 0.0;
        RepaintSignal signal([&] { return now; }, false);
        for (const Ask& a : c.asks) {
            if (a.from_frame)
                signal.request_joined(main_viewport, a.delay, places[a.place]);
            else
                signal.request(main_viewport, a.delay, places[a.place]);
        }
        std::vector<double> due;
        // Drains the signal by jumping the clock to each deadline in turn. The loop ends only
        // because clear_due removes what is due; two requests with the same deadline would show up
        // as one entry.
        while (auto next = signal.earliest()) {
            now = *next;
            signal.clear_due(now);
            due.push_back(now);
        }
        EXPECT_EQ(due, c.due) << c.what;
    }
}

TEST(GuiRepaintCauses, TheContextShowsThisPassCausesAndThePreviousFrameTime) {
    std::vector<std::vector<RepaintCause>> seen;
    std::vector<std::optional<double>> cpu;
    int frames = 0;
    HeadlessRunner runner(HeadlessOptions{}, app([&](Ctx& ctx) {
                              // Copied inside the pass, because the causes belong to the pass that
                              // is running and the next one has its own.
                              seen.push_back(ctx.repaint_causes());
                              cpu.push_back(ctx.previous_frame_cpu());
                              // Only the first pass asks, so a cause seen later can come from
                              // nowhere else.
                              if (++frames == 1)
                                  ctx.request_repaint_after(0.1);
                          }));
    runner.step();
    // Two steps of 0.05 s: the first stops short of the 0.1 s deadline, the second reaches it.
    runner.step(0.05);
    runner.step(0.05);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_TRUE(seen[0].empty()) << "the first frame answers nobody";
    EXPECT_TRUE(seen[1].empty()) << "not due yet";
    ASSERT_EQ(seen[2].size(), 1u);
    EXPECT_EQ(seen[2][0].reason, "repaint after 0.100 s");
    EXPECT_FALSE(cpu[0]) << "the headless runner measures nothing";

    // Sets the value by hand, so the next pass can be seen to read it back through its context.
    runner.runtime().set_previous_frame_cpu(0.012);
    runner.step();
    ASSERT_TRUE(cpu.back());
    EXPECT_DOUBLE_EQ(*cpu.back(), 0.012);
}

TEST(GuiRepaintCauses, TheFrameTimeLeavesOutTheWaitsTheHooksReport) {
    // A pass of 4 ms work, a 60 ms wait reported, then 2 ms more work: 6 ms.
    double clock = 100.0;
    HeadlessOptions options;
    // With a frame clock given, the runner does measure its passes. This clock moves only inside
    // the hook below, so the times come out the same on any machine.
    options.frame_clock = [&] { return clock; };
    std::vector<std::optional<double>> cpu;
    bool report = true;
    HeadlessRunner runner(options, app([&](Ctx& ctx) {
                              cpu.push_back(ctx.previous_frame_cpu());
                              clock += 0.004;
                              clock += 0.060;
                              // The clock has already moved through the wait, so a pass spans 66
                              // ms in all; reporting 60 of them leaves 6.
                              if (report)
                                  ctx.runtime().add_frame_wait(0.060);
                              clock += 0.002;
                          }));
    runner.step();
    ASSERT_TRUE(runner.ctx().previous_frame_cpu());
    // Compared with a tolerance because adding milliseconds to a clock near 100 rounds in the last
    // digits.
    EXPECT_NEAR(*runner.ctx().previous_frame_cpu(), 0.006, 1e-9);
    runner.step();
    ASSERT_EQ(cpu.size(), 2u);
    EXPECT_FALSE(cpu[0]);
    ASSERT_TRUE(cpu[1]);
    EXPECT_NEAR(*cpu[1], 0.006, 1e-9) << "each pass sees the one before";

    // An unreported wait counts; the waits of one pass don't carry over into the next.
    report = false;
    runner.step();
    // The whole 66 ms. Had the 60 ms reported in the pass before carried over, this would read 6
    // ms again.
    EXPECT_NEAR(*runner.ctx().previous_frame_cpu(), 0.066, 1e-9);
}

// Serves a small PNG for addresses under its prefix and reports a fixed size unrelated to that
// PNG, so the totals in the test can be known beforehand.
class SizedLoader : public BytesLoader {
public:
    SizedLoader(std::string prefix, size_t bytes) : prefix_(std::move(prefix)), bytes_(bytes) {}
    std::string_view id() const override { return prefix_; }
    BytesPoll load(std::string_view uri) override {
        // An address outside the prefix is declined, not failed, so two of these can share one
        // registry and each answer for its own.
        if (!uri.starts_with(prefix_))
            return BytesPoll::not_supported();
        std::vector<uint8_t> png;
        // Six pixels of four bytes, 3 wide and 2 high. Only the first is set to red; the rest are
        // zero-filled.
        const uint8_t rgba[4 * 6] = {255, 0, 0, 255};
        // stb takes a plain function pointer, so the lambda can't capture the vector and gets it
        // through the context argument instead. The final 12 is the row stride, 3 pixels of 4
        // bytes.
        stbi_write_png_to_func(
            [](void* out, void* data, int size) {
                auto* o = static_cast<std::vector<uint8_t>*>(out);
                o->insert(o->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
            },
            &png, 3, 2, 4, rgba, 12);
        return uri.ends_with("bad") ? BytesPoll::failed("gone") : BytesPoll::ready(std::move(png));
    }
    void forget(std::string_view) override {}
    // Drops the reported size to zero, which is how the test sees that the registry passed
    // forget_all on to its loaders.
    void forget_all() override { bytes_ = 0; }
    void end_pass(uint64_t) override {}
    size_t byte_size() const override { return bytes_; }
    bool has_pending() const override { return false; }

private:
    std::string prefix_;
    size_t bytes_;
};

TEST(GuiLoaderStats, BytesAreCountedByKind) {
    TextureManager textures;
    LoaderRegistry registry(textures);
    registry.add(std::make_shared<SizedLoader>("https://", 1000));
    registry.add(std::make_shared<SizedLoader>("file://", 24));
    LoaderStats empty = registry.stats();
    EXPECT_EQ(empty.textures, 0u);
    EXPECT_EQ(empty.texture_bytes, 0u);
    // 1000 + 24, the sum of both loaders' byte_size(), there before any picture has been asked
    // for.
    EXPECT_EQ(empty.bytes_loaded, 1024u) << "the bytes loaders' files";

    registry.load_texture("https://a");
    registry.load_texture("file://b");
    registry.load_texture("https://bad");
    // Completes the decoding started by the requests above, so the poll that follows can expect
    // Ready without waiting or retrying.
    registry.finish_decodes();
    ASSERT_EQ(registry.load_texture("https://a").state, TexturePoll::State::Ready);
    LoaderStats s = registry.stats();
    EXPECT_EQ(s.textures, 2u) << "a failed picture holds no texture";
    // Two pictures of 3 by 2 pixels at 4 bytes each: 48 bytes.
    EXPECT_EQ(s.texture_bytes, 2u * 3 * 2 * 4);
    EXPECT_EQ(s.decoded_bytes, 0u) << "decoded pixels are not kept beside their texture";
    EXPECT_EQ(s.bytes_loaded, 1024u);

    registry.forget_all();
    s = registry.stats();
    EXPECT_EQ(s.textures, 0u);
    EXPECT_EQ(s.texture_bytes, 0u);
    EXPECT_EQ(s.bytes_loaded, 0u);
}

TEST(GuiFonts, InstalledStylesAreBakedForTheScreenAndBodyIsTheDefault) {
    if (!test::ui_fonts_embedded())
        GTEST_SKIP() << "the UI fonts were not there at build time";
    HeadlessOptions o;
    o.pixels_per_point = 2.0f;
    // Filled in by the frame hook and checked after the step, because ImGui's current font and
    // text size have meaning only while a frame is running.
    ImFont* used = nullptr;
    float body = 0, line = 0;
    HeadlessRunner runner(o, [&](Ctx& ctx, KvStore*) {
        install_fonts(ctx);
        return std::make_unique<LambdaApp>([&](Ctx&) {
            used = ImGui::GetFont();
            body = ImGui::GetFontSize();
            line = ImGui::CalcTextSize("Vorna").y;
        });
    });
    runner.step();
    ASSERT_NE(used, nullptr);
    EXPECT_EQ(used, runner.runtime().font(family_proportional, 13.5f)) << "the Body style";
    EXPECT_FLOAT_EQ(used->FontSize, 27.0f) << "rasterised at two pixels per point";
    EXPECT_FLOAT_EQ(body, 13.5f) << "drawn in points";
    EXPECT_FLOAT_EQ(line, 13.5f);
    // A fixed-width face would give both strings the same width, so a ratio above two can't come
    // from one. FLT_MAX and 0 switch off the width limit and wrapping.
    const float narrow = used->CalcTextSizeA(body, FLT_MAX, 0, "iiii").x,
                wide = used->CalcTextSizeA(body, FLT_MAX, 0, "MMMM").x;
    EXPECT_GT(wide, 2 * narrow) << "a proportional face, not the built-in fixed-width one";
    // Nothing is baked at 30 points in this run, so the lookup falls to the closest size of the
    // family, the 13.5 point font already in use.
    EXPECT_EQ(runner.runtime().font(family_proportional, 30.0f), used) << "the nearest size baked";
    // These lookups skip the fallback glyph, so a result that isn't null means the font really
    // holds the character.
    EXPECT_NE(used->FindGlyphNoFallback(0xE3D0), nullptr) << "icons ride along in the text family";
    EXPECT_NE(used->FindGlyphNoFallback(0x0416), nullptr) << "Cyrillic from Inter";
    EXPECT_NE(used->FindGlyphNoFallback(0x03A9), nullptr) << "Greek";
    EXPECT_NE(used->FindGlyphNoFallback(0x2026), nullptr) << "the ellipsis";
    const ImFontAtlas& atlas = *used->ContainerAtlas;
    // Compares area, not sides, so a long narrow atlas may pass. The cast comes before the
    // multiplication, which is then done in size_t instead of int.
    EXPECT_LE(size_t(atlas.TexWidth) * atlas.TexHeight, size_t(2048) * 2048) << "one size fits the atlas";
    EXPECT_EQ(runner.runtime().font("no such family", 13.0f), nullptr);
}

} // namespace
} // namespace vorna::gui
