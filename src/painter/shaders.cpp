/*
 * Serves SPIR-V words that the preprocessor pastes into static arrays, so the returned spans need
 * no loading and stay valid for the whole run.
 */
#include "painter/shaders.h"

namespace vorna::painter::shaders {

namespace {
// The included text must be a list of initialisers. The array takes its length from it, and the
// span carries that length along.
const uint32_t mesh_vert_words[] = {
#include "shaders/mesh.vert.spv.inc"
};
const uint32_t mesh_gamma_frag_words[] = {
#include "shaders/mesh_gamma.frag.spv.inc"
};
const uint32_t mesh_linear_frag_words[] = {
#include "shaders/mesh_linear.frag.spv.inc"
};
const uint32_t copy_vert_words[] = {
#include "shaders/copy.vert.spv.inc"
};
const uint32_t copy_frag_words[] = {
#include "shaders/copy.frag.spv.inc"
};
} // namespace

std::span<const uint32_t> mesh_vert() {
    return mesh_vert_words;
}
std::span<const uint32_t> mesh_gamma_frag() {
    return mesh_gamma_frag_words;
}
std::span<const uint32_t> mesh_linear_frag() {
    return mesh_linear_frag_words;
}
std::span<const uint32_t> copy_vert() {
    return copy_vert_words;
}
std::span<const uint32_t> copy_frag() {
    return copy_frag_words;
}

} // namespace vorna::painter::shaders
