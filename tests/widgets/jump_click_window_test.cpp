// Clicks that come with the pointer's jump: under the test display the pointer rests on one
// control, then a move onto another control, its press and its release reach the window together
// (as from a touch screen, a remote desktop or a busy machine). Every kind of control takes that
// click, at an ordinary frame rate and at a slow one.
#include <chrono>
#include <cstdlib>
#include <dlfcn.h>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <imgui/imgui.h>

#include "gui/modal.h"
#include "gui/popup.h"
#include "gui/runner.h"
#include "gui/theme.h"
#include "gui/ui.h"
#include "widgets/widget_harness.h"
#include "widgets/buttons.h"
#include "widgets/media_card.h"
#include "widgets/menu.h"
#include "widgets/text.h"
#include "widgets/toggle_slider.h"

namespace vorna {
namespace {

// Tries SDL window ids from 1 to 63 and returns the first window whose title matches, or null when
// there is none. An id with no window gives null and is passed over, so gaps in the numbering do
// no harm.
SDL_Window* window_titled(const char* title) {
    for (uint32_t id = 1; id < 64; ++id)
        if (SDL_Window* w = SDL_GetWindowFromID(id); w && std::string(SDL_GetWindowTitle(w)) == title)
            return w;
    return nullptr;
}

// Queues a motion event addressed to the window by its id. The point is in window coordinates and
// is cut to whole pixels, so 130.9 becomes 130. SDL_PushEvent copies the event, so the local may
// go out of scope.
void push_move(SDL_Window* w, ImVec2 p) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = SDL_GetWindowID(w);
    e.motion.x = static_cast<int>(p.x);
    e.motion.y = static_cast<int>(p.y);
    SDL_PushEvent(&e);
}

// Queues one half of a click; a whole click takes two calls, down then up. The event carries its
// own position, which the script keeps equal to that of the move before it.
void push_button(SDL_Window* w, ImVec2 p, uint8_t button, bool down) {
    SDL_Event b{};
    b.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    b.button.windowID = SDL_GetWindowID(w);
    b.button.button = button;
    b.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    b.button.x = static_cast<int>(p.x);
    b.button.y = static_cast<int>(p.y);
    SDL_PushEvent(&b);
}

// One jump: from the control `from` onto `to` (at `across` of its width), clicked with `button`;
// `hit` names what shows the click landed.
struct Jump {
    // Both are keys of the map of drawn rectangles, so they must match the names under which the
    // controls store their places.
    std::string from, to;
    uint8_t button = SDL_BUTTON_LEFT;
    // A key of the hit counts. It differs from `to` where one control answers in several ways: a
    // right click on "row" counts under "row menu".
    std::string hit;
    // A fraction of the target's width; the height is always the middle. For the row, 620 wide
    // from x = 20, 0.05 gives x = 51.
    float across = 0.5f;
};

// Draws every control at a fixed place on each frame, noting its rectangle and adding up its
// clicks, and then lets the script queue the next SDL events. Those events come back through the
// window, as real input would, and are seen by a later frame.
class JumpApp : public gui::AppHooks {
public:
    // The counts are kept by reference because the test reads them after the run has ended, so the
    // map must outlive the app.
    JumpApp(gui::Ctx& ctx, std::vector<Jump> jumps, std::chrono::milliseconds frame_pause,
            std::map<std::string, int>& hits)
        : jumps_(std::move(jumps)), pause_(frame_pause), hits_(hits) {
        install_fonts(ctx);
    }

    void ui(gui::Ctx& ctx) override {
        ++frames_;
        if (pause_.count() > 0)
            std::this_thread::sleep_for(pause_); // a machine that draws few frames a second
        const ImGuiIO& io = ImGui::GetIO();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(io.DisplaySize);
        // Without padding, the places given to the controls are also window coordinates, which the
        // queued mouse events need. Begin reads the padding, so it can be popped right after.
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
        ImGui::Begin("##root", nullptr,
                     ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground |
                         ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoSavedSettings);
        ImGui::PopStyleVar();
        gui::Ui root = gui::Ui::root(ctx, "root");
        controls(ctx, root);
        ImGui::End();
        // Drawn after the root window has ended, so the dialog is not nested inside it.
        if (dialog_open_)
            dialog(ctx);
        // Runs last, so the rectangles it aims at are those of the frame just drawn. A dialog it
        // opens is first drawn on the next frame.
        script(ctx);
    }

private:
    // Turns a corner and a size into the two corners a child area takes. The salt differs for each
    // control, to keep their ids apart.
    gui::Ui place(gui::Ui& root, float x, float y, float w, float h, const char* salt) {
        return root.child(ImRect(x, y, x + w, y + h), gui::Dir::TopDown, false, salt);
    }

