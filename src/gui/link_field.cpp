#include "gui/link_field.h"

#include <imgui/imgui.h>
#include <imgui/imgui_internal.h>
#include <imgui/imgui_stdlib.h>

#include "gui/fonts.h"
#include "gui/layers.h"

namespace vorna::gui {

namespace {
constexpr int scancode_enter = 40, scancode_keypad_enter = 88, scancode_escape = 41;

struct LinkFieldMemory {
    bool editing = false;
    bool asked = false; // the toolkit was asked to take the field up since the focus came here
    ImGuiID imgui_id = 0;
};
} // namespace

LinkFieldResult link_field(Ui& ui, Id id, const ImRect& rect, std::string& text, const LinkFieldOptions& options) {
    Ctx& ctx = ui.ctx();
    LinkFieldResult out;
    LinkFieldMemory& mem = ctx.memory().get_or<LinkFieldMemory>(id, LinkFieldMemory{});
    // A Tab stop like the buttons: the field and they share one focus, so the keys go where it is.
    FocusState& focus = ctx.focus();
    focus.register_focusable(id);
    const ImRect outline = options.frame.GetArea() > 0 ? options.frame : rect;
    if (focus.gained(id))
        scroll_to_focus(ui, outline);
    const bool was_editing = mem.editing;
    const bool enter_now = ctx.input().count_pressed(scancode_enter) > 0 ||
                           ctx.input().count_pressed(scancode_keypad_enter) > 0;
    // The toolkit's field would put back the text it started with; Escape only ends the editing
    // here and is left for the dialog.
    const bool escape = mem.editing && ctx.input().key_pressed(scancode_escape);
    if (escape && ImGui::GetActiveID() == mem.imgui_id)
        ImGui::ClearActiveID();
    // The focus went elsewhere since the last frame (Tab, or another control took it): the editing
    // ends, or the field would go on taking the typing behind the focused control.
    if (mem.editing && !escape && !focus.has(id) && !options.request_focus &&
        ImGui::GetActiveID() == mem.imgui_id)
        ImGui::ClearActiveID();
    ImFont* font = ctx.fonts().font(options.font);
    ctx.fonts().note(options.font, text); // what is typed gets its glyphs too
    if (font)
        ImGui::PushFont(font);
    ImGui::PushStyleColor(ImGuiCol_FrameBg, IM_COL32(0, 0, 0, 0));
    ImGui::PushStyleColor(ImGuiCol_Text, to_imgui(options.text_color));
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 0.0f);
    ImGui::PushOverrideID(ui.id());
    ImGui::SetCursorScreenPos(rect.Min);
    // Asked once each time the focus comes here: a second request would take it back after the
    // focus moved on.
    if (!focus.has(id))
        mem.asked = false;
    if (options.request_focus || (focus.has(id) && !mem.editing && !mem.asked)) {
        ImGui::SetKeyboardFocusHere(0);
        mem.asked = focus.has(id);
    }
    const std::string label = "##links" + std::to_string(id);
    const bool changed = ImGui::InputTextMultiline(label.c_str(), &text,
                                                   ImVec2(std::max(rect.GetWidth(), 1.0f), std::max(rect.GetHeight(), 1.0f)),
                                                   ImGuiInputTextFlags_NoHorizontalScroll);
    mem.imgui_id = ImGui::GetItemID();
    const bool active = ImGui::IsItemActive();
    const bool hovered = ImGui::IsItemHovered();
    ImGui::PopID();
    ImGui::PopStyleVar(2);
    ImGui::PopStyleColor(2);
    if (font)
        ImGui::PopFont();
    if (hovered)
        ImGui::SetMouseCursor(ImGuiMouseCursor_TextInput);
    if (text.empty() && !options.placeholder.empty()) {
        const Galley g = layout_elided(ctx, options.placeholder, options.font, options.placeholder_color, rect.GetWidth());
        ui.painter().text(rect.Min, g);
    }
    mem.editing = active;
    if (active) {
        note_text_editing(ctx);
        // A click puts the focus here without a ring, as on any control; Tab or the program show it.
        if (!focus.has(id)) {
            if (ImGui::GetIO().MouseClicked[0])
                focus.point_at(id);
            else
                focus.request(id);
        }
    } else if (was_editing) {
        focus.surrender(id);
    }
    out.response.id = id;
    out.response.rect = outline;
    out.response.hovered = hovered;
    out.response.changed = changed;
    out.changed = changed;
    out.has_focus = active;
    out.response.has_focus = active;
    out.response.gained_focus = active && !was_editing;
    out.enter_pressed = active && enter_now;
    report_text_field(ui, out.response, options.placeholder, &text, active);
    return out;
}

void end_link_editing(Ui& ui, Id id) {
    LinkFieldMemory& mem = ui.ctx().memory().get_or<LinkFieldMemory>(id, LinkFieldMemory{});
    if (mem.editing && ImGui::GetActiveID() == mem.imgui_id)
        ImGui::ClearActiveID();
    mem.editing = false;
}

} // namespace vorna::gui
