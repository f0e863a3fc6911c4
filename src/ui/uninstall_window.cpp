/*
 * Shows a small borderless window that asks which groups of data should go along with the program,
 * and returns the answer as an exit code; nothing is deleted here. `run_uninstall_options` shares
 * one choice with the window, whose hooks draw the options in each frame. Continue, keeping
 * everything or the matching keys store the bits in that choice and ask the window to close, and
 * the bits are read once the run has ended. Meanwhile a separate thread measures the groups and
 * hands their sizes over through a channel, so the window is usable before they are known.
 */
#include "ui/uninstall_window.h"

#include <SDL.h>

#include "app/start/icon.h"
#include "base/fileops.h"
#include "base/paths.h"
#include "gui/layers.h"
#include "base/picture.h"
#include "gui/runner.h"
#include "gui/theme.h"
#include "services/crash.h"
#include "ui/parts/shell.h"
#include "widgets/focus.h"
#include "widgets/text.h"

namespace vorna {
namespace fs = std::filesystem;

namespace {

// The built-in default palette: this window never loads a theme.
constexpr Color text_color = Color::rgb(237, 237, 241);
constexpr Color muted_color = Color::rgb(150, 150, 164);
constexpr Color accent = Color::rgb(124, 58, 237);
constexpr Color accent_hover = Color::rgb(167, 139, 250);
// The window can't be resized and its rows have fixed heights, so all must fit: of 386 points
// inside the margins, three rows take 234 and the buttons 36, which leaves 116 for the headings
// and the gap below them.
constexpr float window_width = 460, window_height = 440;
constexpr painter::CaptureItem capture_item = 0x756e696e73; // "unins"

// Fades all four channels from 40 to the accent at full opacity, for `t` from 0 to 1. At 0.5 red
// is 40 + 84 * 0.5 = 82 and alpha 147.5, rounded to 148. A `t` outside that range could leave what
// a byte holds.
Color mix_switch(float t) {
    auto channel = [t](uint8_t on) { return static_cast<uint8_t>(std::lround(40 + (on - 40.0f) * t)); };
    const uint8_t a = channel(255);
    return Color::straight(channel(accent.r), channel(accent.g), channel(accent.b), a);
}

// VORNA_DEBUG_CAPTURE: one PNG of the fifth frame, as the main window writes it.
void capture_for_tests(gui::Ctx& ctx) {
    // The statics make this one capture per process: the variable is read once, and `written` ends
    // the work for good.
    static const std::optional<std::string> path = env_var("VORNA_DEBUG_CAPTURE");
    static bool asked = false, written = false;
    if (!path || path->empty() || written)
        return;
    if (!asked) {
        if (ctx.frame() >= 5) {
            asked = true;
            ctx.request_screenshot(capture_item);
        }
        // Keeps frames coming without any input, so that the count reaches five and one more frame
        // follows the request.
        ctx.request_repaint();
    }
    for (const auto& shot : ctx.screenshots()) {
        if (shot.item != capture_item || !shot.image)
            continue;
        // Set before encoding and writing, so a failure of either isn't tried again.
        written = true;
        Pixels pixels{shot.image->width, shot.image->height, 4, shot.image->rgba};
        if (auto png = encode_png(pixels))
            (void)write_file_atomic(*path, std::string_view(reinterpret_cast<const char*>(png->data()), png->size()));
    }
}

} // namespace

UninstallWindow::UninstallWindow(gui::Ctx& ctx, std::shared_ptr<UninstallChoice> c, bool wanted_backdrop,
                                 std::function<GroupSizes()> measure)
    : choice(std::move(c)), backdrop(wanted_backdrop) {
    install_fonts(ctx);
    // A caller may pass its own way of measuring; an empty function stands for measuring the data
    // folder.
    if (!measure)
        measure = [] { return measure_uninstall_groups(data_dir()); };
    auto [tx, rx] = make_channel<GroupSizes>();
    sizes_job = std::move(rx);
    // Taken here and copied into the thread, which uses it to wake the window after sending.
    // Without that the sizes could wait unseen until the next input.
    const gui::RepaintHandle repaint = ctx.repaint();
    try {
        // The thread is detached, so closing the window never waits for a long measurement. It
        // must therefore own all it uses: it captures the sender, the function and the repaint
        // handle, but not `this`. The result of sending is ignored, as the window may be gone by
        // then.
        spawn_thread("uninstall sizes", [tx = std::move(tx), measure = std::move(measure), repaint]() {
            (void)tx.send(measure());
            repaint.request_repaint();
        }).detach();
    } catch (const std::system_error&) {
        sizes_job.reset(); // rows show their names alone; choosing still works
    }
}

void UninstallWindow::ui(gui::Ctx& ctx) {
    // Falls back to the planned window size while the context reports no width or height.
    gui::area(ctx, "uninstall", ImRect(0, 0, ctx.info().width > 0 ? ctx.info().width : window_width,
                                         ctx.info().height > 0 ? ctx.info().height : window_height),
              gui::Layer::Panels, true, [&](gui::Ui& root) { uninstall_options_ui(*this, root); });
    capture_for_tests(ctx);
}

std::array<float, 4> UninstallWindow::clear_color() const { return uninstall_clear_color(*this); }

// With a backdrop the frame starts fully transparent, so what lies behind can show through the
// half-clear panel; otherwise it starts in the same grey the panel is filled with.
std::array<float, 4> uninstall_clear_color(const UninstallWindow& window) {
    if (window.backdrop)
        return {0, 0, 0, 0};
    return {18 / 255.0f, 18 / 255.0f, 18 / 255.0f, 1.0f};
}

// Stores the answer before asking for the close, under the mutex that `run_uninstall_options` also
// takes to read it. If the window ends without coming through here, the bits keep the value they
// started with.
void uninstall_choose(UninstallWindow& window, gui::Ctx& ctx, bool keep_all) {
    const uint8_t bits =
        uninstall_bits(keep_all, window.delete_temporary, window.delete_downloads, window.delete_library);
    if (window.choice) {
        std::lock_guard lock(window.choice->mutex);
        window.choice->bits = bits;
    }
    ctx.send(gui::ViewportCommand::close());
}

void uninstall_options_ui(UninstallWindow& w, gui::Ui& root) {
    gui::Ctx& ctx = root.ctx();
    // Polled once per frame without waiting. A value, or a sender that is gone without one, ends
    // the polling; in the second case the rows go on without sizes.
    if (w.sizes_job) {
        GroupSizes got{};
        const RecvStatus status = w.sizes_job->try_recv(got);
        if (status == RecvStatus::Value) {
            w.sizes = got;
            w.sizes_job.reset();
        } else if (status == RecvStatus::Disconnected) {
            w.sizes_job.reset();
        }
    }
    const ImRect window = root.max_rect();
    gui::Painter p = root.painter();
    p.rect_filled(window, 0, w.backdrop ? Color{9, 9, 11, 170} : Color::rgb(18, 18, 18));

    // The drag strip along the top moves the window (it has no title bar).
    const ImRect strip(window.Min, ImVec2(window.Max.x - 48, window.Min.y + 44));
    const gui::Response drag = root.interact(strip, root.make_id("drag"), gui::SenseDrag);
    if (drag.drag_started)
        ctx.send(gui::ViewportCommand::start_move());

    // The close button keeps everything.
    const ImVec2 close_centre(window.Max.x - 26, window.Min.y + 24);
    const ImRect close_rect(close_centre.x - 15, close_centre.y - 15, close_centre.x + 15, close_centre.y + 15);
    const gui::Response close = root.interact(close_rect, root.make_id("close"), gui::SenseClick);
    gui::tooltip(root, close, "Keep everything");
    if (close.hovered)
        p.rect_filled(close_rect, 15, Color{18, 18, 18, 18});
    p.icon_text(close_centre, icon(0xE4F6), font("proportional", 16), muted_color);
    hand_on_hover(root, close);

    const ImRect content(window.Min.x + 28, window.Min.y + 30, window.Max.x - 28, window.Max.y - 24);
    float y = content.Min.y;
    // Each call moves `y` down by the height of its text, and the rows continue from there.
    const auto heading = [&](std::string_view text, Color c) {
        const gui::Galley g = gui::layout_elided(ctx, text, font("bold", 22), c, content.GetWidth());
        p.text(ImVec2(content.Min.x, y), g);
        y += g.size.y;
    };
    heading("Vorna is being removed.", muted_color);
    heading("Delete anything else?", text_color);
    y += 18;

    // Matched to the groups by index alone: the order must be that of `uninstall_groups()` and of
    // the sizes, and a fourth group would need a fourth switch.
    bool* switches[3] = {&w.delete_temporary, &w.delete_downloads, &w.delete_library};
    const auto& groups = uninstall_groups();
    for (size_t g = 0; g < groups.size(); ++g) {
        const ImRect row(content.Min.x, y, content.Max.x, y + 74);
        // The whole row is the switch, for mouse and keyboard alike. Its id comes from the group's
        // name, so names must differ.
        const gui::Response r =
            root.interact(row, root.make_id(groups[g].name), gui::SenseClick | gui::SenseFocus);
        if (r.clicked || r.key_activated)
            *switches[g] = !*switches[g];
        hand_on_hover(root, r);
        p.rect_filled(row, 16, r.hovered ? Color{14, 14, 14, 14} : Color{8, 8, 8, 8});
        p.rect_stroke(row, 16, gui::Stroke{1, Color{18, 18, 18, 18}}, gui::StrokeKind::Inside);

        // Goes to 0 or 1 in 0.15 seconds and drives both the colour and the knob. It has an id of
        // its own, apart from the row's.
        const float t = gui::animate_bool(ctx, root.make_id(std::string(groups[g].name) + "/switch"), *switches[g], 0.15f);
        const ImVec2 pill_centre(row.Max.x - 34, row.GetCenter().y);
        const ImRect pill(pill_centre.x - 18, pill_centre.y - 10, pill_centre.x + 18, pill_centre.y + 10);
        p.rect_filled(pill, 10, mix_switch(t));
        // The knob's centre moves from 10 to 26 in a pill 36 wide, which leaves the same margin at
        // both ends.
        p.circle_filled(ImVec2(pill.Min.x + 10 + 16 * t, pill_centre.y), 7, Color::rgb(255, 255, 255));

        std::string first = groups[g].name;
        if (w.sizes)
            first += "  ·  " + uninstall_size_text((*w.sizes)[g]);
        // Of the 84 points taken off, 16 are the left margin; the text then stops 68 before the
        // row's right edge, 16 short of the pill.
        p.text(ImVec2(row.Min.x + 16, row.Min.y + 14),
               gui::layout_elided(ctx, first, font("medium", 14.5f), text_color, row.GetWidth() - 84));
        float line_y = row.Min.y + 36;
        const FontId small = font("proportional", 12.5f);
        for (const gui::Galley& lg : wrapped_lines(ctx, groups[g].description, small, muted_color, row.GetWidth() - 84)) {
            p.text(ImVec2(row.Min.x + 16, line_y), lg);
            line_y += lg.size.y;
        }
        if (ctx.focus().shown(r.id))
            p.rect_stroke(row, 16, gui::Stroke{2, accent}, gui::StrokeKind::Inside);
        y += 74 + 4;
    }

    // The two buttons at the bottom right.
    const ImRect go(content.Max.x - 112, content.Max.y - 36, content.Max.x, content.Max.y);
    const gui::Response go_r = root.interact(go, root.make_id("continue"), gui::SenseClick);
    hand_on_hover(root, go_r);
    p.rect_filled(go, 18, go_r.hovered ? accent_hover : accent);
    p.icon_text(go.GetCenter(), "Continue", font("medium", 14), Color::rgb(255, 255, 255));

    // This button is as wide as its text plus 24 and grows to the left, ending 12 points before
    // Continue.
    const float keep_w = gui::text_size(ctx, "Keep everything", font("medium", 14)).x + 24;
    const ImRect keep(go.Min.x - 12 - keep_w, go.Min.y, go.Min.x - 12, go.Max.y);
    const gui::Response keep_r = root.interact(keep, root.make_id("keep"), gui::SenseClick);
    hand_on_hover(root, keep_r);
    if (keep_r.hovered)
        p.rect_filled(keep, 14, Color{18, 18, 18, 18});
    p.icon_text(keep.GetCenter(), "Keep everything", font("medium", 14), muted_color);

    // Decided after the rows, so a switch flipped in this same frame counts. Continue is tested
    // first and wins if both answers arrive together.
    gui::InputFrame& in = ctx.input();
    if (go_r.clicked || in.consume_key(SDL_SCANCODE_RETURN) || in.consume_key(SDL_SCANCODE_KP_ENTER))
        uninstall_choose(w, ctx, false);
    else if (keep_r.clicked || close.clicked || in.consume_key(SDL_SCANCODE_ESCAPE))
        uninstall_choose(w, ctx, true);
}

int run_uninstall_options() {
    auto choice = std::make_shared<UninstallChoice>();
    gui::RunOptions options;
    options.window.title = "Uninstall Vorna";
    options.window.app_id = "vorna-uninstall";
    options.window.width = window_width;
    options.window.height = window_height;
    options.window.resizable = false;
    options.window.decorations = false;
    options.window.icon = program_icon();
    // The toolkit's own memory only; kept in this user's runtime folder, never a shared one.
    if (auto runtime = env_var("XDG_RUNTIME_DIR"); runtime && !runtime->empty() && fs::path(*runtime).is_absolute()) {
        const fs::path folder = fs::path(*runtime) / "vorna-player";
        // If the folder can't be made private, no storage path is set.
        if (ensure_private_folder(folder))
            options.storage = folder / "vorna-uninstall.ron";
    }
    gui::set_app_id("vorna-uninstall");
    // Video is started here because the screen must be measured before the window exists. SDL
    // counts these starts, so the matching quit after the run gives back only this one.
    const bool video = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    // The window opens in the middle of the first screen.
    SDL_Rect bounds{};
    // On a screen with 1920 by 1040 usable points at the origin, the window goes to 730, 300.
    // Adding `bounds.x` and `bounds.y` allows for a taskbar at the left or top. If the bounds
    // can't be read, no position is asked for.
    if (video && SDL_GetDisplayUsableBounds(0, &bounds) == 0 && bounds.w > 0)
        options.window.position = std::pair<float, float>(bounds.x + (bounds.w - window_width) / 2,
                                                          bounds.y + (bounds.h - window_height) / 2);
    // The acrylic backdrop of newer desktops is never asked for: the opaque window is the one drawn.
    auto result = gui::run(options, [choice](gui::Ctx& ctx, gui::KvStore*) -> std::unique_ptr<gui::AppHooks> {
        // The window gets a share in the choice, so the bits can still be read after it has been
        // destroyed.
        return std::make_unique<UninstallWindow>(ctx, choice, false);
    });
    if (video)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    // A window that couldn't be run gives 1, without looking at the choice.
    if (!result)
        return 1;
    std::lock_guard lock(choice->mutex);
    return uninstall_exit_code(choice->bits);
}

} // namespace vorna
