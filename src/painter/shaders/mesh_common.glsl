layout(set = 0, binding = 0) uniform Locals {
    vec2 screen_size;
    uint dithering;
    uint predictable_texture_filtering;
} locals;

layout(set = 1, binding = 0) uniform texture2D r_tex;
layout(set = 1, binding = 1) uniform sampler r_sampler;

layout(location = 0) in vec2 v_tex_coord;
layout(location = 1) in vec4 v_color;
layout(location = 0) out vec4 out_color;

vec4 sample_texture(vec2 uv) {
    if (locals.predictable_texture_filtering == 0u)
        return texture(sampler2D(r_tex, r_sampler), uv);
    ivec2 size = textureSize(sampler2D(r_tex, r_sampler), 0);
    vec2 p = uv * vec2(size) - 0.5;
    vec2 f = fract(p);
    ivec2 i = ivec2(floor(p));
    ivec2 hi = size - 1;
    vec4 t00 = texelFetch(sampler2D(r_tex, r_sampler), clamp(i, ivec2(0), hi), 0);
    vec4 t10 = texelFetch(sampler2D(r_tex, r_sampler), clamp(i + ivec2(1, 0), ivec2(0), hi), 0);
    vec4 t01 = texelFetch(sampler2D(r_tex, r_sampler), clamp(i + ivec2(0, 1), ivec2(0), hi), 0);
    vec4 t11 = texelFetch(sampler2D(r_tex, r_sampler), clamp(i + ivec2(1, 1), ivec2(0), hi), 0);
    return mix(mix(t00, t10, f.x), mix(t01, t11, f.x), f.y);
}

float interleaved_gradient_noise(vec2 n) {
    float f = 0.06711056 * n.x + 0.00583715 * n.y;
    return fract(52.9829189 * fract(f));
}

vec4 shade() {
    vec4 c = v_color * sample_texture(v_tex_coord);
    if (locals.dithering == 1u) {
        float noise = (interleaved_gradient_noise(gl_FragCoord.xy) - 0.5) * 0.95 / 255.0;
        c.rgb += vec3(noise);
    }
    return c;
}
