/*
 * Flattens a level's models into one world-space vertex and index list, with one command per mesh
 * that has indices. For each model the builder picks the placement matrices and the meshes to
 * draw, checks a mesh completely, then appends it once per placement with light baked into the
 * vertex colours. It works on a local list and moves it to the caller at the very end, so an early
 * failure return changes nothing but the error text. The texture alpha cache lives for one build
 * and is shared by all meshes, so each texture is scanned at most once.
 */
#include "scene/level_draw_list.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "formats/bog_placements.h"
#include "scene/light_set.h"

namespace pel {
namespace {

constexpr float kFloatMax = std::numeric_limits<float>::max();

// Points at a mesh inside the level content, so entries are valid only while that content is
// unchanged. The lod is 0 for a model's own meshes and 1 for its lod meshes.
struct MeshEntry {
    const GdeMesh* mesh;
    std::uint8_t lod;
};

// Per texture of the list: 1 when some texel's alpha is not 255; worked out on first use.
struct TextureAlpha {
    const std::vector<NamedImage>& textures;
    // -1 means not scanned yet. It needs one entry per texture, because translucent() checks its
    // index against textures alone.
    std::vector<std::int8_t> known;

    bool translucent(std::int32_t index) {
        // An index outside the list counts as opaque.
        if (index < 0 || static_cast<std::size_t>(index) >= textures.size()) return false;
        std::int8_t& k = known[static_cast<std::size_t>(index)];
        if (k < 0) {
            const std::vector<std::uint8_t>& px = textures[static_cast<std::size_t>(index)].image.rgba;
            k = 0;
            for (std::size_t i = 3; i < px.size(); i += 4)
                if (px[i] != 255) {
                    k = 1;
                    break;
                }
        }
        return k == 1;
    }
};

// Blending needs the mesh's own flag, a cut-off below 0.5 (the negated test also turns down NaN)
// and some alpha other than 255. Vertex colours are tried first, as the first look at a texture
// may walk all its texels.
bool wants_blend(const GdeMesh& mesh, TextureAlpha& alpha) {
    if (!mesh.alpha_blend || !(mesh.alpha_ref < 0.5f)) return false;
    for (std::size_t i = 3; i < mesh.colors.size(); i += 4)
        if (mesh.colors[i] != 255) return true;
    return alpha.translucent(mesh.texture_index);
}

// Vertex colour lit by a placement's ambient colour and its first three lights.
void bake_light(const InstanceLights& lights, const Float3& normal, std::array<std::uint8_t, 4>& color) {
    // A zero normal keeps the mesh's own colour instead of being dimmed to the ambient level.
    // Finite normals also arrive here as zero when normal_matrix found the placement's matrix
    // singular.
    if (normal[0] == 0.0f && normal[1] == 0.0f && normal[2] == 0.0f) return;
    float level[3];
    for (int c = 0; c < 3; ++c) level[c] = ps2_scale(lights.ambient[c]);
    const std::size_t count = std::min<std::size_t>(3, lights.lights.size());
    for (std::size_t j = 0; j < count; ++j) {
        const InstanceLight& l = lights.lights[j];
        // The direction runs from the light toward the surface, hence the minus sign: direction
        // (0, -127, 0) on normal (0, 1, 0) gives 127 / 127 = 1. A surface turned away gives a
        // negative value, which the next line holds at 0 so that no light darkens.
        const float facing = -(l.direction[0] * normal[0] + l.direction[1] * normal[1] + l.direction[2] * normal[2]) /
                             127.0f;
        const float k = std::max(0.0f, facing);
        for (int c = 0; c < 3; ++c) level[c] += ps2_scale(l.color[c]) * k;
    }
    // Scales in place: 100 at level 1.5 becomes 150, while 200 would become 300 and is held at
    // 255. Alpha is left alone.
    for (int c = 0; c < 3; ++c) color[c] = channel_byte(static_cast<float>(color[c]) * level[c]);
}

}  // namespace

bool build_level_draw_list(const LevelContent& content, DrawList& out, std::string& error) {
    auto fail = [&error](const char* message) {
        error = message;
        return false;
    };
    DrawList list;
    // Inside-out bounds, so the first terrain vertex replaces both corners. Only terrain widens
    // them.
    list.bounds_min = {kFloatMax, kFloatMax, kFloatMax};
    list.bounds_max = {-kFloatMax, -kFloatMax, -kFloatMax};
    list.water_params = content.water;
    // While this is null, draw_skinned_model_ex shades models added to the list with its fixed
    // grey light.
    list.lights = nullptr;

    // Room for everything, within the limits, so the vectors grow once.
    std::uint64_t want_vertices = 0, want_indices = 0;
    for (const GdeModel& model : content.models) {
        // An estimate only: the main loop draws the ocean once whatever its placements and adds
        // its lod meshes, which are not counted here. The hard limits are checked there, mesh by
        // mesh.
        const std::uint64_t copies = model.is_static ? 1 : model.instances.size();
        for (const GdeMesh& mesh : model.meshes) {
            want_vertices += copies * mesh.vertex_count();
            want_indices += copies * mesh.indices.size();
        }
    }
    list.vertices.reserve(std::min(want_vertices, kLevelMaxVertices));
    list.indices.reserve(std::min(want_indices, kLevelMaxIndices));

    TextureAlpha alpha{content.textures, std::vector<std::int8_t>(content.textures.size(), -1)};
    const Mat4 identity = identity_mat4();
    // Lets models drawn once go through the same instance loop, as an array of one matrix.
    const Mat4* const identity_only = &identity;
    bool terrain_seen = false;
    std::vector<MeshEntry> entries;

    for (std::size_t h = 0; h < content.models.size(); ++h) {
        const GdeModel& model = content.models[h];
        const bool ocean = static_cast<std::int64_t>(h) == content.water.ocean_index;
        // Tested before the ocean case below, so an ocean model that is neither static nor placed
        // is skipped too.
        if (!model.is_static && model.instances.empty()) {
            ++list.skipped_models;
            continue;
        }
        // Static models and the ocean are drawn once with their vertices unchanged, even if they
        // have placements, and do not add to instance_count.
        const bool single = model.is_static || ocean;
        const Mat4* instances = single ? identity_only : model.instances.data();
        const std::size_t instance_count = single ? 1 : model.instances.size();
        if (!single) list.instance_count += instance_count;
        const bool terrain = model.category == "terrain";
        const bool shell = model.category == "shell";
        const bool may_bake = !single && !shell;

        entries.clear();
        for (const GdeMesh& m : model.meshes) entries.push_back({&m, 0});
        if (ocean)
            for (const GdeMesh& m : model.lod_meshes) entries.push_back({&m, 1});

        for (const MeshEntry& entry : entries) {
            const GdeMesh& mesh = *entry.mesh;
            // Comes before the checks, so a mesh without indices gets no command and cannot fail
            // the build.
            if (mesh.indices.empty()) continue;
            const std::uint64_t n = mesh.positions.size() / 3;
            // The loops below index these arrays unchecked and rely on this test. It counts all
            // placements before anything is appended: 1000 vertices placed 200 times need room for
            // 200000. The limits also keep the 32-bit casts of list sizes exact.
            if (mesh.positions.size() % 3 != 0 || mesh.uvs.size() != 2 * n || mesh.colors.size() != 4 * n ||
                mesh.indices.size() % 3 != 0 || list.vertices.size() + instance_count * n > kLevelMaxVertices ||
                list.indices.size() + instance_count * mesh.indices.size() > kLevelMaxIndices)
                return fail("Malformed or excessive native scene geometry");
            // Checked before base is added; a larger index would otherwise reach into the vertices
            // of another instance or mesh.
            for (std::uint32_t index : mesh.indices)
                if (index >= n) return fail("Native mesh index exceeds vertices");

            DrawCommand cmd;
            cmd.first_index = static_cast<std::uint32_t>(list.indices.size());
            cmd.texture = mesh.texture_index;
            cmd.alpha_clip = mesh.alpha_ref;
            cmd.alpha_blend = wants_blend(mesh, alpha) ? 1 : 0;
            cmd.sky = shell ? 1 : 0;
            cmd.water = ocean ? 1 : 0;
            cmd.water_lod = entry.lod;
            cmd.model_index = static_cast<std::int32_t>(h);

            // Normals are optional: a wrong count is no error, the mesh just keeps its unlit
            // colours.
            const bool has_normals = mesh.normals.size() == 3 * n;
            double sum[3] = {0, 0, 0};
            for (std::size_t i = 0; i < instance_count; ++i) {
                const Mat4& m = instances[i];
                // Lights are looked up by placement number, so i must follow the order of
                // model.instances.
                const InstanceLights* lights = may_bake && has_normals ? find_instance_lights(model, i) : nullptr;
                const std::array<float, 9> to_world_normal = lights ? normal_matrix(m) : std::array<float, 9>{};
                const auto base = static_cast<std::uint32_t>(list.vertices.size());
                for (std::uint64_t v = 0; v < n; ++v) {
                    DrawVertex dv;
                    dv.position = transform_point({mesh.positions[3 * v], mesh.positions[3 * v + 1],
                                                   mesh.positions[3 * v + 2]},
                                                  m);
                    const Float3& p = dv.position;
                    // Stops NaN and infinity, from the mesh or the matrix, before they reach the
                    // bounds and the centre.
                    if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2]))
                        return fail("Non-finite native scene transform");
                    if (terrain) {
                        terrain_seen = true;
                        for (int c = 0; c < 3; ++c) {
                            list.bounds_min[c] = std::min(list.bounds_min[c], p[c]);
                            list.bounds_max[c] = std::max(list.bounds_max[c], p[c]);
                        }
                    }
                    for (int c = 0; c < 3; ++c) sum[c] += p[c];
                    dv.uv = {mesh.uvs[2 * v], mesh.uvs[2 * v + 1]};
                    for (int c = 0; c < 4; ++c) dv.color[c] = mesh.colors[4 * v + c];
                    // Must follow the colour copy, since bake_light multiplies the colour already
                    // in the vertex.
                    if (lights)
                        bake_light(*lights,
                                   transform_normal({mesh.normals[3 * v], mesh.normals[3 * v + 1],
                                                     mesh.normals[3 * v + 2]},
                                                    to_world_normal),
                                   dv.color);
                    list.vertices.push_back(dv);
                }
                // Each instance has its own copy of the vertices: index 5 of an instance that
                // starts at vertex 1000 becomes 1005.
                for (std::uint32_t index : mesh.indices) list.indices.push_back(index + base);
            }
            cmd.index_count = static_cast<std::uint32_t>(list.indices.size()) - cmd.first_index;
            // The centre is the mean over all placements. Two placements with their means at x = 0
            // and x = 10 give a centre at x = 5.
            const double appended = static_cast<double>(instance_count * n);
            if (appended > 0)
                cmd.centre = {static_cast<float>(sum[0] / appended), static_cast<float>(sum[1] / appended),
                              static_cast<float>(sum[2] / appended)};
            list.commands.push_back(cmd);
        }
    }
    // A level without terrain vertices fails, even when other models were decoded.
    if (!terrain_seen || list.indices.empty()) return fail("No decoded playable terrain in this WAD");
    out = std::move(list);
    error.clear();
    return true;
}

}  // namespace pel
