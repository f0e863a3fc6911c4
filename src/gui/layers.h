#pragma once
// Windows of the toolkit that the window shell stacks: the root area that hosts the panels, and
// areas in front of it (the toast, the intro, the search dropdown) kept in their order every frame.
// Also the spinner, the single-line text field and the display bounds the mini player checks.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gui/ui.h"

namespace vorna::gui {

// Front-to-back order of the areas; a later order is drawn over an earlier one.
enum class Layer : uint8_t { Panels, Foreground, Overlay, AboveOverlay };

// One toolkit window over rect at the layer; body draws into a region over it. A non-interactable
// area lets every pointer event through to what lies below.
void area(Ctx& ctx, std::string_view name, const ImRect& rect, Layer layer, bool interactable,
          const std::function<void(Ui&)>& body);

// Keeps a toolkit window in the layer's place for this frame, as area() does for its own windows
// (a modal that must stay above the overlay).
void keep_window_in_layer(Ctx& ctx, ImGuiWindow* window, Layer layer);

// Copies the toolkit style of another context into the current one (a second window looks like the
// main one).
void take_style(Ctx& from);

// The busy spinner: an open arc of 20 points turning at 6 radians per second; asks for a frame
// after 0.033 s.
void spinner(Ui& ui, ImVec2 centre, float radius, float width, Color color);

struct TextFieldOptions {
    std::string hint;
    std::string label; // its name in the accessibility log (the hint when empty)
    FontId font;
    Color hint_color;
    bool request_focus = false; // takes the keyboard focus in this frame (applies from the next)
    bool masked = false;        // a dot for each character, as mask_next_text_field asks
    size_t char_limit = 1000;
    // When set, a typed or pasted character it refuses never reaches the text.
    std::function<bool(char32_t)> accept_char;
};

struct TextFieldResult {
    Response response;
    bool changed = false;
    bool has_focus = false;
    bool lost_focus = false;
    bool enter_pressed = false; // lost the focus by Enter in this frame
    bool escape_pressed = false;
};

// A frameless single-line text field over text in rect. While it is being edited it holds the
// context's keyboard focus, so single-key shortcuts stay off; Escape ends the editing and keeps
// the text.
TextFieldResult text_field(Ui& ui, Id id, const ImRect& rect, std::string& text, const TextFieldOptions& options);
// The accessibility record of a text edit: its label, its text unless masked (text null), and
// whether it is being edited.
void report_text_field(Ui& ui, const Response& r, std::string_view label, const std::string* text, bool editing);
// Whether a text field was being edited in the last frame drawn (single-key shortcuts wait).
bool text_field_active(Ctx& ctx);
// Marks a text edit of another kind (the multi-line link field) as being edited in this frame.
void note_text_editing(Ctx& ctx);
// Ends the editing of the field (a code change of its text then shows at once).
void end_text_editing(Ui& ui, Id id);

// Where the pointer is over the current window's viewport, in points; none once it has left.
std::optional<ImVec2> pointer_position();

// Whether a window of size w × h at (x, y) overlaps the displays' union by at least min_w × min_h:
// true when some display shares such an overlap with it.
bool overlaps_displays(std::pair<float, float> pos, float w, float h, const std::vector<DisplayBounds>& displays,
                       float min_w, float min_h);

} // namespace vorna::gui
