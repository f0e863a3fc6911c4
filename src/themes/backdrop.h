#pragma once
// The moving backdrop: three soft glows behind the page area in the colour of the playing song's
// cover, drifting while it plays. The cover's colour is found on a thread of its own; everything else
// runs on the UI thread.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/channel.h"
#include "base/color.h"

namespace vorna {

// The job's one message: the link it worked on and the colour it found, if any.
struct CoverColor {
    std::string link;
    std::optional<Color> color;
};

struct BackdropState {
    std::optional<std::string> link;                 // the cover link the last job was started for
    std::optional<Receiver<CoverColor>> rx;          // the last job's channel, dropped after its result
    std::optional<Color> cover_color;                // the colour found for `link`
    std::optional<std::array<float, 3>> color;       // the eased glow colour, 0..255 per channel
    double time = 0;                                 // the UI clock at the backdrop's previous frame
};

} // namespace vorna

#include <functional>

#include "gui/ui.h"

namespace vorna {
namespace gui {
struct Rgba8Image;
} // namespace gui

// What one frame of the backdrop needs from the rest of the program.
struct BackdropFrame {
    bool enabled = false;             // the look asks for it, covers in lists run, not drawn in software
    std::optional<std::string> link;  // the now-playing song's cover link
    bool moving = false;              // playing, started this run, not paused, moving background on, motion on
    bool focused = false;             // the window has keyboard focus
    Color button;                     // the look's button colour
    bool dark = true;                 // the look's main colour is dark
    // Starts the colour job for a link on a thread of its own; false when none could start.
    std::function<bool(std::string link, Sender<CoverColor> tx)> start_job;
};

// Eases, paints and asks for its own repaints; corner radii are top-left, top-right, bottom-left,
// bottom-right, masked in `mask` outside the rounded corners when a mask colour is given.
void backdrop_ui(gui::Ui& ui, BackdropState& state, const BackdropFrame& frame, ImRect rect,
                 std::array<int, 4> radii, std::optional<Color> mask);

// Thread body: the cover's colour for a link, sent once, then a repaint.
void backdrop_colour_job(std::string link, Sender<CoverColor> tx, gui::RepaintHandle repaint);

// The parts, for tests.
std::pair<uint32_t, uint32_t> backdrop_fit(uint32_t width, uint32_t height);
// The one colour of a picture (shrunk to fit 24 × 24 first): opaque, its top channel 216 unless
// nearly black.
Color cover_color_of(const gui::Rgba8Image& picture);
// One easing step over dt seconds (clamped to 0..0.5); true while any channel is more than 1 off.
bool ease_color(std::array<float, 3>& color, const std::array<float, 3>& target, double dt);
Color hue_turned(Color c, double degrees);
// Glow i's centre and radius in rect at clock t.
std::pair<ImVec2, float> glow_place(int i, ImRect rect, double t);
// The glow's disc: 81 vertices and 120 triangles.
void glow_mesh(ImVec2 centre, float radius, Color color, float k, std::vector<gui::GradientVertex>& vertices,
               std::vector<uint32_t>& indices);
// The fan over one corner outside its quarter circle: 12 points, 10 triangles. corner 0..3 as the radii.
void corner_fan(ImRect rect, int corner, float radius, std::vector<ImVec2>& points);

} // namespace vorna
