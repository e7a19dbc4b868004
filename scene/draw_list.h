#pragma once
// The geometry handed to the renderer: vertices, 32-bit indices and draw
// commands, plus the small per-frame record that goes with the lists.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "formats/bog_lights.h"
#include "formats/gde_model.h"
#include "formats/pose_math.h"
#include "formats/water.h"
#include "scene/presentation_settings.h"

namespace pel {

// GPU vertex format, stride 24 bytes.
struct DrawVertex {
    Float3 position{};                    // world space, y up
    std::array<float, 2> uv{};            // texture coordinates
    std::array<std::uint8_t, 4> color{};  // r, g, b, a; read as normalised 0..1
};
static_assert(sizeof(DrawVertex) == 24);
static_assert(offsetof(DrawVertex, uv) == 12);
static_assert(offsetof(DrawVertex, color) == 20);

// Stores a colour word 0xAABBGGRR byte by byte.
inline void set_color(DrawVertex& v, std::uint32_t rgba) {
    v.color = {std::uint8_t(rgba), std::uint8_t(rgba >> 8), std::uint8_t(rgba >> 16), std::uint8_t(rgba >> 24)};
}

// One draw call over a range of the list's indices.
struct DrawCommand {
    std::uint32_t first_index = 0;
    std::uint32_t index_count = 0;  // a multiple of 3; triangle list
    std::int32_t texture = -1;      // negative, past the end or empty: white
    float alpha_clip = 0.0f;        // texel alpha x vertex alpha below this is discarded
    std::uint8_t alpha_blend = 0;   // transparent pass: depth tested, not written
    std::uint8_t sky = 0;           // drawn first, no depth test or write
    std::uint8_t additive = 0;      // blend source alpha, one
    std::uint8_t effect = 0;        // effect pixel program
    std::uint8_t effect_repeat = 0; // effect sampled with wrapping; otherwise clamped
    std::array<float, 2> uv_offset{};
    std::uint8_t water = 0;         // ocean surface
    std::uint8_t water_lod = 0;     // 0 near ocean mesh, 1 distant
    std::int32_t model_index = -1;  // level model it came from; -1 none
    Float3 centre{};                // for the back-to-front sort
};

struct DrawList {
    std::vector<DrawVertex> vertices;
    std::vector<std::uint32_t> indices;  // absolute indices into vertices
    std::vector<DrawCommand> commands;
    Float3 bounds_min{};                 // terrain bounds (level list only)
    Float3 bounds_max{};
    std::uint64_t instance_count = 0;    // placed instances flattened in (level list only)
    std::uint64_t skipped_models = 0;    // models without placement (level list only)
    WaterParams water_params{};
    const LevelLights* lights = nullptr; // non-owning; null means unlit

    // Back to the default state; the vectors keep their capacity.
    void reset();

    // One effect quad: 4 vertices (uv (0,0) (1,0) (1,1) (0,1); colour_a on
    // corners 0 and 1, colour_b on 2 and 3), 6 indices and one blended,
    // additive effect command centred on `centre`.
    void add_quad(std::int32_t texture, const Float3& centre, const std::array<Float3, 4>& corners,
                  std::uint32_t colour_a, std::uint32_t colour_b, float v_offset, std::uint8_t repeat);
    // A camera-facing strip from a to b that fades out toward b; nothing for
    // coincident ends.
    void add_beam(std::int32_t texture, const Float3& a, const Float3& b, const Float3& eye, float half_width,
                  std::uint32_t colour, float v_offset, std::uint8_t repeat);
    // A square facing the eye, turned by angle radians.
    void add_sprite(std::int32_t texture, const Float3& centre, const Float3& eye, float half_size,
                    std::uint32_t colour, float angle);
    // A static model under the matrix, one command per usable mesh, lit from
    // the list's lights when it carries them; alpha 255 is opaque.
    void append_model(const GdeModel& model, const Mat4& matrix, std::uint8_t alpha);
};

// The per-frame input of the renderer.
struct FrameParams {
    Float3 eye{};    // distances for sorting and fog are measured from it
    Float3 focus{};  // followed point; the ocean tiles are laid out around it
    float time = 0;  // seconds: sky spin, wave height, water scroll
    std::uint8_t draw_sky = 0;
    std::uint8_t draw_water = 0;
    std::uint8_t underwater = 0;
    PresentationSettings presentation{};  // clamped by the renderer before use
};

// Colour with its alpha replaced by trunc(alpha x k), held to 0..255.
std::uint32_t scale_alpha(std::uint32_t colour, float k);

}  // namespace pel
