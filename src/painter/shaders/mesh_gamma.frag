#version 450
#extension GL_GOOGLE_include_directive : require
// A framebuffer without sRGB encoding: blend the encoded values as stored.
#include "mesh_common.glsl"

void main() { out_color = shade(); }
