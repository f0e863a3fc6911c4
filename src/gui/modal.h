#pragma once
// Modal windows and the controls dialogs need beyond the single-line field: the modal stack (one
// full-window area per modal, in the order they were first shown, each with a darkening backdrop
// that takes clicks and drags; only the topmost one reads keys), a multi-line edit with a
// character limit, a masked field for passwords, a scroll area whose height follows its contents up
// to a bound, and a progress bar.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "gui/layers.h"
#include "gui/ui.h"

namespace vorna::gui {

// The frame drawn around a modal's body.
struct ModalFrame {
    Color fill;
    Color border;
    float border_width = 1;
    float radius = 12;
    float margin = 24; // inside the frame, on all four sides
    float width = 400; // the body's width
};

// Black at alpha 100, premultiplied.
inline constexpr Color modal_backdrop{0, 0, 0, 100};

struct ModalResponse {
    Id id = 0;
    bool backdrop_clicked = false;
    bool topmost = false;
    bool popup_open = false;
    bool close_requested = false; // the body raised a close (close_menu inside the window)
    ImRect frame;                 // the frame's rectangle this frame
};

// Shows one modal: a full-window area with its own id above the panels, the backdrop over the
// whole window, the frame centred in it, the body inside the frame's margin. A modal shown for the
// first time goes on top of those already open.
ModalResponse modal(Ctx& ctx, Id id, const ModalFrame& frame, const std::function<void(Ui&)>& body);

// True when the backdrop was clicked, a close was raised inside, or this modal is the topmost, no
// popup is open and Escape without modifiers is waiting; that press is then consumed.
bool should_close(Ctx& ctx, const ModalResponse& response);

// Whether the modal id is the topmost one (of those shown last frame and so far in this one).
bool modal_topmost(Ctx& ctx, Id id);
// Draws the modal (shown earlier in this frame) above the overlay layers too, such as the first-run
// setup; it then also takes the pointer before them.
void keep_modal_above_overlays(Ctx& ctx, Id id);
// True on the first frame a control of that id is drawn after frames without it (also the very
// first frame of the program).
bool appearing(Ctx& ctx, Id id);
// Whether any modal was shown in the last frame or so far in this one.
bool modal_open(Ctx& ctx);
// A press of the key without modifiers, for the topmost modal only; consumed so that no dialog
// below and no control sees it. Inside a modal's body, `ui` finds its modal.
bool modal_key(Ui& ui, int scancode);
bool modal_escape(Ui& ui);
// Whether the modal whose body is being drawn is the topmost one (false outside a modal).
bool in_topmost_modal(Ui& ui);
bool modal_enter(Ui& ui); // Enter or keypad Enter

// A framed multi-line edit of size over text, cut to char_limit characters (pasted text too).
struct MultilineOptions {
    std::string hint;
    std::string label; // its name in the accessibility log (the hint when empty)
    FontId font;
    Color text_color;
    Color hint_color;
    Color fill;
    Color border;
    float radius = 8;
    size_t char_limit = 3000;
};
struct MultilineResult {
    Response response;
    bool changed = false;
    bool has_focus = false;
};
MultilineResult multiline_edit(Ui& ui, Id id, ImVec2 size, std::string& text, const MultilineOptions& options);

// A single-line field over rect that shows a dot for each character (passwords); copying and
// cutting out of it are off.
TextFieldResult masked_field(Ui& ui, Id id, const ImRect& rect, std::string& text, const TextFieldOptions& options);

// A vertical scroll area of the given width whose height is its contents' height up to max_height
// (then it scrolls); its offset is kept under id.
void bounded_scroll_area(Ui& ui, Id id, float width, float max_height, const std::function<void(Ui&)>& body);

// A horizontal bar of size: the track, then the filled share (clamped to 0..1, NaN as 0).
void progress_bar(Ui& ui, ImVec2 size, float fraction, Color track, Color fill, float radius);

// This frame's vertical wheel turn in points (positive upwards), 50 points a notch.
float wheel_points(Ctx& ctx);
// The pointer shows the move cursor (the drag of a picture) in this frame.
void set_move_cursor();

// The number of characters (code points) of UTF-8 text.
size_t char_count(std::string_view text);
// The longest beginning of text with at most limit characters.
std::string_view cut_chars(std::string_view text, size_t limit);

} // namespace vorna::gui
