#version 450
// Positions in points (origin top left, y down); colour is premultiplied sRGB-encoded RGBA.
layout(set = 0, binding = 0) uniform Locals {
    vec2 screen_size;
    uint dithering;
    uint predictable_texture_filtering;
} locals;

layout(location = 0) in vec2 a_pos;
layout(location = 1) in vec2 a_tex_coord;
layout(location = 2) in uint a_color;

layout(location = 0) out vec2 v_tex_coord;
layout(location = 1) out vec4 v_color;

void main() {
    v_tex_coord = a_tex_coord;
    v_color = vec4(float(a_color & 255u), float((a_color >> 8) & 255u), float((a_color >> 16) & 255u),
                   float((a_color >> 24) & 255u)) / 255.0;
    // Vulkan's clip space has y pointing down.
    gl_Position = vec4(2.0 * a_pos.x / locals.screen_size.x - 1.0, 2.0 * a_pos.y / locals.screen_size.y - 1.0,
                       0.0, 1.0);
}