    void controls(gui::Ctx& ctx, gui::Ui& root) {
        {
            gui::Ui u = place(root, 20, 20, 200, 40, "rest");
            // A resting place for the pointer before the first jump; its clicks are not counted.
            at_["rest"] = pill_button(u, "", "Rest").rect;
        }
        {
            gui::Ui u = place(root, 240, 20, 200, 40, "button");
            const gui::Response r = pill_button(u, "", "Shuffle");
            at_["button"] = r.rect;
            // Adds 1 for each frame that reports a click. The test wants exactly 1, so a click
            // reported twice fails as well as one that is lost.
            hits_["button"] += r.clicked;
        }
        {
            gui::Ui u = place(root, 460, 20, 200, 40, "chip");
            const gui::Response r = chip(u, "Albums", false);
            at_["chip"] = r.rect;
            hits_["chip"] += r.clicked;
        }
        {
            gui::Ui u = place(root, 20, 90, 300, 40, "toggle");
            const gui::Response r =
                toggle_switch(u, toggle_, "Shuffle on", Color::rgb(0, 200, 0), Color::rgb(90, 90, 90));
            at_["toggle"] = r.rect;
            hits_["toggle"] += r.changed;
        }
        {
            gui::Ui u = place(root, 340, 90, 300, 40, "slider");
            const SliderResult s = slim_slider(u, 280, 0.0f, false, 0, "Volume");
            at_["slider"] = s.response.rect;
            // The comparison is made before the addition, so this adds 0 or 1. The slider is drawn
            // at 0 on each frame, and the jump lands at 0.75 of its width, so a value above 0.3
            // shows that the new position was used and not the old one.
            hits_["slider"] += s.value.has_value() && *s.value > 0.3f;
        }
        {
            const gui::Response r =
                text_link(root, root.make_id("link"), ImVec2(20, 150), "Test Grove",
                          FontId{std::string(family_medium), 14}, Color::rgb(240, 240, 240), 200);
            at_["link"] = r.rect;
            hits_["link"] += r.clicked;
        }
        {
            // A song row: a left click selects it, a right click opens its menu.
            const ImRect row(20, 190, 640, 230);
            const gui::Response r = root.interact(row, root.make_id("row"), gui::SenseClick);
            root.painter().rect_filled(row, 4, r.hovered ? Color::rgb(60, 60, 60) : Color::rgb(30, 30, 30));
            at_["row"] = row;
            hits_["row"] += r.clicked;
            hits_["row menu"] += r.secondary_clicked;
            gui::context_menu(root, r, root.make_id("row_menu"), [&](gui::Ui& m) {
                menu_popup_style(m);
                const gui::Response first = menu_row(m, "", "Open Vorna", std::nullopt, false);
                // Kept apart from the entry that is jumped to, so that a click given to the entry
                // under the resting pointer can be told from a right one.
                at_["first entry"] = first.rect;
                hits_["first entry"] += first.clicked;
                const gui::Response entry = menu_row(m, "", "Close mini player", std::nullopt, false);
                at_["menu entry"] = entry.rect;
                if (entry.clicked) {
                    ++hits_["menu entry"];
                    gui::close_menu(m);
                }
            });
        }
        {
            // A card, with the Play button that slides in over its artwork.
            gui::Ui u = place(root, 20, 250, 160, 240, "card");
            CardItem item;
            item.id = root.make_id("card");
            item.title = "Grove";
            item.subtitle = "Album";
            const CardResponse r = media_card(u, 160, item);
            // Set by hand, since the card returns what was done and no rectangle. The middle of
            // this area is (100, 290), in the upper part of the card.
            at_["card"] = ImRect(20, 250, 180, 330);
            hits_["card"] += r == CardResponse::Open;
        }
        (void)ctx;
    }

    void dialog(gui::Ctx& ctx) {
        gui::ModalFrame frame;
        frame.fill = Color::rgb(30, 30, 40);
        frame.border = Color::rgb(80, 80, 80);
        frame.width = 240;
        gui::modal(ctx, gui::make_id(0, "dialog"), frame, [&](gui::Ui& body) {
            const gui::Response r = pill_button(body, "", "Create account");
            at_["dialog button"] = r.rect;
            hits_["dialog button"] += r.clicked;
        });
    }

