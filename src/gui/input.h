#pragma once
// Input as the runners gather it (SDL events, or a test's script), split into frames so that a quick
// press and release never fall into one frame, and applied to Dear ImGui's level-based input.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "painter/capture.h"

struct ImGuiIO;

namespace vorna::gui {

// Modifier bits.
enum Mods : uint16_t { ModNone = 0, ModShift = 1, ModCtrl = 2, ModAlt = 4, ModSuper = 8 };

struct Event {
    enum class Type : uint8_t {
        PointerMoved,  // x, y in points
        PointerButton, // button 0 left, 1 right, 2 middle, 3 back, 4 forward; down
        PointerGone,   // the pointer left the window
        Wheel,         // x, y in notches
        Key,           // scancode (SDL), down, repeat, mods
        Text,          // text (UTF-8)
        Focus,         // down = gained
        CloseRequested,
    };
    Type type = Type::PointerMoved;
    float x = 0, y = 0;
    int button = 0;
    bool down = false;
    bool repeat = false;
    bool touch = false; // a pointer button pressed by a touch
    int scancode = 0;
    uint16_t mods = 0;
    std::string text;

    static Event moved(float x, float y) { return Event{Type::PointerMoved, x, y}; }
    static Event press(int button, bool down) {
        Event e{Type::PointerButton};
        e.button = button;
        e.down = down;
        return e;
    }
    static Event touch_press(bool down) {
        Event e = press(0, down);
        e.touch = true;
        return e;
    }
    static Event key(int scancode, bool down, uint16_t mods = 0, bool repeat = false) {
        Event e{Type::Key};
        e.scancode = scancode;
        e.down = down;
        e.mods = mods;
        e.repeat = repeat;
        return e;
    }
    static Event typed(std::string text) {
        Event e{Type::Text};
        e.text = std::move(text);
        return e;
    }
};

// How many of the queued events one frame takes: it ends before the second change of the same
// button or key, so each press and each release is seen by a frame of its own, and between a
// pointer move and a button change either way, so a press or release takes effect at its own place
// (meeting the item hovered there) and the moves after it come in later frames.
size_t frame_batch(std::span<const Event> queued);

// Applies one frame's events to the context's input state.
void apply_events(ImGuiIO& io, std::span<const Event> events);
// Sets Dear ImGui's key map to SDL scancodes (Tab stays ours).
void setup_key_map(ImGuiIO& io);

// True while the wheel turns or a pointer button is held (the toolkit's own pointer state).
bool pointer_busy();

// This frame's key presses, with counts (repeats included) and consumption.
class InputFrame {
public:
    void reset(std::span<const Event> events);
    bool key_pressed(int scancode, uint16_t mods = ModNone) const;
    int count_pressed(int scancode) const;
    // True when it was pressed with these modifiers; no later caller sees it.
    bool consume_key(int scancode, uint16_t mods = ModNone);
    // A shortcut's press: every required modifier held, none of the forbidden ones; taken from the
    // frame when it matches. Returns how many such presses (repeats included) the frame held.
    int consume_shortcut(int scancode, uint16_t required, uint16_t forbidden);
    // A press of a pointer button in this frame (3 back, 4 forward).
    bool pointer_pressed(int button) const;
    const std::vector<Event>& events() const { return events_; }
    bool close_requested() const;

private:
    std::vector<Event> events_;
    std::vector<bool> consumed_;
};

} // namespace vorna::gui
