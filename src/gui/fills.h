#pragma once
// Rounded rectangles as Dear ImGui tessellates them, kept by size and laid down again elsewhere: a
// frame fills the same few shapes (covers, cards, chips, buttons) many times over, and tracing a
// large corner and its smoothed edge costs many times what copying its vertices does.
#include <array>
#include <cstdint>
#include <vector>

#include <imgui/imgui.h>

namespace vorna::gui {

class RoundedFills {
public:
    // Fills what list.AddRectFilled(min, max, col, radius) fills, with the same triangles.
    void fill(ImDrawList& list, ImVec2 min, ImVec2 max, ImU32 col, float radius);

private:
    struct Shape {
        bool set = false;
        float width = 0, height = 0, radius = 0, fringe = 0, max_error = 0;
        bool smooth = false;
        struct Point {
            ImVec2 at;         // from the rectangle's top left
            bool edge = false; // on the smoothed edge, drawn see-through
        };
        std::vector<Point> points;
        std::vector<ImDrawIdx> index; // from the shape's first vertex
    };
    // Fixed slots: sizes that change every frame (a growing tile) replace each other instead of
    // piling up.
    std::array<Shape, 64> shapes_{};
};

} // namespace vorna::gui
