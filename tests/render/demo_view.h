#pragma once
// The demo level's draw list and a camera behind its hero start, for the
// renderer's tests and benchmark.
#include <cmath>
#include <string>
#include <vector>

#include "authoring/demo_bog.h"
#include "authoring/demo_level.h"
#include "authoring/level_wad_writer.h"
#include "formats/level_wad.h"
#include "formats/wad.h"
#include "scene/level_draw_list.h"

namespace pel::render_test {

// The demo level decoded and flattened; false with the message on failure.
inline bool demo_level(LevelContent& content, DrawList& list, std::string& error) {
    const std::vector<std::uint8_t> wad =
        authoring::write_level_wad(authoring::demo_level_sections(), "C:\\pel\\wad\\demo01.wad");
    WadHeader header;
    std::vector<std::uint8_t> payload;
    return read_wad_payload({wad.data(), wad.size()}, header, payload, &error) &&
           decode_level_wad({payload.data(), payload.size()}, header, content, &error) &&
           build_level_draw_list(content, list, error);
}

// Right-handed look-at view times a perspective projection with 0..1 depth,
// row-major for row vectors.
inline Mat4 look_view_projection(const Float3& eye, const Float3& target, float fov_y, float aspect, float near_z,
                                    float far_z) {
    auto normalise = [](Float3 v) {
        const float l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        return Float3{v[0] / l, v[1] / l, v[2] / l};
    };
    auto cross = [](const Float3& a, const Float3& b) {
        return Float3{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    };
    auto dot = [](const Float3& a, const Float3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
    const Float3 z = normalise({eye[0] - target[0], eye[1] - target[1], eye[2] - target[2]});
    const Float3 x = normalise(cross({0, 1, 0}, z));
    const Float3 y = cross(z, x);
    const Mat4 view = {x[0], y[0], z[0], 0, x[1], y[1], z[1], 0, x[2], y[2], z[2], 0,
                          -dot(x, eye), -dot(y, eye), -dot(z, eye), 1};
    const float h = 1 / std::tan(fov_y / 2), w = h / aspect, range = far_z / (near_z - far_z);
    const Mat4 projection = {w, 0, 0, 0, 0, h, 0, 0, 0, 0, range, -1, 0, 0, range * near_z, 0};
    Mat4 out{};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            for (int k = 0; k < 4; ++k) out[r * 4 + c] += view[r * 4 + k] * projection[k * 4 + c];
    return out;
}

// Behind and above the hero start, looking just past it.
inline Float3 demo_eye() {
    const float* s = authoring::kDemoHeroStart;
    return {s[0], s[1] + 2, s[2] - 6};
}

inline Mat4 demo_view_projection(float aspect) {
    const float* s = authoring::kDemoHeroStart;
    return look_view_projection(demo_eye(), {s[0], s[1] + 1, s[2]}, 1.0471976f, aspect, 0.1f, 1000.0f);
}

}  // namespace pel::render_test
