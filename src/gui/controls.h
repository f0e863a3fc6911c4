#pragma once
// Plain controls of the toolkit in the current style: an id-keyed combo box whose open list scrolls
// past a height, a check box, a collapsing header, a plain horizontal slider and a text button. Each
// reserves its exact size in the region, reports itself to the accessibility log (the combo's rows
// too, so tests pick them by label) and returns what the user did this frame.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "gui/ui.h"

namespace vorna::gui {

// Colours and corner radius the controls draw with (premultiplied); the theme sets them.
struct ControlLook {
    Color text = Color::rgb(255, 255, 255);
    Color subtext = Color::rgb(179, 179, 179);
    Color fill = Color::rgb(42, 42, 42);
    Color fill_hover = Color::rgb(58, 58, 58);
    Color fill_active = Color::rgb(72, 72, 72);
    Color selected = Color::rgb(255, 255, 255);      // the selected button's fill
    Color selected_text = Color::rgb(18, 18, 18);
    Color accent = Color::rgb(30, 215, 96);          // check marks, slider fill
    Color popup = Color::rgb(40, 40, 40);
    Color border = Color::rgb(64, 64, 64);
    float radius = 6;
};
void set_control_look(const ControlLook& look);
const ControlLook& control_look();

inline constexpr float combo_list_height = 420; // an open list scrolls past this

struct ComboResult {
    Response response;             // the closed box
    std::optional<size_t> picked;  // a row clicked this frame (also the selected one)
    bool open = false;             // the list is open after this frame
};

// A combo box keyed by id, width wide, showing preview while closed. Its list has count rows named by
// label(i), the one at selected drawn selected, at most max_height high and scrolling beyond.
ComboResult combo(Ui& ui, Id id, float width, std::string_view preview, size_t count,
                  const std::function<std::string(size_t)>& label, std::optional<size_t> selected,
                  float max_height = combo_list_height);

// A square box with a tick and the label to its right; flips on when clicked.
Response check_box(Ui& ui, bool& on, std::string_view label);

// A full-width header row with an arrow and the label (an icon text may lead it); clicking flips
// whether it is open, kept under id (closed at first unless open_at_first). True while open.
bool collapsing_header(Ui& ui, Id id, std::string_view label, bool open_at_first = false);

// A horizontal slider width wide over [min, max] snapping to step (0: none), without a value text.
// Arrow keys move by one step while it has focus. The response is changed when value changed.
Response slider(Ui& ui, Id id, float width, float& value, float min, float max, float step,
                std::string_view label);

struct TextButtonStyle {
    std::optional<Color> fill;       // the control look's fill when unset
    std::optional<Color> text_color; // the control look's text when unset
    std::optional<float> radius;
    bool selected = false;           // drawn in the selected colours, reported selected
    float height = 28;
};
// A button sized to its text (12 px padding each side) in the current style.
Response text_button(Ui& ui, std::string_view label, const TextButtonStyle& style = {});

} // namespace vorna::gui
