#pragma once
// The result of a custom widget's interaction, on Dear ImGui's item behaviour: a later item wins
// where items overlap, and a click is reported with the release on the same item.
#include <cstdint>
#include <optional>
#include <string_view>

#include <imgui/imgui.h>
#include <imgui/imgui_internal.h>

#include "gui/ctx.h"

namespace vorna::gui {

enum Sense : uint8_t { SenseHover = 0, SenseClick = 1, SenseDrag = 2, SenseFocus = 4 };

struct Response {
    Id id = 0;
    ImRect rect;
    bool enabled = true;
    bool hovered = false;
    bool pressed = false; // held down
    bool clicked = false;
    bool secondary_clicked = false;
    bool double_clicked = false;
    bool long_touched = false;
    bool key_activated = false; // clicked by Space or Enter while focused
    bool enter_pressed = false; // ... by Enter
    bool drag_started = false;
    bool dragged = false;
    bool drag_stopped = false;
    bool changed = false;
    bool has_focus = false;
    bool gained_focus = false;
    bool lost_focus = false;
    ImVec2 drag_delta{0, 0};
    std::optional<ImVec2> pointer;

    void mark_changed() { changed = true; }
};

Id make_id(Id seed, std::string_view salt);
Id make_id(Id seed, uint64_t salt);

// Senses on a given rectangle without moving the layout cursor. A focusable control registers in
// the Tab order even when it lies outside the clip rectangle; one in a row laid out from its right
// end (rtl_row) is walked by its centre x.
Response interact(Ctx& ctx, const ImRect& rect, Id id, uint8_t sense, bool enabled = true, Id rtl_row = 0,
                  float x = 0);
// Reserves exactly size at the layout cursor and senses on it.
Response allocate(Ctx& ctx, ImVec2 size, Id id, uint8_t sense);

} // namespace vorna::gui
