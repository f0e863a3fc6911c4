#pragma once
// The equaliser editor of the settings page: a presets row, a 200 px graph with a Catmull-Rom curve
// through six draggable band points, and "Reset". It edits the gains, the preset name and the saved
// presets in place; the page applies them to the audio engine at the end of the frame. Geometry,
// the curve, the fill mesh and the preset edits are plain functions so they can be checked alone.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "gui/ui.h"
#include "library/settings.h"

namespace vorna::pages {

inline constexpr std::array<float, 6> eq_band_hz = {60, 150, 400, 1000, 2400, 15000};

struct EqPresetRow {
    std::string_view name;
    EqGains gains;
};
// The eight built-in presets in list order.
const std::array<EqPresetRow, 8>& builtin_eq_presets();

// "60Hz", "1KHz", "2.4KHz".
std::string eq_band_label(float hz);
// "+3.5 dB", "-2.0 dB", "+0.0 dB".
std::string eq_gain_text(float gain);

struct EqPlot {
    float left, right, top, bottom;
    float band_x(size_t k) const { return left + (right - left) * static_cast<float>(k) / 5.0f; }
    float gain_y(float g) const { return top + (bottom - top) * (12.0f - g) / 24.0f; }
    // The pointer's height as a gain on the 0.5 dB grid within ±12.
    float gain_at(float y) const;
};
EqPlot eq_plot(const ImRect& graph);

// 81 points: 16 samples on each of the five segments, then the last point; y kept inside the plot.
std::vector<ImVec2> eq_curve(const EqPlot& plot, const EqGains& gains);
// Two vertices per curve point (on the curve, at the plot bottom) and two triangles per step.
struct EqMesh {
    std::vector<gui::GradientVertex> vertices;
    std::vector<uint32_t> indices;
};
EqMesh eq_fill_mesh(const EqPlot& plot, const std::vector<ImVec2>& curve, Color button);
// The premultiplied channels times f, rounded and kept within 0..255.
Color scaled_color(Color c, float f);

// Preset edits.
void choose_eq_preset(Settings& s, std::string_view name, const EqGains& gains);
// Appends "My preset {n+1}" with the current gains and makes it current.
void save_eq_preset(Settings& s);
// Removes the first saved preset named like the current one; the preset becomes "Manual".
void delete_eq_preset(Settings& s);
void reset_eq(Settings& s);

// The whole section; the page draws it while the equaliser is on.
void equalizer_section_ui(gui::Ui& ui, EqGains& gains, std::string& preset, std::vector<EqPreset>& custom);

} // namespace vorna::pages
