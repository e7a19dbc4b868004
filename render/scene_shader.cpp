/*
 * Holds the GLSL for textured scene geometry, effect quads and a full-screen colour overlay, as
 * one shared head plus a body per entry point. A body is not a complete shader: it has no #version
 * line and uses names such as material and fog_color that the head declares, so the head must come
 * first in the text given to the compiler. The scene vertex body passes world position, both
 * texture coordinates and colour on through the v_ outputs, which the two textured fragment bodies
 * read back under the same names. A table pairs each body with its name and stage for lookup.
 */
#include "render/scene_shader.h"

namespace pel {

// Member order is a byte layout under std140: view_projection at 0, model at 64, material at 128,
// then one vec4 every 16 bytes up to camera_eye at 208, which ends at 224, the value of
// kDrawBlockBytes. Adding or moving a member shifts the ones after it, so the code that fills the
// buffer and that constant must change with it.
const std::string_view kSceneShaderCommon = R"(#version 330 core
layout(std140, row_major) uniform Draw {
    mat4 view_projection;
    mat4 model;
    vec4 material;            // x alpha clip, y alpha scale, zw texture offset
    vec4 presentation;        // x colour gain, y vertex-colour strength, z saturation, w contrast
    vec4 presentation_flags;  // x inverse gamma, y fog on, z smooth effects, w colour controls on
    vec4 fog_color;           // rgb, a strength
    vec4 fog_range;           // x start, y end
    vec4 camera_eye;
};
uniform sampler2D albedo;
)";

namespace {

// Row vectors: a point is multiplied on the left. Depth keeps the 0..1 clip
// range of the matrices: z is written as 2z - w.
constexpr std::string_view kVsMain = R"(
layout(location = 0) in vec3 in_position;
layout(location = 1) in vec2 in_uv;
layout(location = 2) in vec4 in_color;
out vec3 v_world;
out vec2 v_uv;
out vec2 v_base_uv;
out vec4 v_color;
void main() {
    vec4 world = vec4(in_position, 1.0) * model;
    vec4 clip = world * view_projection;
    gl_Position = vec4(clip.xy, 2.0 * clip.z - clip.w, clip.w);
    v_world = world.xyz;
    v_uv = in_uv + material.zw;
    v_base_uv = in_uv;
    v_color = in_color;
}
)";

// The clip test runs before the alpha scale, so fading a surface does not enlarge its cut-out
// holes. Gain above 1 uses a curve that keeps white at white: with gain 2, 0.5 becomes 1.0 / 1.5 =
// 0.67 and 1.0 stays 2.0 / 2.0 = 1.0. Fog is mixed in last, so the colour controls do not alter
// the fog colour, and the 0.01 floor avoids a division by zero when start and end are equal.
constexpr std::string_view kPsMain = R"(
in vec3 v_world;
in vec2 v_uv;
in vec2 v_base_uv;
in vec4 v_color;
out vec4 out_color;
void main() {
    vec4 texel = texture(albedo, v_uv);
    vec4 c = texel * v_color;
    if (c.a - material.x < 0.0) discard;
    c.a *= material.y;
    if (presentation_flags.w > 0.5) {
        vec3 rgb = texel.rgb * mix(vec3(1.0), v_color.rgb, presentation.y);
        float gain = presentation.x;
        if (gain > 1.0)
            rgb = rgb * gain / (vec3(1.0) + (gain - 1.0) * rgb);
        else
            rgb = rgb * gain;
        float luminance = dot(rgb, vec3(0.2126, 0.7152, 0.0722));
        rgb = mix(vec3(luminance), rgb, presentation.z);
        rgb = clamp((rgb - 0.5) * presentation.w + 0.5, 0.0, 1.0);
        if (presentation_flags.x != 1.0) rgb = pow(rgb, vec3(presentation_flags.x));
        c.rgb = rgb;
    }
    if (presentation_flags.y > 0.5) {
        float f = clamp((distance(v_world, camera_eye.xyz) - fog_range.x) / max(0.01, fog_range.y - fog_range.x),
                        0.0, 1.0) * fog_color.a;
        c.rgb = mix(c.rgb, fog_color.rgb, f);
    }
    out_color = c;
}
)";

