/*
 * Sets Dear ImGui's I-beam cursor, which lasts until the next NewFrame.
 */
#include "gui/cursor.h"

#include <imgui/imgui.h>

namespace vorna::gui {

void set_text_cursor() {
    ImGui::SetMouseCursor(ImGuiMouseCursor_TextInput);
}

} // namespace vorna::gui
