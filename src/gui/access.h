#pragma once
// What the controls of one frame tell about themselves: the accessibility record (role, label,
// state, value, rectangle and the event of the frame), and, when a test switches it on, the log of
// every shape the painter helpers drew. No desktop accessibility bridge reads these yet; tests find
// controls by their labels.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <imgui/imgui.h>
#include <imgui/imgui_internal.h>

#include "base/color.h"
#include "gui/memory.h"
#include "painter/types.h"

namespace vorna::gui {

using vorna::Color;

enum class Role : uint8_t { Button, Checkbox, Slider, Link, RadioButton, TextField };
enum class AccessEvent : uint8_t { None, Clicked, DoubleClicked, FocusGained, ValueChanged };

struct WidgetInfo {
    Id id = 0;
    Role role = Role::Button;
    bool enabled = true;
    std::optional<bool> selected;
    std::string label;
    std::optional<double> value;
    std::optional<std::string> text; // a text field's contents; never a masked field's
    bool focused = false;            // a text field being edited
    // Another window (an overlay, a dialog's backdrop) takes the pointer at the control's centre.
    bool covered = false;
    ImGuiID window = 0; // the root window the control was made in
    ImRect rect;
    AccessEvent event = AccessEvent::None;
};

enum class ShapeKind : uint8_t { RectFilled, RectStroke, CircleFilled, CircleStroke, Line, Mesh, Image, Text, Shadow };
enum class StrokeKind : uint8_t { Inside, Middle, Outside };

// One drawn shape, in points, with the colour after the region's opacity.
struct Shape {
    ShapeKind kind = ShapeKind::RectFilled;
    ImRect rect;    // circles: the bounding square; lines: from Min to Max; texts: the covered box
    float radius = 0;
    Color color;
    float width = 0; // strokes and lines
    StrokeKind stroke = StrokeKind::Middle;
    std::string text; // texts
    std::string family;
    float size = 0; // texts: font size
    ImRect uv;      // images
    painter::TextureId texture;
};

class ShapeLog {
public:
    void enable(bool on) { on_ = on; }
    bool enabled() const { return on_; }
    void clear() { shapes_.clear(); }
    void add(Shape s) {
        if (on_)
            shapes_.push_back(std::move(s));
    }
    const std::vector<Shape>& shapes() const { return shapes_; }

private:
    bool on_ = false;
    std::vector<Shape> shapes_;
};

} // namespace vorna::gui
