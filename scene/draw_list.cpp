/*
 * Builds the effect geometry of a draw list and resets the list between uses. Beams and sprites
 * only work out four world-space corners that face the eye, then hand them to the quad builder,
 * which appends the vertices, indices and command together. The corners depend on the eye position
 * passed in, so they have to be rebuilt when the eye moves.
 */
#include "scene/draw_list.h"

#include <cmath>

#include "scene/vector3.h"

namespace pel {

void DrawList::reset() {
    vertices.clear();
    indices.clear();
    commands.clear();
    bounds_min = {};
    bounds_max = {};
    instance_count = 0;
    skipped_models = 0;
    water_params = WaterParams{};
    // Lights must be assigned again after a reset, or models appended later stay unlit.
    lights = nullptr;
}

std::uint32_t scale_alpha(std::uint32_t colour, float k) {
    float a = float(colour >> 24) * k;
    std::uint32_t alpha = 0;
    // The range is checked before the cast because converting an out-of-range float to an integer
    // is undefined. Alpha 200 with k = 2 gives 400 and is held at 255; with k = 0.5 it gives 100.
    if (a >= 255.0f) {
        alpha = 255;
    } else if (a > 0.0f) {  // false for NaN
        alpha = std::uint32_t(a);
    }
    return (alpha << 24) | (colour & 0x00FFFFFFu);
}

void DrawList::add_quad(std::int32_t texture, const Float3& centre, const std::array<Float3, 4>& corners,
                        std::uint32_t colour_a, std::uint32_t colour_b, float v_offset, std::uint8_t repeat) {
    static constexpr float kUv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const auto base = std::uint32_t(vertices.size());
    for (int i = 0; i < 4; ++i) {
        DrawVertex v;
        v.position = corners[i];
        v.uv = {kUv[i][0], kUv[i][1]};
        set_color(v, i < 2 ? colour_a : colour_b);
        vertices.push_back(v);
    }
    const auto first = std::uint32_t(indices.size());
    // Two triangles share the diagonal from corner 0 to corner 2, so corners must be passed in
    // order around the quad.
    for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) indices.push_back(base + i);
    DrawCommand c;
    c.first_index = first;
    c.index_count = 6;
    c.texture = texture;
    c.alpha_clip = 0.0f;
    c.alpha_blend = 1;
    c.additive = 1;
    c.effect = 1;
    c.effect_repeat = repeat;
    c.uv_offset = {0.0f, v_offset};
    c.model_index = -1;
    c.centre = centre;
    commands.push_back(c);
}

void DrawList::add_beam(std::int32_t texture, const Float3& a, const Float3& b, const Float3& eye,
                        float half_width, std::uint32_t colour, float v_offset, std::uint8_t repeat) {
    const Float3 ab = sub(a, b);
    if (!(dot(ab, ab) >= 1e-10f)) return;  // coincident ends (or NaN)
    const Float3 e = normalize(sub(eye, a));
    const Float3 d = normalize(ab);
    Float3 s = cross(d, e);
    // When the eye lies along the beam the cross product vanishes, so a fixed axis supplies the
    // width direction. X replaces Y for beams that point nearly straight up, where Y would be
    // almost parallel too.
    if (dot(s, s) < 1e-8f) s = cross(d, std::fabs(d[1]) >= 0.9f ? Float3{1, 0, 0} : Float3{0, 1, 0});
    const float len = length(s);
    s = len > 1e-6f ? Float3{s[0] / len, s[1] / len, s[2] / len} : Float3{0, 1, 0};
    s = scale(s, half_width);
    const Float3 mid = scale(add(a, b), 0.5f);
    // Corners 2 and 3 sit at b and get the colour with its alpha byte cleared, which makes the
    // fade.
    add_quad(texture, mid, {sub(a, s), add(a, s), add(b, s), sub(b, s)}, colour, colour & 0x00FFFFFFu,
             v_offset, repeat);
}

void DrawList::add_sprite(std::int32_t texture, const Float3& centre, const Float3& eye, float half_size,
                          std::uint32_t colour, float angle) {
    const Float3 to_eye = sub(eye, centre);
    const float dist = length(to_eye);
    const Float3 f = dist > 1e-6f ? Float3{to_eye[0] / dist, to_eye[1] / dist, to_eye[2] / dist} : Float3{0, 1, 0};
    const Float3 r = make_basis({0, 1, 0}, f);
    Float3 u = cross(f, r);
    const float ulen = length(u);
    u = ulen > 1e-6f ? Float3{u[0] / ulen, u[1] / ulen, u[2] / ulen} : Float3{0, 1, 0};
    const float sn = std::sin(angle), cs = std::cos(angle);
    // A and B are the half-extents of the square, turned together. At angle 0 they lie along r and
    // u; at a quarter turn A lies along u and B along minus r.
    const Float3 A = scale(add(scale(u, sn), scale(r, cs)), half_size);
    const Float3 B = scale(sub(scale(u, cs), scale(r, sn)), half_size);
    const Float3& p = centre;
    add_quad(texture, centre, {sub(sub(p, A), B), sub(add(p, A), B), add(add(p, A), B), add(sub(p, A), B)},
             colour, colour, 0.0f, 0);
}

}  // namespace pel
