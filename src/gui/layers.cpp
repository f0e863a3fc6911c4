/*
 * Wraps Dear ImGui for the window shell: it opens undecorated windows over given rectangles,
 * restacks those above the panels, and runs the single-line text field. What must outlast a frame
 * sits in the context's memory: editing flags under each field's own id, and, under two fixed
 * keys, the list of layered windows and the frame in which an edit was last active. text_field
 * writes that last record and text_field_active reads it, so nobody has to announce that a field
 * has gone. text_field also keeps the application's focus and ImGui's active item in step, reading
 * keys before it submits the ImGui input and settling the focus after.
 */
#include "gui/layers.h"

#include <utility>

#include "gui/text_mask.h"

#include <algorithm>
#include <cmath>

#include <imgui/imgui.h>
#include <imgui/imgui_internal.h>
#include <imgui/imgui_stdlib.h>

#include "base/unicode.h"
#include "gui/fonts.h"

namespace vorna::gui {

namespace {
// Set by mask_next_text_field for the one field that follows (UI thread only).
bool mask_next_field = false;
} // namespace

// The flag waits for the next text_field call, whatever its id, and that call clears it. Call this
// directly before the field it is meant for.
void mask_next_text_field() {
    mask_next_field = true;
}

namespace {
// The windows of the layers above the panels, in the order they began this frame.
struct LayerOrder {
    uint64_t frame = 0;
    std::vector<std::pair<Layer, ImGuiWindow*>> windows;
};
constexpr Id layer_order_key = 0x6c617965; // "laye"

constexpr int scancode_escape = 41; // SDL
constexpr int scancode_enter = 40, scancode_keypad_enter = 88;
} // namespace

// Two areas of the same name in one frame would share one ImGui window, since the name is the
// window's identity. body runs between Begin and End, so it must leave ImGui's stacks as it found
// them.
void area(Ctx& ctx, std::string_view name, const ImRect& rect, Layer layer, bool interactable,
          const std::function<void(Ui&)>& body) {
    ImGui::SetNextWindowPos(rect.Min);
    // ImGui takes a size of 0 as a request to fit the content, so an empty rect is held at one
    // point.
    ImGui::SetNextWindowSize(ImVec2(std::max(rect.GetWidth(), 1.0f), std::max(rect.GetHeight(), 1.0f)));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    // NoBringToFrontOnFocus matters for the panels: keep_window_in_layer skips them, and a click
    // would otherwise raise them over the other layers.
    ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground |
                             ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoNav |
                             ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoBringToFrontOnFocus |
                             ImGuiWindowFlags_NoScrollWithMouse;
    if (!interactable)
        flags |= ImGuiWindowFlags_NoInputs;
    const std::string label = "##" + std::string(name);
    ImGui::Begin(label.c_str(), nullptr, flags);
    // Begin has read the three values by now; popping them here lets windows opened inside body
    // have the usual style.
    ImGui::PopStyleVar(3);
    if (layer != Layer::Panels)
        keep_window_in_layer(ctx, ImGui::GetCurrentWindow(), layer);
    Ui ui = Ui::root(ctx, name);
    body(ui);
    ImGui::End();
}

// Each call adds its window, sorts the list by layer and brings every entry to the front from
// lowest to highest, so the last one ends on top. If an Overlay window began before a Foreground
// one, the sort swaps them and Overlay is raised last. The sort is stable, so windows of one layer
// stay in the order they began.
void keep_window_in_layer(Ctx& ctx, ImGuiWindow* window, Layer layer) {
    if (!window || layer == Layer::Panels)
        return;
    // Keep the layers in their order whatever was clicked last.
    LayerOrder& order = ctx.memory().get_or<LayerOrder>(layer_order_key, LayerOrder{});
    // The first call of a frame drops the previous frame's list, so a window that was not
    // submitted again is not raised.
    if (order.frame != ctx.frame()) {
        order.frame = ctx.frame();
        order.windows.clear();
    }
    order.windows.emplace_back(layer, window);
    std::stable_sort(order.windows.begin(), order.windows.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [l, w] : order.windows)
        ImGui::BringWindowToDisplayFront(w);
}

std::optional<ImVec2> pointer_position() {
    const ImVec2 m = ImGui::GetIO().MousePos;
    if (!ImGui::IsMousePosValid(&m))
        return std::nullopt;
    return m;
}

// This is a one-time copy of the whole style; later changes in the other context need another
// call. Nothing happens without two different contexts.
void take_style(Ctx& from) {
    ImGuiContext* current = ImGui::GetCurrentContext();
    if (!from.imgui() || from.imgui() == current || !current)
        return;
    current->Style = from.imgui()->Style;
}

void spinner(Ui& ui, ImVec2 centre, float radius, float width, Color color) {
    Painter p = ui.painter();
    // The angle is reduced to one turn in double before it becomes a float, which would lose the
    // small steps once the time is large. A turn takes about 1.05 s.
    const float a = static_cast<float>(std::fmod(6.0 * ui.ctx().time(), 2 * M_PI));
    ImVec2 prev;
    for (int k = 0; k < 20; ++k) {
        // Points stand 0.2 radians apart, so 20 of them make 19 lines over 3.8 radians, and the
        // rest of the circle stays open.
        const float t = a + 0.2f * static_cast<float>(k);
        const ImVec2 pt(centre.x + radius * std::cos(t), centre.y + radius * std::sin(t));
        if (k > 0)
            p.line(prev, pt, Stroke{width, color});
        prev = pt;
    }
    ui.ctx().request_repaint_after(0.033);
}

namespace {
struct FieldMemory {
    // Whether ImGui had the field active at the end of its last call; compared with the new state,
    // it gives the frames in which editing starts and ends.
    bool editing = false;
    bool asked = false; // the toolkit was asked to take the field up for the focus it holds
};
struct EditingFrame {
    uint64_t frame = 0;
    bool any = false;
};
constexpr Id editing_key = 0x65646974; // "edit"

// Reaches limit_chars through ImGui's user pointer. It lives on text_field's stack and points into
// the options, which is enough because the callback runs only inside the input call.
struct FieldRules {
    size_t limit;
    const std::function<bool(char32_t)>* accept;
};

int limit_chars(ImGuiInputTextCallbackData* data) {
    const FieldRules& rules = *static_cast<const FieldRules*>(data->UserData);
    const size_t limit = rules.limit;
    // A return of 1 makes ImGui drop the character. text_field asks for this event only when
    // accept_char is set, so the function called here is never empty.
    if (data->EventFlag == ImGuiInputTextFlags_CallbackCharFilter)
        return (*rules.accept)(static_cast<char32_t>(data->EventChar)) ? 0 : 1;
    // The limit counts characters while ImGui's buffer counts bytes. With a limit of 3 and "abéd",
    // the fourth character starts at byte 4, so cut is 4 and one byte goes. The excess is cut from
    // the end even when the typing was in the middle.
    if (data->EventFlag == ImGuiInputTextFlags_CallbackEdit) {
        std::string_view text(data->Buf, static_cast<size_t>(data->BufTextLen));
        size_t count = 0, pos = 0, cut = text.size();
        while (pos < text.size()) {
            const size_t start = pos;
            next_char(text, pos);
            if (++count > limit) {
                cut = start;
                break;
            }
        }
        if (cut < text.size())
            data->DeleteChars(static_cast<int>(cut), data->BufTextLen - static_cast<int>(cut));
    }
    return 0;
}
} // namespace

TextFieldResult text_field(Ui& ui, Id id, const ImRect& rect, std::string& text, const TextFieldOptions& options) {
    Ctx& ctx = ui.ctx();
    TextFieldResult out;
    FieldMemory& mem = ctx.memory().get_or<FieldMemory>(id, FieldMemory{});
    FocusState& focus = ctx.focus();
    focus.register_focusable(id);
    if (focus.gained(id))
        scroll_to_focus(ui, rect);
    const bool was_editing = mem.editing;
    // mem.editing is tested first so that an Escape pressed while the field is idle is left for
    // others. Ending the editing before the input is submitted keeps ImGui from restoring the text
    // it started with.
    if (mem.editing && ctx.input().consume_key(scancode_escape)) {
        ImGui::ClearActiveID(); // keeps the typed text
        out.escape_pressed = true;
    }
    // Only looked at here: whether Enter belongs to this field is known once the input has run and
    // ended its editing.
    const bool enter_now = ctx.input().key_pressed(scancode_enter) || ctx.input().key_pressed(scancode_keypad_enter);
    // Asked once each time the focus comes here: the toolkit takes the field up in the next frame,
    // and a second request would take it back after the focus moved on.
    if (!focus.has(id))
        mem.asked = false;
    if (options.request_focus || (focus.has(id) && !mem.editing && !mem.asked)) {
        ImGui::SetKeyboardFocusHere(0);
        mem.asked = focus.has(id);
    }

    ImFont* font = ctx.fonts().font(options.font);
    ctx.fonts().note(options.font, text); // what is typed gets its glyphs too
    if (font)
        ImGui::PushFont(font);
    ImGui::PushStyleColor(ImGuiCol_FrameBg, IM_COL32(0, 0, 0, 0));
    ImGui::PushStyleColor(ImGuiCol_TextDisabled, to_imgui(options.hint_color));
    // Centres the line vertically, so the font must be pushed first: a height of 30 with a font
    // size of 16 gives a padding of 7.
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(0, std::max(0.0f, (rect.GetHeight() - ImGui::GetFontSize()) / 2)));
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 0.0f);
    ImGui::PushOverrideID(ui.id());
    ImGui::SetCursorScreenPos(rect.Min);
    ImGui::SetNextItemWidth(std::max(rect.GetWidth(), 1.0f));
    const std::string label = "##field" + std::to_string(id);
    // GetID gives the input's own id only inside the PushOverrideID scope. The comparison keeps
    // this from ending the editing of some other item.
    if (mem.editing && !out.escape_pressed && !focus.has(id) && ImGui::GetActiveID() == ImGui::GetID(label.c_str())) {
        // The focus went elsewhere since the last frame (Tab, or another control took it): the
        // editing ends here, or this field would take the focus straight back.
        ImGui::ClearActiveID();
    }
    FieldRules rules{options.char_limit, &options.accept_char};
    // The exchange stands on the left so that it runs even when options.masked is set; otherwise
    // the flag would remain and mask the next field.
    const bool masked = std::exchange(mask_next_field, false) || options.masked;
    const bool changed = ImGui::InputTextWithHint(label.c_str(), options.hint.c_str(), &text,
                                                  ImGuiInputTextFlags_CallbackEdit |
                                                      (options.accept_char ? ImGuiInputTextFlags_CallbackCharFilter : 0) |
                                                      (masked ? ImGuiInputTextFlags_Password : 0),
                                                  limit_chars, &rules);
    // These queries speak of the last submitted item, so they must come before anything else is
    // submitted.
    const bool active = ImGui::IsItemActive();
    const bool deactivated = ImGui::IsItemDeactivated();
    const bool hovered = ImGui::IsItemHovered();
    ImGui::PopID();
    ImGui::PopStyleVar(2);
    ImGui::PopStyleColor(2);
    if (font)
        ImGui::PopFont();
    if (hovered)
        ImGui::SetMouseCursor(ImGuiMouseCursor_TextInput);

    mem.editing = active;
    if (active)
        ctx.memory().insert(editing_key, EditingFrame{ctx.frame(), true});
    // The focus is given up only in the frame the editing ends. A field that Tab has just reached
    // is not active yet, and surrendering there would lose the focus before ImGui takes the field
    // up.
    if (active)
        focus.request(id);
    else if (was_editing)
        focus.surrender(id);
    out.response.id = id;
    out.response.rect = rect;
    out.response.hovered = hovered;
    out.response.changed = changed;
    out.response.has_focus = active;
    out.response.gained_focus = active && !was_editing;
    out.changed = changed;
    // Already true in the frame that requests the focus, while response.has_focus waits until the
    // field is active.
    out.has_focus = active || options.request_focus;
    out.lost_focus = was_editing && (deactivated || !active);
    out.response.lost_focus = out.lost_focus;
    // Enter counts only if the editing ended in the same frame. Both keys are then consumed, so
    // that the same press is not taken again by a later check.
    out.enter_pressed = out.lost_focus && enter_now && !out.escape_pressed;
    if (out.enter_pressed) {
        ctx.input().consume_key(scancode_enter);
        ctx.input().consume_key(scancode_keypad_enter);
    }
    report_text_field(ui, out.response, options.label.empty() ? options.hint : options.label,
                      masked ? nullptr : &text, active);
    return out;
}

