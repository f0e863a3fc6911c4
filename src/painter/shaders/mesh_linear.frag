#version 450
#extension GL_GOOGLE_include_directive : require
// An sRGB framebuffer: decode to linear; the framebuffer encodes again on write.
#include "mesh_common.glsl"

vec3 linear_from_srgb(vec3 c) {
    bvec3 cutoff = lessThan(c, vec3(0.04045));
    vec3 lower = c / 12.92;
    vec3 higher = pow((c + 0.055) / 1.055, vec3(2.4));
    return mix(higher, lower, cutoff);
}

void main() {
    vec4 c = shade();
    out_color = vec4(linear_from_srgb(c.rgb), c.a);
}
