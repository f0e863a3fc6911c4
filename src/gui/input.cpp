/*
 * Turns a queue of events into per-frame input. frame_batch says how many events from the front of
 * the queue one frame may take, apply_events writes such a batch into Dear ImGui's state, and
 * InputFrame keeps a copy that callers can query. ImGui's state holds just the last level of each
 * button and key, so a press and its release must arrive in separate batches to be noticed.
 */
#include "gui/input.h"

#include <set>

#include <SDL2/SDL_scancode.h>
#include <imgui/imgui.h>

namespace vorna::gui {

// A queue that isn't empty gives at least 1, since nothing can clash with the first event, so a
// caller that loops always gets on. Move, move, press, release, move is split into batches of 2,
// 1, 1 and 1.
size_t frame_batch(std::span<const Event> queued) {
    std::set<int> buttons, keys;
    bool moved = false, button_changed = false;
    for (size_t i = 0; i < queued.size(); ++i) {
        const Event& e = queued[i];
        if (e.type == Event::Type::PointerMoved) {
            // The moves after a press or release go to the frames after it: the frame reads the
            // pointer's last place, and a press seen there misses what it was made on.
            if (button_changed)
                return i;
            moved = true;
        } else if (e.type == Event::Type::PointerButton) {
            // A press that came with a move waits for a frame at the new place: a control that
            // lets later items overlap it takes the pointer only when it was hovered in the frame
            // before (a jump from another control would lose the press). A release waits too, so
            // the drag it ends sees those moves while the button is still held.
            if (moved)
                return i;
            // Different buttons can change in one frame: left down, right down, left up gives 2,
            // as just the third repeats a button.
            if (!buttons.insert(e.button).second)
                return i;
            button_changed = true;
        } else if (e.type == Event::Type::Key && !e.repeat) {
            // Repeats don't reach this check because the key stays held: press, repeat, repeat,
            // release gives 3, then 1.
            if (!keys.insert(e.scancode).second)
                return i;
        }
    }
    return queued.size();
}

void setup_key_map(ImGuiIO& io) {
    // ImGui reads a negative index as a key that isn't down, so its own Tab handling never fires.
    io.KeyMap[ImGuiKey_Tab] = -1;
    io.KeyMap[ImGuiKey_LeftArrow] = SDL_SCANCODE_LEFT;
    io.KeyMap[ImGuiKey_RightArrow] = SDL_SCANCODE_RIGHT;
    io.KeyMap[ImGuiKey_UpArrow] = SDL_SCANCODE_UP;
    io.KeyMap[ImGuiKey_DownArrow] = SDL_SCANCODE_DOWN;
    io.KeyMap[ImGuiKey_PageUp] = SDL_SCANCODE_PAGEUP;
    io.KeyMap[ImGuiKey_PageDown] = SDL_SCANCODE_PAGEDOWN;
    io.KeyMap[ImGuiKey_Home] = SDL_SCANCODE_HOME;
    io.KeyMap[ImGuiKey_End] = SDL_SCANCODE_END;
    io.KeyMap[ImGuiKey_Insert] = SDL_SCANCODE_INSERT;
    io.KeyMap[ImGuiKey_Delete] = SDL_SCANCODE_DELETE;
    io.KeyMap[ImGuiKey_Backspace] = SDL_SCANCODE_BACKSPACE;
    io.KeyMap[ImGuiKey_Space] = SDL_SCANCODE_SPACE;
    io.KeyMap[ImGuiKey_Enter] = SDL_SCANCODE_RETURN;
    io.KeyMap[ImGuiKey_Escape] = SDL_SCANCODE_ESCAPE;
    io.KeyMap[ImGuiKey_KeyPadEnter] = SDL_SCANCODE_KP_ENTER;
    io.KeyMap[ImGuiKey_A] = SDL_SCANCODE_A;
    io.KeyMap[ImGuiKey_C] = SDL_SCANCODE_C;
    io.KeyMap[ImGuiKey_V] = SDL_SCANCODE_V;
    io.KeyMap[ImGuiKey_X] = SDL_SCANCODE_X;
    io.KeyMap[ImGuiKey_Y] = SDL_SCANCODE_Y;
    io.KeyMap[ImGuiKey_Z] = SDL_SCANCODE_Z;
}

void apply_events(ImGuiIO& io, std::span<const Event> events) {
    for (const Event& e : events) {
        switch (e.type) {
        case Event::Type::PointerMoved:
            io.MousePos = ImVec2(e.x, e.y);
            break;
        case Event::Type::PointerGone:
            // ImGui's value for no pointer, so that no item stays hovered.
            io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
            break;
        case Event::Type::PointerButton:
            if (e.button >= 0 && e.button < 5)
                io.MouseDown[e.button] = e.down;
            break;
        case Event::Type::Wheel:
            // Wheel events add up where the other states are overwritten: two notches of 1 in one
            // batch scroll by 2.
            io.MouseWheelH += e.x;
            io.MouseWheel += e.y;
            break;
        case Event::Type::Key:
            // A scancode outside the array is dropped, but the modifiers below are still taken
            // from its event.
            if (e.scancode >= 0 && e.scancode < IM_ARRAYSIZE(io.KeysDown))
                io.KeysDown[e.scancode] = e.down;
            io.KeyShift = (e.mods & ModShift) != 0;
            io.KeyCtrl = (e.mods & ModCtrl) != 0;
            io.KeyAlt = (e.mods & ModAlt) != 0;
            io.KeySuper = (e.mods & ModSuper) != 0;
            break;
        case Event::Type::Text:
            io.AddInputCharactersUTF8(e.text.c_str());
            break;
        case Event::Type::Focus:
            io.AddFocusEvent(e.down);
            break;
        // ImGui has no state for this; close_requested finds it in the InputFrame.
        case Event::Type::CloseRequested:
            break;
        }
    }
}

// Copies the events, so the span needn't outlive the call. consumed_ runs parallel to events_,
// index for index, and starts all false, so nothing consumed carries over between frames.
void InputFrame::reset(std::span<const Event> events) {
    events_.assign(events.begin(), events.end());
    consumed_.assign(events_.size(), false);
}

// The modifiers must match exactly: with ModCtrl (2) asked for, a press with Ctrl and Shift (3)
// doesn't count.
bool InputFrame::key_pressed(int scancode, uint16_t mods) const {
    for (size_t i = 0; i < events_.size(); ++i) {
        const Event& e = events_[i];
        if (!consumed_[i] && e.type == Event::Type::Key && e.down && e.scancode == scancode && e.mods == mods)
            return true;
    }
    return false;
}

// Modifiers are ignored, and a press followed by two repeats in the frame counts as 3.
int InputFrame::count_pressed(int scancode) const {
    int n = 0;
    for (size_t i = 0; i < events_.size(); ++i) {
        const Event& e = events_[i];
        if (!consumed_[i] && e.type == Event::Type::Key && e.down && e.scancode == scancode)
            ++n;
    }
    return n;
}

bool InputFrame::consume_key(int scancode, uint16_t mods) {
    bool found = false;
    for (size_t i = 0; i < events_.size(); ++i) {
        const Event& e = events_[i];
        if (!consumed_[i] && e.type == Event::Type::Key && e.down && e.scancode == scancode &&
            e.mods == mods) {
            // The loop goes on after a match, so that repeats of the key in this frame can't set
            // off a later caller.
            consumed_[i] = true;
            found = true;
        }
    }
    return found;
}

// Modifiers in neither mask are ignored. With ModCtrl required and ModAlt forbidden, Ctrl+Shift
// (3) matches, while Ctrl+Alt (6) doesn't, because 6 & 4 isn't 0.
int InputFrame::consume_shortcut(int scancode, uint16_t required, uint16_t forbidden) {
    int found = 0;
    for (size_t i = 0; i < events_.size(); ++i) {
        const Event& e = events_[i];
        if (!consumed_[i] && e.type == Event::Type::Key && e.down && e.scancode == scancode &&
            (e.mods & required) == required && (e.mods & forbidden) == 0) {
            consumed_[i] = true;
            ++found;
        }
    }
    return found;
}

// Reads the current ImGui context, so one must be set.
bool pointer_busy() {
    const ImGuiIO& io = ImGui::GetIO();
    if (io.MouseWheel != 0 || io.MouseWheelH != 0)
        return true;
    for (bool down : io.MouseDown)
        if (down)
            return true;
    return false;
}

// Button presses have no consumption: every caller in the frame gets the same answer.
bool InputFrame::pointer_pressed(int button) const {
    for (const Event& e : events_)
        if (e.type == Event::Type::PointerButton && e.down && e.button == button)
            return true;
    return false;
}

bool InputFrame::close_requested() const {
    for (const Event& e : events_)
        if (e.type == Event::Type::CloseRequested)
            return true;
    return false;
}

} // namespace vorna::gui
