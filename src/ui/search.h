#pragma once
// The search box's dropdown: recent searches, suggestions and instant results for the text in
// the field, opened below the box while the field has focus.
#include "gui/layers.h"
#include "gui/ui.h"

namespace vorna {
class App;
}

namespace vorna::ui {

gui::Id search_field_id();

// Runs the dropdown for this frame; true when it opened one of its rows.
bool search_box(App& app, gui::Ui& ui, const ImRect& box, const gui::TextFieldResult& field);

} // namespace vorna::ui
