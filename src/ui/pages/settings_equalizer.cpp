/*
 * Draws the equaliser editor and holds the arithmetic behind it. The section copies the caller's
 * gains, preset name and saved presets into a temporary Settings, lets the presets row, the graph
 * and the reset row edit that copy in this order, and writes back what differs at the end. EqPlot
 * turns gains into heights and pointer heights back into gains; the curve, the fill and the
 * handles all use it, so they line up. Gains that aren't finite count as 0 and the others are kept
 * within 12 dB either way before they are drawn or stored as a preset.
 */
#include "ui/pages/settings_equalizer.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "base/tr.h"
#include "gui/controls.h"
#include "widgets/focus.h"

namespace vorna::pages {

namespace {
constexpr int scancode_up = 82, scancode_down = 81;
// The card in settings_page.cpp counts this height as a plain 200 in its own sum, so the two must
// change together.
constexpr float graph_height = 200;
} // namespace

// Each row has one gain per entry of eq_band_hz, in the same order: "Bass Booster" lifts 60 Hz by
// 6 dB and 150 Hz by 4.5. The names are stored in the settings in English and translated only for
// display, and reset_eq relies on "Flat" being the row of zeros.
const std::array<EqPresetRow, 8>& builtin_eq_presets() {
    static const std::array<EqPresetRow, 8> presets = {{
        {"Flat", {0, 0, 0, 0, 0, 0}},
        {"Bass Booster", {6, 4.5f, 1, 0, 0, 0}},
        {"Bass Reducer", {-6, -4, -1, 0, 0, 0}},
        {"Treble Booster", {0, 0, 0, 1.5f, 4, 6}},
        {"Vocal Booster", {-2, -1, 2.5f, 4, 2.5f, 0}},
        {"Loudness", {5, 3, 0, -1, 2, 5}},
        {"Acoustic", {4, 3, 1, 2, 3, 3}},
        {"Electronic", {4.5f, 3.5f, 0, -1.5f, 2, 4.5f}},
    }};
    return presets;
}

std::string eq_band_label(float hz) {
    if (hz < 1000)
        return fmt::format("{:.0f}Hz", hz);
    const float k = hz / 1000.0f;
    // Whole kilohertz lose their decimal: 15000 gives "15KHz", 2400 gives "2.4KHz".
    if (k == std::floor(k))
        return fmt::format("{:.0f}KHz", k);
    return fmt::format("{:.1f}KHz", k);
}

std::string eq_gain_text(float gain) {
    if (!std::isfinite(gain))
        gain = 0;
    // Rounded first, so -0.04 reads "+0.0" rather than "-0.0".
    float r = std::round(gain * 10.0f) / 10.0f;
    // Negative zero equals zero, so this assignment drops its sign. Without it the test below
    // would still add a plus, and the text would read "+-0.0 dB".
    if (r == 0)
        r = 0;
    return fmt::format("{}{:.1f} dB", r >= 0 ? "+" : "", r);
}

// The inverse of gain_y, snapped to the grid. With top 8 and bottom 170, y = 60 gives 12 - 24 * 52
// / 162 = 4.3, which becomes 4.5. A plot without height gives 0 instead of dividing by zero, and a
// pointer outside the plot gives the nearest limit.
float EqPlot::gain_at(float y) const {
    const float span = bottom - top;
    float g = span > 0 ? 12.0f - 24.0f * (y - top) / span : 0.0f;
    if (!std::isfinite(g))
        g = 0;
    g = std::clamp(g, -12.0f, 12.0f);
    return std::round(g * 2.0f) / 2.0f; // std::round rounds halves away from zero
}

// The margins leave room for the dB labels on the left and the band labels below. A graph 600 wide
// and 200 high at the origin has its plot from 52 to 580 and from 8 to 170.
EqPlot eq_plot(const ImRect& g) {
    return EqPlot{g.Min.x + 52, g.Max.x - 20, g.Min.y + 8, g.Max.y - 30};
}

std::vector<ImVec2> eq_curve(const EqPlot& plot, const EqGains& gains) {
    std::array<ImVec2, 6> p;
    for (size_t k = 0; k < 6; ++k) {
        const float g = std::isfinite(gains[k]) ? std::clamp(gains[k], -12.0f, 12.0f) : 0.0f;
        p[k] = ImVec2(plot.band_x(k), plot.gain_y(g));
    }
    std::vector<ImVec2> out;
    out.reserve(81);
    for (int i = 0; i < 5; ++i) {
        // B and C are the ends of the segment, A and D their outer neighbours. The first and last
        // segments have no outer neighbour, so the end point is used twice.
        const ImVec2 A = p[static_cast<size_t>(std::max(i - 1, 0))], B = p[static_cast<size_t>(i)],
                     C = p[static_cast<size_t>(i + 1)], D = p[static_cast<size_t>(std::min(i + 2, 5))];
        // j stops at 15 because t = 1 is the first sample of the next segment; only the last band
        // point has to be added after the loops. At t = 0 the formula gives B itself, so the curve
        // passes through the handles.
        for (int j = 0; j < 16; ++j) {
            const float t = static_cast<float>(j) / 16.0f, t2 = t * t, t3 = t2 * t;
            auto f = [&](float a, float b, float c, float d) {
                return 0.5f * (2 * b + (c - a) * t + (2 * a - 5 * b + 4 * c - d) * t2 + (-a + 3 * b - 3 * c + d) * t3);
            };
            // The spline can overshoot its points: gains of -12, 12, 12, -12 reach 15 dB halfway
            // between the middle two. The clamp keeps that inside the plot.
            out.emplace_back(f(A.x, B.x, C.x, D.x), std::clamp(f(A.y, B.y, C.y, D.y), plot.top, plot.bottom));
        }
    }
    out.push_back(p[5]);
    return out;
}

Color scaled_color(Color c, float f) {
    // Alpha is scaled with the colours, as premultiplied channels need. A channel of 200 at 0.75
    // becomes 150.
    auto ch = [f](uint8_t v) { return static_cast<uint8_t>(std::clamp(std::round(v * f), 0.0f, 255.0f)); };
    return Color{ch(c.r), ch(c.g), ch(c.b), ch(c.a)};
}

EqMesh eq_fill_mesh(const EqPlot& plot, const std::vector<ImVec2>& curve, Color button) {
    EqMesh m;
    const Color top = scaled_color(button, 0.75f), low = scaled_color(button, 0.05f);
    for (const ImVec2& pt : curve) {
        m.vertices.push_back({pt, top});
        m.vertices.push_back({ImVec2(pt.x, plot.bottom), low});
    }
    // Even vertices lie on the curve and odd ones at the bottom, so step n joins 2n-2, 2n-1, 2n
    // and 2n+1 into two triangles: 0, 1, 2 and 1, 3, 2 for the first. An empty curve or a single
    // point gives no triangles.
    for (uint32_t n = 1; n < curve.size(); ++n) {
        m.indices.insert(m.indices.end(), {2 * n - 2, 2 * n - 1, 2 * n});
        m.indices.insert(m.indices.end(), {2 * n - 1, 2 * n + 1, 2 * n});
    }
    return m;
}

// name and gains may point into s.eq_custom, which is why this must leave that vector alone.
void choose_eq_preset(Settings& s, std::string_view name, const EqGains& gains) {
    s.eq_preset = std::string(name);
    for (size_t k = 0; k < 6; ++k)
        s.eq_gains[k] = std::isfinite(gains[k]) ? std::clamp(gains[k], -12.0f, 12.0f) : 0.0f;
}

void save_eq_preset(Settings& s) {
    // The number is the count of saved presets plus one, so with two saved the next is "My preset
    // 3".
    const std::string name = fmt::format("{} {}", tr("My preset"), s.eq_custom.size() + 1);
    EqGains g = s.eq_gains;
    for (float& v : g)
        v = std::isfinite(v) ? std::clamp(v, -12.0f, 12.0f) : 0.0f;
    s.eq_custom.push_back(EqPreset{name, g});
    s.eq_preset = name;
}

void delete_eq_preset(Settings& s) {
    auto it = std::find_if(s.eq_custom.begin(), s.eq_custom.end(), [&](const EqPreset& p) { return p.name == s.eq_preset; });
    // A built-in or manual preset isn't in the list, and nothing happens. After a deletion the
    // gains stay as they are, so only the name changes.
    if (it == s.eq_custom.end())
        return;
    s.eq_custom.erase(it);
    s.eq_preset = "Manual";
}

void reset_eq(Settings& s) {
    s.eq_gains = {};
    s.eq_preset = "Flat";
}

void equalizer_section_ui(gui::Ui& ui, EqGains& gains, std::string& preset, std::vector<EqPreset>& custom) {
    const LookColors& c = look().colors;
    // The preset edits work on a Settings value; only these three fields are read or written.
    Settings s;
    s.eq_gains = gains;
    s.eq_preset = preset;
    s.eq_custom = custom;

    // Presets row.
    ui.row(28, gui::Dir::LeftToRight, true, [&](gui::Ui& row) {
        row.set_item_spacing(ImVec2(0, 0));
        const FontId lf = font(family_medium, 13);
        const ImVec2 sz = gui::text_size(row.ctx(), tr("Presets"), lf);
        const ImRect lr = row.reserve(sz);
        row.painter().text(lr.Min, gui::layout_elided(row.ctx(), tr("Presets"), lf, c.subtext, sz.x + 1));
        row.add_space(8);
        const auto& builtin = builtin_eq_presets();
        const size_t count = builtin.size() + s.eq_custom.size();
        // One index covers both lists: 0 to 7 are the built-in presets, and 9 is the second saved
        // one.
        const auto r = gui::combo(
            row, row.make_id("eq_presets"), 170, tr(s.eq_preset), count,
            [&](size_t i) { return i < builtin.size() ? std::string(tr(builtin[i].name)) : s.eq_custom[i - builtin.size()].name; },
            std::nullopt);
        if (r.picked) {
            const size_t i = *r.picked;
            if (i < builtin.size())
                choose_eq_preset(s, builtin[i].name, builtin[i].gains);
            else if (i - builtin.size() < s.eq_custom.size())
                choose_eq_preset(s, s.eq_custom[i - builtin.size()].name, s.eq_custom[i - builtin.size()].gains);
        }
        row.add_space(8);
        if (s.eq_preset == "Manual") {
            if (gui::text_button(row, tr("Save preset")).clicked)
                save_eq_preset(s);
        } else if (std::any_of(s.eq_custom.begin(), s.eq_custom.end(), [&](const EqPreset& p) { return p.name == s.eq_preset; })) {
            if (gui::text_button(row, tr("Delete preset")).clicked)
                delete_eq_preset(s);
        }
    });
    ui.add_space(10);

    // Graph.
    const ImRect graph = ui.reserve(ImVec2(std::max(ui.available_width(), 80.0f), graph_height));
    const EqPlot plot = eq_plot(graph);
    gui::Painter p = ui.painter();
    const FontId small = font(family_medium, 11.5f);
    for (size_t k = 0; k < 6; ++k) {
        const float x = plot.band_x(k);
        p.line(ImVec2(x, plot.top), ImVec2(x, plot.bottom), gui::Stroke{1, c.border});
        p.icon_text(ImVec2(x, plot.bottom + 16), eq_band_label(eq_band_hz[k]), small, c.subtext);
    }
    const float mid = (plot.top + plot.bottom) / 2;
    p.line(ImVec2(plot.left, mid), ImVec2(plot.right, mid), gui::Stroke{1, c.border});
    for (auto [text, y] : {std::pair<std::string_view, float>{"+12dB", plot.top}, {"-12dB", plot.bottom}}) {
        const gui::Galley g = gui::layout_elided(ui.ctx(), text, small, c.subtext, 60);
        p.text(ImVec2(graph.Min.x, y - g.size.y / 2), g);
    }
    // The curve and the handles' hit areas use the gains from before this frame's dragging, while
    // a handle is drawn at its new gain. The curve catches up in the next frame.
    const EqGains before = s.eq_gains;
    const std::vector<ImVec2> curve = eq_curve(plot, before);
    const EqMesh mesh = eq_fill_mesh(plot, curve, c.button);
    p.mesh(mesh.vertices, mesh.indices);
    for (size_t i = 1; i < curve.size(); ++i)
        p.line(curve[i - 1], curve[i], gui::Stroke{2.5f, c.button});

    bool changed = false;
    for (size_t k = 0; k < 6; ++k) {
        const float g0 = std::isfinite(before[k]) ? std::clamp(before[k], -12.0f, 12.0f) : 0.0f;
        const ImVec2 at(plot.band_x(k), plot.gain_y(g0));
        // The id comes from the band's number, not its position, so a drag keeps its handle while
        // that moves.
        const gui::Id id = gui::make_id(gui::make_id(ui.id(), "eq_band"), static_cast<uint64_t>(k));
        gui::Response r =
            ui.interact(ImRect(at.x - 11, at.y - 11, at.x + 11, at.y + 11), id, gui::SenseDrag | gui::SenseFocus);
        float g = s.eq_gains[k];
        if ((r.pressed || r.dragged) && r.pointer) {
            g = plot.gain_at(r.pointer->y);
            changed = true;
        }
        if (r.has_focus) {
            gui::InputFrame& in = ui.ctx().input();
            // Counted before the loops below consume the presses. Up and down together cancel out,
            // and several presses of one key in a frame still make one step of 1 dB, so 11.5 goes
            // up to 12 and stops.
            const int step = (in.count_pressed(scancode_up) > 0 ? 1 : 0) - (in.count_pressed(scancode_down) > 0 ? 1 : 0);
            while (in.consume_key(scancode_up)) {
            }
            while (in.consume_key(scancode_down)) {
            }
            if (step != 0) {
                g = std::clamp((std::isfinite(g) ? g : 0.0f) + static_cast<float>(step), -12.0f, 12.0f);
                changed = true;
            }
        }
        s.eq_gains[k] = g;
        gui::WidgetInfo info;
        info.role = gui::Role::Slider;
        info.enabled = ui.enabled();
        info.label = eq_band_label(eq_band_hz[k]) + " " + std::string(tr("band"));
        info.value = std::isfinite(g) ? g : 0.0;
        ui.widget_info(r, std::move(info));
        focus_ring(ui, r);
        const float shown = std::isfinite(g) ? std::clamp(g, -12.0f, 12.0f) : 0.0f;
        const bool big = r.pressed || r.dragged || (r.hovered && hover_effects_on());
        const ImVec2 centre(at.x, plot.gain_y(shown));
        p.circle_filled(centre, big ? 7.0f : 5.5f, Color::rgb(255, 255, 255));
        p.circle_stroke(centre, big ? 7.0f : 5.5f, gui::Stroke{1.5f, c.button});
        if (r.hovered || r.dragged)
            gui::tooltip(ui, r, eq_gain_text(shown));
    }
    // Done before the reset row, so a click on "Reset" still ends with "Flat".
    if (changed)
        s.eq_preset = "Manual";
    ui.add_space(8);

    // Reset row.
    ui.row(28, gui::Dir::RightToLeft, true, [&](gui::Ui& row) {
        if (gui::text_button(row, tr("Reset")).clicked)
            reset_eq(s);
    });

    // Only fields that differ are assigned. The saved presets can be moved because s ends here.
    if (s.eq_gains != gains)
        gains = s.eq_gains;
    if (s.eq_preset != preset)
        preset = s.eq_preset;
    if (s.eq_custom != custom)
        custom = std::move(s.eq_custom);
}

} // namespace vorna::pages
