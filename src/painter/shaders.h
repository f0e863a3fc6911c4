#pragma once
// The painter's shaders as SPIR-V words, compiled from GLSL at build time.
#include <cstdint>
#include <span>

namespace vorna::painter::shaders {

std::span<const uint32_t> mesh_vert();
std::span<const uint32_t> mesh_gamma_frag();
std::span<const uint32_t> mesh_linear_frag();
std::span<const uint32_t> copy_vert();
std::span<const uint32_t> copy_frag();

} // namespace vorna::painter::shaders