void report_text_field(Ui& ui, const Response& r, std::string_view label, const std::string* text, bool editing) {
    WidgetInfo info;
    info.role = Role::TextField;
    info.enabled = ui.enabled();
    info.label = std::string(label);
    if (text)
        info.text = *text;
    info.focused = editing;
    ui.widget_info(r, std::move(info));
}

void note_text_editing(Ctx& ctx) { ctx.memory().insert(editing_key, EditingFrame{ctx.frame(), true}); }

// A check may run before this frame's fields do, so a record from frame 41 still counts in frame
// 42 and lapses in 43. Adding to the stored frame avoids an unsigned wrap at frame 0.
bool text_field_active(Ctx& ctx) {
    const EditingFrame* e = ctx.memory().get<EditingFrame>(editing_key);
    return e && e->any && e->frame + 1 >= ctx.frame();
}

// ClearActiveID acts on whatever item is active, hence the check that this field was being edited.
// Removing the shared record makes text_field_active false at once instead of a frame later.
void end_text_editing(Ui& ui, Id id) {
    FieldMemory& mem = ui.ctx().memory().get_or<FieldMemory>(id, FieldMemory{});
    if (mem.editing)
        ImGui::ClearActiveID();
    mem.editing = false;
    ui.ctx().focus().surrender(id);
    ui.ctx().memory().remove(editing_key);
}

bool overlaps_displays(std::pair<float, float> pos, float w, float h, const std::vector<DisplayBounds>& displays,
                       float min_w, float min_h) {
    if (!std::isfinite(pos.first) || !std::isfinite(pos.second))
        return false;
    for (const DisplayBounds& d : displays) {
        // The overlap on one axis, negative when the two are apart. A window at x 1900, 300 wide,
        // on a display from 0 to 1920 gives 1920 - 1900 = 20. Displays are tested singly, so parts
        // on two of them are not added up.
        const float ow = std::min(pos.first + w, d.x + d.width) - std::max(pos.first, d.x);
        const float oh = std::min(pos.second + h, d.y + d.height) - std::max(pos.second, d.y);
        if (ow >= min_w && oh >= min_h)
            return true;
    }
    return false;
}

} // namespace vorna::gui
