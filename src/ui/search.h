#pragma once
// The search box's dropdown: recent searches, suggestions and instant results for the text in
// the field, opened below the box while the field has focus (search.cpp); the list inside its
// panel (search_dropdown.cpp); the rows themselves (search_rows.h).
#include <optional>
#include <string>
#include <vector>

#include "gui/layers.h"
#include "gui/ui.h"
#include "ui/search_rows.h"

namespace vorna {
class App;
}

namespace vorna::ui {

gui::Id search_field_id();
// The dropdown panel's fixed id; every id of the list is derived from it.
gui::Id search_popup_id();

// What the box hands the list each frame, and what the list reports back.
struct DropdownState {
    ImRect field_rect;
    std::string query;
    gui::Id popup_id = 0;
    std::vector<SearchRow> rows;
    std::vector<bool> in_library;
    std::optional<size_t> selected;
    // Where the pointer rests since the list opened or the arrows moved: while it stays there, the
    // row under it is not lit. Cleared once it moves.
    std::optional<ImVec2> pointer_rest;
    bool searching = false;
    // Outputs (chosen may come preset by Enter in the field).
    bool clear_history = false;
    std::optional<size_t> forget;
    std::optional<size_t> toggle_library;
    std::optional<size_t> chosen;
};

// Row heights of the list, the heading strip and the panel's inner margin.
inline constexpr float dropdown_recent_height = 44, dropdown_suggestion_height = 36, dropdown_hit_height = 52;
inline constexpr float dropdown_heading_height = 34, dropdown_margin = 8;

// The list's height for the rows (heading, dividers and the searching line included).
float dropdown_list_height(const DropdownState& state, float control_height);

// Draws the rows into the panel's region and sets the outputs.
void search_dropdown_ui(gui::Ui& ui, DropdownState& state);

// The part of a suggestion drawn emphasised: the first bytes matching the query once folded, else 0.
size_t emphasised_prefix(std::string_view text, std::string_view query);
// The second line of a hit ("Album • Artist") and its picture link.
std::string hit_kind_line(const SearchHit& hit);
std::optional<std::string> hit_picture(const SearchHit& hit);

// Runs the dropdown for this frame; true when it opened one of its rows.
bool search_box(App& app, gui::Ui& ui, const ImRect& box, const gui::TextFieldResult& field);

} // namespace vorna::ui
