#pragma once
// A frameless multi-line text field over a rectangle, for pasted links and lists of links: it
// scrolls inside itself, paints its own placeholder (the toolkit's multi-line edit has none), can
// be asked for the keyboard focus, and reports Enter pressed while it is being edited (the line
// break the key typed is in the text; the caller trims it).
#include <string>

#include "gui/ui.h"

namespace vorna::gui {

struct LinkFieldOptions {
    std::string placeholder;
    FontId font;
    Color text_color;
    Color placeholder_color;
    bool request_focus = false; // applies from the next frame
    // The frame drawn around the field, which stands for it in the records and is kept in view
    // (the field's own rectangle when empty).
    ImRect frame;
};

struct LinkFieldResult {
    Response response;
    bool changed = false;
    bool has_focus = false;
    bool enter_pressed = false; // any modifiers
};

LinkFieldResult link_field(Ui& ui, Id id, const ImRect& rect, std::string& text, const LinkFieldOptions& options);
// Ends the editing, so that a change of the text by code shows at once.
void end_link_editing(Ui& ui, Id id);

} // namespace vorna::gui
