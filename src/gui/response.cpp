/*
 * Turns a rectangle and an id into one frame's Response: keys for the focused control first, then
 * Dear ImGui's hover and button logic, with double clicks, long touches and drags worked out on
 * top. allocate takes its rectangle from the layout cursor and hands it to interact. What must
 * outlast a frame sits in ctx: focus, touch, and a DragMemory under an id derived from the
 * control's.
 */
#include "gui/response.h"

namespace vorna::gui {

namespace {
// Last frame's state of one control: comparing it with this frame's gives the start and stop of a
// drag.
struct DragMemory {
    bool dragging = false;
    bool double_pending = false;
};
} // namespace

Id make_id(Id seed, std::string_view salt) {
    return ImHashStr(salt.data(), salt.size(), seed);
}

Id make_id(Id seed, uint64_t salt) {
    return ImHashData(&salt, sizeof(salt), seed);
}

Response interact(Ctx& ctx, const ImRect& rect, Id id, uint8_t sense, bool enabled, Id rtl_row, float x) {
    ImGuiContext& g = *GImGui;
    Response r;
    r.id = id;
    r.rect = rect;
    r.enabled = enabled && (g.CurrentItemFlags & ImGuiItemFlags_Disabled) == 0;
    const ImGuiIO& io = g.IO;
    if (ImGui::IsMousePosValid(&io.MousePos))
        r.pointer = io.MousePos;
    FocusState& focus = ctx.focus();
    // Registered before the clipping test below, so a control scrolled out of view still takes
    // part in focus, and a key can still activate it.
    if ((sense & SenseFocus) && r.enabled)
        focus.register_focusable(id, rtl_row, x);
    if ((sense & SenseClick) && r.enabled && focus.has(id)) {
        // Space or Enter activates the focused control; the key is taken from the frame.
        constexpr int space = 44, enter = 40, keypad_enter = 88; // SDL scancodes
        InputFrame& in = ctx.input();
        if (in.consume_key(enter) || in.consume_key(keypad_enter)) {
            r.clicked = r.key_activated = r.enter_pressed = true;
        } else if (in.consume_key(space)) {
            r.clicked = r.key_activated = true;
        }
    }
    // A clipped or disabled control gets no pointer handling, but a key click set above survives
    // this return.
    if (!ImGui::ItemAdd(rect, id) || !r.enabled) {
        r.has_focus = focus.has(id);
        r.gained_focus = focus.gained(id);
        r.lost_focus = focus.lost(id);
        return r;
    }
    if ((sense & (SenseClick | SenseDrag)) == 0) {
        r.hovered = ImGui::ItemHoverable(rect, id);
        ImGui::SetItemAllowOverlap(); // items drawn later over this one take the pointer
    } else {
        // The toolkit clears an active id that is not kept alive during a frame, which would end a
        // held press or a drag.
        ImGui::KeepAliveID(id);
        bool hovered = false, held = false;
        bool pressed =
            ImGui::ButtonBehavior(rect, id, &hovered, &held,
                                  ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight |
                                      ImGuiButtonFlags_AllowItemOverlap);
        ImGui::SetItemAllowOverlap(); // after the behaviour, which makes this the hovered item
        r.hovered = hovered;
        r.pressed = held;
        const Id drag_key = make_id(id, "drag");
        DragMemory& mem = ctx.memory().get_or_transient<DragMemory>(drag_key, DragMemory{}, ctx.time());
        // The double click is seen on the second press, but the click comes on release, often
        // frames later. The flag carries it over: set at the press in frame 10, read and cleared
        // at the release in frame 13.
        if (hovered && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left))
            mem.double_pending = true;
        if (pressed && (sense & SenseClick)) {
            // pressed is true for either button, so the release tells which one it was.
            if (ImGui::IsMouseReleased(ImGuiMouseButton_Right))
                r.secondary_clicked = true;
            else if (!r.key_activated)
                r.clicked = true;
            if (r.clicked) {
                r.double_clicked = mem.double_pending;
                mem.double_pending = false;
            }
        }
        TouchHold& touch = ctx.touch();
        // Fires once per touch, on the first frame at least half a second in: a touch since 10.0
        // fires from 10.5, unless it has become a drag.
        if (touch.down && !touch.fired && held && ctx.time() - touch.since >= 0.5 &&
            !ImGui::IsMouseDragging(ImGuiMouseButton_Left)) {
            r.long_touched = true;
            touch.fired = true;
        }
        bool dragging = (sense & SenseDrag) && ImGui::GetActiveID() == id &&
                        ImGui::IsMouseDragging(ImGuiMouseButton_Left);
        if (dragging) {
            r.dragged = true;
            r.drag_started = !mem.dragging;
            // Only this frame's movement; what the pointer covered before passing the drag
            // threshold is not included.
            r.drag_delta = io.MouseDelta;
        }
        if (mem.dragging && !dragging)
            r.drag_stopped = true;
        mem.dragging = dragging;
        ctx.memory().set_rest(drag_key, !mem.dragging && !mem.double_pending);
        // Must follow the click test above, because releasing a drag over its own control also
        // counts as pressed.
        if (r.drag_stopped || (touch.release_after_long && !r.key_activated))
            r.clicked = false; // the end of a drag or of a long touch is no click
        if ((sense & SenseFocus) && (r.clicked || r.drag_started) && !r.key_activated)
            focus.point_at(id);
    }
    r.has_focus = focus.has(id);
    r.gained_focus = focus.gained(id);
    r.lost_focus = focus.lost(id);
    return r;
}

Response allocate(Ctx& ctx, ImVec2 size, Id id, uint8_t sense) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    ImRect rect(window->DC.CursorPos,
                ImVec2(window->DC.CursorPos.x + size.x, window->DC.CursorPos.y + size.y));
    // Moves the layout cursor past the item, so the rectangle has to be taken first.
    ImGui::ItemSize(size);
    return interact(ctx, rect, id, sense);
}

} // namespace vorna::gui
