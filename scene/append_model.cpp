/*
 * Bakes a static model into the draw list: vertices are moved to world space, lit on the CPU and
 * appended with their indices, and each usable mesh gets one command covering its own index range.
 * The list's lights pointer has to be set before the call, since the lighting ends up in the
 * vertex colours.
 */
#include <algorithm>

#include "scene/draw_list.h"
#include "scene/light_set.h"

namespace pel {

void DrawList::append_model(const GdeModel& model, const Mat4& matrix, std::uint8_t alpha) {
    const bool lit = lights && lights->present != 0;
    LightSet light;
    // Lights are chosen once, at the matrix's translation, so all meshes of the model share one
    // set.
    if (lit) light = compute_light_set(*lights, {matrix[12], matrix[13], matrix[14]});
    const std::array<float, 9> to_world_normal = lit ? normal_matrix(matrix) : std::array<float, 9>{};

    for (const GdeMesh& mesh : model.meshes) {
        const std::size_t n = mesh.positions.size() / 3;
        // Meshes with no vertices or mismatched arrays are skipped before anything is appended,
        // which keeps the lists consistent.
        if (n < 1 || mesh.uvs.size() != 2 * n || mesh.colors.size() != 4 * n) continue;
        const bool use_normals = lit && mesh.normals.size() == 3 * n;

        DrawCommand cmd;
        cmd.first_index = static_cast<std::uint32_t>(indices.size());
        cmd.texture = mesh.texture_index;
        cmd.alpha_clip = mesh.alpha_ref;
        cmd.alpha_blend = mesh.alpha_blend || alpha != 255 ? 1 : 0;
        cmd.model_index = -1;

        const auto base = static_cast<std::uint32_t>(vertices.size());
        double sum[3] = {0, 0, 0};
        for (std::size_t v = 0; v < n; ++v) {
            DrawVertex dv;
            dv.position = transform_point({mesh.positions[3 * v], mesh.positions[3 * v + 1], mesh.positions[3 * v + 2]},
                                          matrix);
            dv.uv = {mesh.uvs[2 * v], mesh.uvs[2 * v + 1]};
            for (int c = 0; c < 4; ++c) dv.color[c] = mesh.colors[4 * v + c];
            if (use_normals) {
                const Float3 nw = transform_normal(
                    {mesh.normals[3 * v], mesh.normals[3 * v + 1], mesh.normals[3 * v + 2]}, to_world_normal);
                // A zero normal has no direction to light, so the vertex keeps its mesh colour.
                if (nw[0] != 0.0f || nw[1] != 0.0f || nw[2] != 0.0f) {
                    Float3 k = light.ambient;
                    for (std::uint32_t j = 0; j < light.count; ++j) {
                        const Float3& d = light.direction[j];
                        const float f = std::max(0.0f, nw[0] * d[0] + nw[1] * d[1] + nw[2] * d[2]);
                        for (int c = 0; c < 3; ++c) k[c] += f * light.color[j][c];
                    }
                    // With ambient 0.2 and one light of 0.8 at f = 0.5, k is 0.6, so a channel of
                    // 200 goes in as 120.
                    for (int c = 0; c < 3; ++c) dv.color[c] = channel_byte(static_cast<float>(dv.color[c]) * k[c]);
                }
            }
            // Integer maths: 200 at alpha 128 gives 25600 / 255 = 100, and alpha 255 changes
            // nothing.
            dv.color[3] = static_cast<std::uint8_t>(dv.color[3] * alpha / 255);
            for (int c = 0; c < 3; ++c) sum[c] += dv.position[c];
            vertices.push_back(dv);
        }
        // Mesh indices start at 0, so index 2 becomes 102 when the list already held 100 vertices.
        for (std::uint32_t index : mesh.indices) indices.push_back(index + base);
        cmd.index_count = static_cast<std::uint32_t>(indices.size()) - cmd.first_index;
        cmd.centre = {static_cast<float>(sum[0] / static_cast<double>(n)), static_cast<float>(sum[1] / static_cast<double>(n)),
                      static_cast<float>(sum[2] / static_cast<double>(n))};
        commands.push_back(cmd);
    }
}

}  // namespace pel