    // Rest on `from` for a few frames, then the jump and its click as one batch, then a few frames
    // for the click to show.
    void script(gui::Ctx& ctx) {
        // Frames are counted from the start of the step: at 1 the pointer goes to rest, at 4 the
        // click is queued, at 10 the next step begins. The first step starts at frame 3, so it
        // rests at frame 4, clicks at frame 7 and ends at frame 13.
        SDL_Window* w = window_titled("jump clicks");
        // Asks for another frame before returning, as otherwise drawing could stop before the
        // script has begun.
        if (!w || frames_ < 3) {
            ctx.request_repaint();
            return;
        }
        if (step_ >= jumps_.size()) {
            ctx.send(gui::ViewportCommand::close());
            return;
        }
        const Jump& j = jumps_[step_];
        // The dialog stays open once shown, so its jump has to be the last of the list.
        if (j.to == "dialog button")
            dialog_open_ = true;
        const int t = frames_ - step_start_;
        if (t == 1 && at_.count(j.from)) {
            push_move(w, at_[j.from].GetCenter());
        } else if (t == 4) {
            if (!at_.count(j.to)) { // a menu entry shows only once its menu opened
                // Puts the count back so that the next frame is at 4 again and looks for the
                // target once more. At frame 40 the start becomes 37, and frame 41 gives 4.
                step_start_ = frames_ - 3;
            } else {
                const ImRect& r = at_[j.to];
                const ImVec2 q(r.Min.x + j.across * r.GetWidth(), r.GetCenter().y);
                // All three events are queued within one frame, so no frame is drawn between the
                // pointer's arrival and its click. Spreading them over frames would lose the case
                // under test.
                push_move(w, q);
                push_button(w, q, j.button, true);
                push_button(w, q, j.button, false);
            }
        } else if (t >= 10) {
            ++step_;
            step_start_ = frames_;
        }
        ctx.request_repaint();
        // Ends a run whose target never shows. Ten steps without waiting are done by frame 103,
        // far below this bound.
        if (frames_ > 2000)
            ctx.send(gui::ViewportCommand::close());
    }

    std::vector<Jump> jumps_;
    std::chrono::milliseconds pause_;
    std::map<std::string, int>& hits_;
    // A rectangle stays here after its control is no longer drawn, so a closed menu's entries keep
    // their last places.
    std::map<std::string, ImRect> at_;
    bool toggle_ = false, dialog_open_ = false;
    int frames_ = 0, step_start_ = 3;
    size_t step_ = 0;
};

TEST(JumpClickWindow, EveryControlTakesAClickThatComesWithThePointersJump) {
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no display";
    dlopen("libvulkan_lvp.so", RTLD_NOW | RTLD_NODELETE); // kept to the end for the leak check
    set_current_look(test::test_look());
    // The order matters: the right click opens the menu that the next jump needs. Each `hit`
    // occurs once in the list, which is why every count must come to 1.
    const std::vector<Jump> jumps = {
        {"rest", "button", SDL_BUTTON_LEFT, "button"},
        {"button", "chip", SDL_BUTTON_LEFT, "chip"},
        {"chip", "toggle", SDL_BUTTON_LEFT, "toggle"},
        {"toggle", "slider", SDL_BUTTON_LEFT, "slider", 0.75f},
        {"slider", "link", SDL_BUTTON_LEFT, "link"},
        {"link", "row", SDL_BUTTON_LEFT, "row"},
        // The menu opens at the pointer, clear of the row's far end.
        {"card", "row", SDL_BUTTON_RIGHT, "row menu", 0.05f},
        {"first entry", "menu entry", SDL_BUTTON_LEFT, "menu entry"},
        {"row", "card", SDL_BUTTON_LEFT, "card"},
        {"card", "dialog button", SDL_BUTTON_LEFT, "dialog button"},
    };
    // Each pass starts with empty counts and a new app, so the slow run cannot lean on clicks from
    // the fast one.
    for (const int pause_ms : {0, 100}) {
        SCOPED_TRACE("pause between frames " + std::to_string(pause_ms) + " ms");
        std::map<std::string, int> hits;
        gui::RunOptions options;
        options.window.title = "jump clicks";
        options.window.width = 700;
        options.window.height = 520;
        options.window.resizable = false;
        auto ran = gui::run(options, [&](gui::Ctx& ctx, gui::KvStore*) {
            return std::make_unique<JumpApp>(ctx, jumps, std::chrono::milliseconds(pause_ms), hits);
        });
        // The search from position 0 matches the start of the message, so a machine without a
        // graphics adapter skips the test while other errors fail it.
        if (!ran && ran.error().rfind("RequestAdapterError", 0) == 0)
            GTEST_SKIP() << "no Vulkan device: " << ran.error();
        ASSERT_TRUE(ran) << ran.error();
        // A name that was never counted reads as 0 from the map, so a lost click fails here too.
        for (const Jump& j : jumps)
            EXPECT_EQ(hits[j.hit], 1) << "a jump from " << j.from << " onto " << j.to;
        EXPECT_EQ(hits["first entry"], 0) << "the click went to the entry the pointer left";
    }
    set_current_look(start_look());
}

} // namespace
} // namespace vorna
