// The toolkit layer driven by the headless runner: scripted input and a virtual clock.
#include <thread>

#include <SDL2/SDL_scancode.h>
#include <gtest/gtest.h>
#include <imgui/imgui.h>

#include "gui/headless.h"
#include "gui/response.h"

namespace vorna::gui {
namespace {

// An app whose ui is a lambda, for short tests.
class LambdaApp : public AppHooks {
public:
    explicit LambdaApp(std::function<void(Ctx&)> ui) : ui_(std::move(ui)) {}
    void ui(Ctx& ctx) override { ui_(ctx); }
    // Each call stores the next number as text, "1" and then "2", so a test reading the key
    // "saves" learns how many saves have run.
    void save(KvStore& store) override { store.set("saves", std::to_string(++saves)); }
    // Seconds of the virtual clock. AutoSaveGoesThroughTheSaveHook chooses its steps around this
    // figure, so the two have to change together.
    double auto_save_interval() const override { return 15.0; }
    int saves = 0;

private:
    std::function<void(Ctx&)> ui_;
};

// The returned factory copies ui into each app it makes. A test that passes std::ref(probe) copies
// only the reference, so app and test share one probe, which must then be declared before the
// runner to outlive it.
AppFactory app(std::function<void(Ctx&)> ui) {
    return [ui](Ctx&, KvStore*) { return std::make_unique<LambdaApp>(ui); };
}

// A full-window root with one sensing rectangle at (10, 10)–(110, 40).
struct ButtonProbe {
    // One entry per call of the ui, in order. Nothing clears it, so counts run over the whole test
    // and back() is the latest frame.
    std::vector<Response> responses;
    uint8_t sense = SenseClick | SenseDrag;
    // The window sits at the origin with no decoration, so the rectangle's coordinates and those
    // of the scripted pointer are the same.
    void operator()(Ctx& ctx) {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(400, 300));
        ImGui::Begin("##root", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
        // The id is the same in every frame, which is what ties a press in one frame to its
        // release in a later one.
        responses.push_back(interact(ctx, ImRect(10, 10, 110, 40), make_id(0, "button"), sense));
        ImGui::End();
    }
    // Adds up the frames in which the flag was set, not separate events. A flag that lasts, such
    // as hovered, is therefore checked with a lower bound, while clicked has to match exactly.
    int count(bool Response::*flag) const {
        int n = 0;
        for (const auto& r : responses)
            n += r.*flag;
        return n;
    }
};

// The same size as the root window of ButtonProbe, so a point such as (300, 200) is still inside
// the window but off the button.
HeadlessOptions small() {
    HeadlessOptions o;
    o.window.width = 400;
    o.window.height = 300;
    return o;
}

// frame_batch returns how many events from the front of the queue one frame may take. Press of
// button 0, key A, then two moves gives 2: the key may share the frame of the press, but the first
// move may not. Moves among themselves and with keys do not end a batch, so move, move, key, move
// gives all 4.
TEST(GuiInput, FrameBatchEndsBeforeTheSecondChangeOfOneButtonOrKeyAndBetweenAMoveAndAButton) {
    using E = Event;
    struct Case {
        std::vector<Event> events;
        // A count from the front, 0 for an empty queue. A second key-down whose last argument is
        // true is not a change of the key, so A, A again and B make 3, while A down and A up make
        // 1.
        size_t taken;
    } cases[] = {
        {{}, 0},
        {{E::moved(1, 1), E::press(0, true), E::moved(2, 2)}, 1},
        {{E::moved(1, 1), E::press(0, true), E::press(0, false)}, 1},
        {{E::moved(1, 1), E::press(1, true)}, 1},
        {{E::key(SDL_SCANCODE_A, true), E::moved(1, 1), E::touch_press(true)}, 2},
        {{E::press(0, true), E::moved(2, 2)}, 1},
        {{E::press(0, true), E::key(SDL_SCANCODE_A, true), E::moved(2, 2), E::moved(3, 3)}, 2},
        {{E::moved(1, 1), E::press(0, false)}, 1},
        {{E::press(0, false), E::moved(2, 2)}, 1},
        {{E::moved(1, 1), E::moved(2, 2), E::key(SDL_SCANCODE_A, true), E::moved(3, 3)}, 4},
        {{E::press(0, true), E::press(1, true), E::press(1, false)}, 2},
        {{E::key(SDL_SCANCODE_A, true), E::key(SDL_SCANCODE_A, true, 0, true), E::key(SDL_SCANCODE_B, true)},
         3},
        {{E::key(SDL_SCANCODE_A, true), E::key(SDL_SCANCODE_A, false)}, 1},
    };
    // On failure the message holds only the number of events in the case, which several cases
    // share; it is not a position in the table.
    for (const auto& c : cases)
        EXPECT_EQ(frame_batch(c.events), c.taken) << c.events.size();
}

TEST(GuiInput, KeyPressesAreCountedAndConsumed) {
    InputFrame f;
    std::vector<Event> events{
        Event::key(SDL_SCANCODE_RIGHT, true), Event::key(SDL_SCANCODE_RIGHT, true, 0, true),
        Event::key(SDL_SCANCODE_F, true, ModCtrl), Event::key(SDL_SCANCODE_RIGHT, false)};
    // The list goes into the frame directly, without frame_batch, which would have stopped before
    // the release of the right arrow. Down, repeated down and up count as 2 presses.
    f.reset(events);
    EXPECT_EQ(f.count_pressed(SDL_SCANCODE_RIGHT), 2);
    EXPECT_TRUE(f.key_pressed(SDL_SCANCODE_F, ModCtrl));
    // Modifiers have to match: F pressed with Ctrl is not reported as a plain F.
    EXPECT_FALSE(f.key_pressed(SDL_SCANCODE_F));
    // Consuming takes the press out of the frame, so whoever asks later in the same frame, by
    // key_pressed or consume_key, gets false.
    EXPECT_TRUE(f.consume_key(SDL_SCANCODE_F, ModCtrl));
    EXPECT_FALSE(f.key_pressed(SDL_SCANCODE_F, ModCtrl));
    EXPECT_FALSE(f.consume_key(SDL_SCANCODE_F, ModCtrl));
}

TEST(GuiHeadless, AQuickClickInOneBatchIsSeenOnce) {
    ButtonProbe probe;
    HeadlessRunner runner(small(), app(std::ref(probe)));
    runner.step();
    // By the rules of frame_batch these three events need a frame each: the move ends before the
    // press, and the press before the release of the same button.
    runner.push(Event::moved(50, 20));
    runner.push(Event::press(0, true));
    runner.push(Event::press(0, false));
    int passes = runner.run_until_idle();
    EXPECT_GE(passes, 2) << "press and release go to frames of their own";
    EXPECT_EQ(probe.count(&Response::clicked), 1);
    EXPECT_GE(probe.count(&Response::hovered), 1);

    // A right click is a secondary click only.
    runner.push(Event::press(1, true));
    runner.push(Event::press(1, false));
    runner.run_until_idle();
    EXPECT_EQ(probe.count(&Response::secondary_clicked), 1);
    // The count covers the whole run, so a total still at 1 means that the right click added
    // nothing.
    EXPECT_EQ(probe.count(&Response::clicked), 1);

    // Outside the rectangle nothing is hovered.
    runner.push(Event::moved(300, 200));
    runner.run_until_idle();
    // Only the newest response is looked at, since the earlier ones were taken with the pointer on
    // the button.
    EXPECT_FALSE(probe.responses.back().hovered);
}

TEST(GuiHeadless, TheLaterOfTwoOverlappingItemsTakesTheClick) {
    int background = 0, button = 0;
    HeadlessRunner runner(
        small(), app([&](Ctx& ctx) {
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(400, 300));
            ImGui::Begin("##root", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
            // The card is submitted first and the button after it, over part of the same area.
            // That order alone decides which one gets a click at (50, 20), a point inside both;
            // swapping the two calls would turn the result round.
            background += interact(ctx, ImRect(0, 0, 300, 200), make_id(0, "card"), SenseClick).clicked;
            button += interact(ctx, ImRect(10, 10, 110, 40), make_id(0, "play"), SenseClick).clicked;
            ImGui::End();
        }));
    runner.push(Event::moved(50, 20));
    // The move is settled before the press comes. The last part of the test leaves this out, to
    // check that the target is right without a quiet frame in between.
    runner.run_until_idle();
    runner.push(Event::press(0, true));
    runner.push(Event::press(0, false));
    runner.run_until_idle();
    EXPECT_EQ(button, 1);
    EXPECT_EQ(background, 0);
    // This point is inside the card and outside the button, so the card must still get clicks
    // where nothing covers it.
    runner.push(Event::moved(200, 150));
    runner.run_until_idle();
    runner.push(Event::press(0, true));
    runner.push(Event::press(0, false));
    runner.run_until_idle();
    EXPECT_EQ(background, 1);
    EXPECT_EQ(button, 1);

    // From the card onto the button with the press and release in the same batch as the move.
    runner.push(Event::moved(50, 20));
    runner.push(Event::press(0, true));
    runner.push(Event::press(0, false));
    runner.run_until_idle();
    EXPECT_EQ(button, 2);
    EXPECT_EQ(background, 1);
}

TEST(GuiHeadless, DragStartsMovesAndStops) {
    ButtonProbe probe;
    HeadlessRunner runner(small(), app(std::ref(probe)));
    runner.push(Event::moved(20, 20));
    // One event per step, so press, moves and release each have a frame of their own.
    runner.step();
    runner.push(Event::press(0, true));
    runner.step();
    // Six moves, from 30 to 80, all inside the rectangle. The test does not fix at which of them
    // the drag begins, hence the lower bound of 3 for dragged.
    for (float x = 30; x <= 80; x += 10) {
        runner.push(Event::moved(x, 20));
        runner.step();
    }
    runner.push(Event::press(0, false));
    runner.step();
    // One more frame without input: drag_stopped must be reported once and not again here.
    runner.step();
    EXPECT_EQ(probe.count(&Response::drag_started), 1);
    EXPECT_GE(probe.count(&Response::dragged), 3);
    EXPECT_EQ(probe.count(&Response::drag_stopped), 1);
    // The release at (80, 20) is still over the button, so only the drag keeps it from being a
    // click.
    EXPECT_EQ(probe.count(&Response::clicked), 0) << "the end of a drag is no click";
}

TEST(GuiHeadless, DoubleClickIsReportedWithTheSecondRelease) {
    ButtonProbe probe;
    HeadlessRunner runner(small(), app(std::ref(probe)));
    runner.push(Event::moved(50, 20));
    runner.step();
    // Four steps of 0.05 s put the two releases 0.1 s apart on the virtual clock, however slowly
    // the test itself runs.
    for (int i = 0; i < 2; ++i) {
        runner.push(Event::press(0, true));
        runner.step(0.05);
        runner.push(Event::press(0, false));
        runner.step(0.05);
    }
    // The second release counts as a click as well as a double click, so code that handles both
    // flags acts on both.
    EXPECT_EQ(probe.count(&Response::clicked), 2);
    EXPECT_EQ(probe.count(&Response::double_clicked), 1);
    EXPECT_TRUE(probe.responses[probe.responses.size() - 1].double_clicked);
}

TEST(GuiHeadless, ClockAnimationsAndRepaintRequests) {
    std::vector<float> values;
    bool target = false;
    // The ui reads target by reference, so a change made between steps reaches the animation at
    // the next step.
    HeadlessRunner runner(small(),
                          app([&](Ctx& ctx) { values.push_back(animate_bool(ctx, 1, target, 0.5f)); }));
    runner.step(0.1);
    EXPECT_DOUBLE_EQ(runner.ctx().time(), 0.1);
    EXPECT_EQ(values.back(), 0.0f) << "a new id starts at its target";
    runner.run_until_idle();
    EXPECT_FALSE(runner.repaint_due()) << "an idle window asks for nothing";

    target = true;
    runner.step(0.25);
    // Half of the 0.5 s has passed, so the value is halfway from 0 to 1.
    EXPECT_NEAR(values.back(), 0.5f, 1e-4);
    EXPECT_TRUE(runner.repaint_due()) << "a moving animation asks for the next frame";
    // This step goes past the end, 0.75 s into an animation of 0.5 s; the value has to stop at
    // exactly 1.
    runner.step(0.5);
    EXPECT_EQ(values.back(), 1.0f);
    runner.run_until_idle();
    EXPECT_FALSE(runner.repaint_due());

    // A value moves the whole way in the given time; a new target starts a new timing.
    std::vector<float> moved;
    float goal = 0;
    HeadlessRunner values_runner(small(),
                                 app([&](Ctx& ctx) { moved.push_back(animate_value(ctx, 2, goal, 1.0f)); }));
    values_runner.step();
    goal = 10;
    values_runner.step(0.5);
    EXPECT_NEAR(moved.back(), 5.0f, 1e-3);
    // The way back starts from the value reached, 5, and not from the old goal of 10. After a
    // quarter of the new second it is 5 * (1 - 0.25) = 3.75.
    goal = 0;
    values_runner.step(0.25);
    EXPECT_NEAR(moved.back(), 3.75f, 1e-3) << "5 to 0 in one second";
    values_runner.step(2.0);
    EXPECT_EQ(moved.back(), 0.0f);

    // From another thread, after a delay.
    RepaintHandle handle = runner.ctx().repaint();
    // The join makes sure that the request has been made before the runner is asked about it.
    std::thread([handle] { handle.request_repaint_after(0.5); }).join();
    ASSERT_TRUE(runner.next_repaint());
    // The clock moves only when the test moves it, so the due time can be compared exactly.
    EXPECT_DOUBLE_EQ(*runner.next_repaint(), runner.now() + 0.5);
    EXPECT_FALSE(runner.repaint_due());
    runner.advance(0.5);
    EXPECT_TRUE(runner.repaint_due());

    // A request for now does not swallow a later one.
    runner.run_until_idle();
    handle.request_repaint_after(1.0);
    handle.request_repaint();
    // One pass serves the immediate request. The delayed one is not due yet, so the runner counts
    // as idle and the request has to be still there afterwards.
    EXPECT_EQ(runner.run_until_idle(), 1);
    EXPECT_DOUBLE_EQ(*runner.next_repaint(), runner.now() + 1.0);
}

TEST(GuiHeadless, MiniViewportOpensWithItsOwnContextAndCloses) {
    bool show = false;
    uint64_t mini_frames = 0;
    ImGuiContext* main_ctx = nullptr;
    ImGuiContext* mini_ctx = nullptr;
    HeadlessRunner runner(
        small(), app([&](Ctx& ctx) {
            main_ctx = ImGui::GetCurrentContext();
            ImGui::GetBackgroundDrawList()->AddRectFilled(ImVec2(0, 0), ImVec2(10, 10), IM_COL32_WHITE);
            if (show) {
                WindowOptions o;
                o.width = 200;
                o.height = 80;
                o.always_on_top = true;
                show_viewport(ctx, 7, o, [&](Ctx& m) {
                    mini_ctx = ImGui::GetCurrentContext();
                    mini_frames = m.frame();
                    ImGui::GetBackgroundDrawList()->AddRectFilled(ImVec2(0, 0), ImVec2(20, 20),
                                                                  IM_COL32_WHITE);
                });
                // If the mini window's context stayed current, later ImGui calls of the main ui
                // would go to the wrong window.
                EXPECT_EQ(ImGui::GetCurrentContext(), main_ctx) << "the main context is current again";
            }
        }));
    runner.step();
    EXPECT_EQ(runner.last().viewports.size(), 1u);
    show = true;
    // With these two steps the main ui has had three frames and the mini viewport two. That
    // mini_frames is 2 shows that a viewport counts its own frames.
    runner.step();
    runner.step();
    ASSERT_EQ(runner.last().viewports.size(), 2u);
    EXPECT_EQ(runner.last().viewports[0].id, main_viewport);
    EXPECT_EQ(runner.last().viewports[1].id, 7u);
    EXPECT_EQ(runner.last().viewports[1].info.width, 200.0f);
    EXPECT_FALSE(runner.last().viewports[1].primitives.empty());
    EXPECT_NE(mini_ctx, main_ctx);
    EXPECT_EQ(mini_frames, 2u);
    EXPECT_TRUE(runner.windows.count(7));
    EXPECT_TRUE(runner.windows.at(7).always_on_top);
    EXPECT_EQ(runner.last().open, (std::set<ViewportId>{0, 7}));

    show = false;
    // A single frame in which the ui does not call show_viewport closes the window and drops its
    // context. A viewport has to be shown again in each frame to stay open.
    runner.step();
    EXPECT_FALSE(runner.windows.count(7));
    EXPECT_EQ(runner.closed, std::vector<ViewportId>{7});
    EXPECT_EQ(runner.last().open, (std::set<ViewportId>{0}));
    EXPECT_EQ(runner.runtime().context(7), nullptr);
}

TEST(GuiHeadless, DrawDataBecomesPremultipliedMeshesWithTheAtlasTexture) {
    HeadlessRunner runner(small(), app([](Ctx&) {
                              ImGui::GetBackgroundDrawList()->AddRectFilled(ImVec2(10, 10), ImVec2(20, 20),
                                                                            IM_COL32(200, 100, 50, 128));
                          }));
    runner.step();
    const auto& pass = runner.last();
    ASSERT_EQ(pass.textures.set.size(), 1u) << "the font atlas, once";
    ASSERT_EQ(pass.viewports[0].primitives.size(), 1u);
    const auto& mesh = std::get<painter::Mesh>(pass.viewports[0].primitives[0].primitive);
    // ImGui fills plain shapes from a white spot in the font atlas, so even an untextured
    // rectangle refers to the atlas texture.
    EXPECT_EQ(mesh.texture, pass.textures.set[0].first);
    // Alpha is in the top byte and red in the lowest. Red is scaled by alpha with rounding: (200 *
    // 128 + 127) / 255 = 100.
    uint32_t c = mesh.vertices[0].color;
    EXPECT_EQ(c >> 24, 128u);
    EXPECT_EQ(c & 0xFF, (200u * 128 + 127) / 255);
    EXPECT_EQ(mesh.indices.front(), 0u);
    // The atlas was handed over in the first frame, so the second one brings no texture changes
    // while the painter still holds the one texture.
    runner.step();
    EXPECT_TRUE(runner.last().textures.empty());
    EXPECT_EQ(runner.painter().textures().size(), 1u);
}

TEST(GuiHeadless, WindowCommandsClipboardAndLinks) {
    int frame = 0;
    HeadlessRunner runner(small(), app([&](Ctx& ctx) {
                              // The frame number picks the action: the requests are made in frame
                              // 1, the close in frame 3, and frame 2 sends nothing.
                              if (++frame == 1) {
                                  ctx.send(ViewportCommand::title("Vorna - song"));
                                  ctx.copy_text("copied");
                                  ctx.open_url("https://example.com/a");
                              } else if (frame == 3) {
                                  ctx.send(ViewportCommand::close());
                              }
                          }));
    runner.step();
    runner.step();
    // Still one command after two frames, so a command is passed on once and not repeated.
    ASSERT_EQ(runner.commands.size(), 1u);
    EXPECT_EQ(runner.commands[0].second.kind, ViewportCommand::Kind::Title);
    EXPECT_EQ(runner.commands[0].second.text, "Vorna - song");
    EXPECT_EQ(runner.clipboard_text, "copied");
    EXPECT_EQ(runner.opened_urls, std::vector<std::string>{"https://example.com/a"});
    runner.step();
    // Frame 3 has just sent the close, yet quit() turns true only after the following step.
    EXPECT_FALSE(runner.quit());
    runner.step();
    EXPECT_TRUE(runner.quit()) << "closing the main window ends the run";
}

TEST(GuiHeadless, APopupOpenedWithoutInputShowsOnTheNextFrame) {
    bool open_now = false;
    bool shown = false;
    HeadlessRunner runner(small(), app([&](Ctx&) {
                              if (open_now) {
                                  ImGui::OpenPopup("menu");
                                  // Cleared at once so that OpenPopup is called in one frame only.
                                  open_now = false;
                              }
                              if (ImGui::BeginPopup("menu")) {
                                  // ImGui keeps a new popup hidden for its first frame while it
                                  // measures the contents, so BeginPopup returning true does not
                                  // yet mean that anything is visible.
                                  shown = !ImGui::GetCurrentWindow()->Hidden;
                                  ImGui::TextUnformatted("item");
                                  ImGui::EndPopup();
                              }
                          }));
    runner.step();
    // Everything due from the start is used up here, so that the repaint checked below can come
    // only from the popup.
    runner.run_until_idle();
    open_now = true; // as a job's result would
    runner.step();
    EXPECT_TRUE(runner.repaint_due()) << "the hidden first frame asks for the next one";
    runner.run_until_idle();
    EXPECT_TRUE(shown);
    EXPECT_FALSE(runner.repaint_due());
}

TEST(GuiHeadless, OnlyWebLinksReachTheOpener) {
    struct Case {
        const char* url;
        bool allowed;
    } cases[] = {{"https://www.deezer.com/track/1", true},
                 {"http://127.0.0.1:8080/x", true},
                 {"http://localhost/x", true},
                 {"http://example.com", false},
                 {"file:///etc/passwd", false},
                 {"javascript:alert(1)", false},
                 {"https://", false},
                 {"https://a b", false},
                 {"https://x\n--help", false},
                 {"http://127.0.0.1.evil.com/", false}};
    for (const auto& c : cases)
        EXPECT_EQ(link_allowed(c.url), c.allowed) << c.url;
    HeadlessRunner runner(small(), app([](Ctx& ctx) {
                              // These checks sit inside the ui and run only because of the step
                              // below. A refused address returns false and never shows up in
                              // opened_urls.
                              EXPECT_FALSE(ctx.open_url("file:///home"));
                              EXPECT_TRUE(ctx.open_url("https://example.com"));
                          }));
    runner.step();
    EXPECT_EQ(runner.opened_urls, std::vector<std::string>{"https://example.com"});
}

TEST(GuiHeadless, AutoSaveGoesThroughTheSaveHook) {
    // Declared before the runner, which is given a pointer to it, so the store is destroyed after
    // the runner.
    KvStore store;
    HeadlessRunner runner(small(), app([](Ctx&) {}), &store);
    runner.step(1.0);
    EXPECT_FALSE(store.get("saves"));
    // The clock is now at 15.5 s, past the interval of 15, so the first save is made.
    runner.step(14.5);
    EXPECT_EQ(store.get("saves"), "1");
    // Only 1 s since that save. The next step makes it 16 s and brings the second.
    runner.step(1.0);
    EXPECT_EQ(store.get("saves"), "1");
    runner.step(15.0);
    EXPECT_EQ(store.get("saves"), "2");
    // A direct call saves at once, whatever the interval.
    runner.runtime().save();
    EXPECT_EQ(store.get("saves"), "3");
}

} // namespace
} // namespace vorna::gui
