#pragma once
// The painter benchmarks' set-up: a 1280 × 800 SDL window with the Vulkan painter on it, and the
// frame of 50 textures under 20,000 vertices they paint.
#include <memory>
#include <string>
#include <vector>

#include <SDL2/SDL.h>

#include "painter/painter.h"

namespace vorna::bench {

struct PainterWindow {
    SDL_Window* window = nullptr;
    std::unique_ptr<painter::Painter> painter;
    painter::Window win;
    std::string error; // why there is no painter
    explicit PainterWindow(const char* title, painter::PainterConfig config = {});
    ~PainterWindow();
    PainterWindow(const PainterWindow&) = delete;
    PainterWindow& operator=(const PainterWindow&) = delete;
};

// 50 textures of 64 × 64, each drawn by one mesh of 100 quads at random places (400 vertices, 600
// indices), added to `textures` and `out`.
void add_textured_quads(painter::TexturesDelta& textures, std::vector<painter::ClippedPrimitive>& out);

} // namespace vorna::bench