// Cubic B-spline reconstruction from four bilinear taps, then edge feathering.
constexpr std::string_view kPsEffect = R"(
in vec3 v_world;
in vec2 v_uv;
in vec2 v_base_uv;
in vec4 v_color;
out vec4 out_color;
void main() {
    vec4 colour;
    if (presentation_flags.z > 0.5) {
        vec2 size = vec2(textureSize(albedo, 0));
        vec2 p = v_uv * size - 0.5;
        vec2 base = floor(p);
        vec2 f = p - base;
        vec2 g = 1.0 - f;
        vec2 f2 = f * f;
        vec2 f3 = f2 * f;
        vec2 w0 = g * g * g / 6.0;
        vec2 w1 = (3.0 * f3 - 6.0 * f2 + 4.0) / 6.0;
        vec2 w2 = (-3.0 * f3 + 3.0 * f2 + 3.0 * f + 1.0) / 6.0;
        vec2 w3 = f3 / 6.0;
        vec2 a = w0 + w1;
        vec2 b = w2 + w3;
        vec2 lo = (base - 1.0 + w1 / a + 0.5) / size;
        vec2 hi = (base + 1.0 + w3 / b + 0.5) / size;
        vec2 dx = dFdx(v_uv);
        vec2 dy = dFdy(v_uv);
        colour = textureGrad(albedo, vec2(lo.x, lo.y), dx, dy) * (a.x * a.y)
               + textureGrad(albedo, vec2(hi.x, lo.y), dx, dy) * (b.x * a.y)
               + textureGrad(albedo, vec2(lo.x, hi.y), dx, dy) * (a.x * b.y)
               + textureGrad(albedo, vec2(hi.x, hi.y), dx, dy) * (b.x * b.y);
    } else {
        colour = texture(albedo, v_uv);
    }
    vec2 e = smoothstep(vec2(0.0), max(vec2(0.12), fwidth(v_base_uv) * 1.5), min(v_base_uv, 1.0 - v_base_uv));
    colour.a = colour.a * e.x * e.y;
    out_color = colour * v_color;
}
)";

// A full-screen triangle from the vertex id alone, at z = 0 (written as 2z - w).
constexpr std::string_view kVsOverlay = R"(
void main() {
    float x = gl_VertexID == 2 ? 3.0 : -1.0;
    float y = gl_VertexID == 1 ? 3.0 : -1.0;
    gl_Position = vec4(x, y, -1.0, 1.0);
}
)";

// Takes its fill from fog_color, alpha included, so the Draw block must hold the overlay's colour
// there while this entry draws.
constexpr std::string_view kPsOverlay = R"(
out vec4 out_color;
void main() {
    out_color = fog_color;
}
)";

}  // namespace

// The views point at string literals, so they stay valid for the whole run. A new entry also needs
// kSceneShaderEntryCount raised, or the initialiser no longer fits the array.
const ShaderEntry kSceneShaderEntries[kSceneShaderEntryCount] = {
    {"vs_main", ShaderStage::vertex, kVsMain},
    {"ps_main", ShaderStage::fragment, kPsMain},
    {"ps_effect", ShaderStage::fragment, kPsEffect},
    {"vs_overlay", ShaderStage::vertex, kVsOverlay},
    {"ps_overlay", ShaderStage::fragment, kPsOverlay},
};

// The match is exact and case-sensitive. The result points into the static table, so the caller
// must not free it.
const ShaderEntry* find_scene_shader_entry(std::string_view name) {
    for (const ShaderEntry& e : kSceneShaderEntries)
        if (e.name == name) return &e;
    return nullptr;
}

}  // namespace pel
