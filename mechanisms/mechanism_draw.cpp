// Drawing the mechanisms into the actors' draw list.
#include <algorithm>
#include <cmath>

#include "math/vector.h"
#include "mechanisms/mechanism_math.h"
#include "mechanisms/mechanism_set.h"
#include "scene/draw_list.h"
#include "scene/pose.h"
#include "scene/skinned_draw.h"

namespace pel {

// Transforms positions on the CPU and appends to what the list already holds; sum gathers the
// transformed positions for the command's centre.
void append_unlit_model(const GdeModel& model, const Mat4& matrix, DrawList& list) {
    for (const GdeMesh& mesh : model.meshes) {
        const std::size_t base = list.vertices.size();
        const std::size_t count = mesh.vertex_count();
        Float3 sum{};
        for (std::size_t v = 0; v < count; ++v) {
            DrawVertex out;
            out.position = transform_point({mesh.positions[3 * v], mesh.positions[3 * v + 1], mesh.positions[3 * v + 2]},
                                           matrix);
            if (2 * v + 1 < mesh.uvs.size()) out.uv = {mesh.uvs[2 * v], mesh.uvs[2 * v + 1]};
            if (4 * v + 3 < mesh.colors.size())
                out.color = {mesh.colors[4 * v], mesh.colors[4 * v + 1], mesh.colors[4 * v + 2], mesh.colors[4 * v + 3]};
            for (int i = 0; i < 3; ++i) sum[i] += out.position[i];
            list.vertices.push_back(out);
        }
        DrawCommand command;
        command.first_index = static_cast<std::uint32_t>(list.indices.size());
        // Mesh indices count from the mesh's own first vertex, so they are shifted by the vertices
        // already in the list: with base 100, index 2 becomes 102.
        for (std::uint32_t index : mesh.indices) list.indices.push_back(static_cast<std::uint32_t>(base + index));
        command.index_count = static_cast<std::uint32_t>(mesh.indices.size());
        command.texture = mesh.texture_index;
        command.alpha_clip = mesh.alpha_ref;
        command.alpha_blend = mesh.alpha_blend;
        command.model_index = -1;
        if (count > 0)
            for (int i = 0; i < 3; ++i) command.centre[i] = sum[i] / static_cast<float>(count);
        list.commands.push_back(command);
    }
}


void MechanismSet::draw(float fraction, DrawList& list) const {
    if (!assets || mechanisms.empty()) return;
    // A fraction that is not finite draws the current tick's state.
    const float a = std::isfinite(fraction) ? std::clamp(fraction, 0.0f, 1.0f) : 1.0f;
    for (const Mechanism& m : mechanisms) {
        const MechanismModel* model = find_model(m.model_id);
        if (!model || (m.kind == kMechWalker && m.done)) continue;
        Mat4 matrix = m.current;
        // Only the translation is blended; the rotation stays that of the current tick unless the
        // yaw is rebuilt below.
        for (int i = 12; i < 15; ++i) matrix[i] = m.previous[i] + (m.current[i] - m.previous[i]) * a;
        if (m.kind == kMechBoltCrank || m.kind == kMechWalker) {
            // remainder gives the turn in [-pi, pi], so the blend takes the short way round: from
            // -3.1 to 3.1 the difference 6.2 becomes about -0.083, and halfway is about -3.142.
            const float r = std::remainder(m.heading - m.previous_heading, kTwoPi);
            const float h = m.previous_heading + r * a;
            set_yaw_rows(matrix, h);
        }
        if (model->skinned.bones.empty() || model->clips.empty()) {
            append_unlit_model(model->rigid, matrix, list);
            continue;
        }
        const std::size_t clip_count = model->clips.size();
        const std::size_t c = m.anim_state < 0 ? 0 : std::min(static_cast<std::size_t>(m.anim_state), clip_count - 1);
        // The timer belongs to the current tick, so the clip is drawn up to 1/30 s behind it:
        // timer 1.0 and a 0.5 give about 0.983. The clamp keeps a timer near 0 from going
        // negative.
        const float time = std::max(m.timer - (1.0f - a) / 30.0f, 0.0f);
        const bool loop = !(m.kind == kMechWalker && !walker_clip_loops(m.anim_state));
        // Kept between frames so that drawing allocates nothing once warm.
        thread_local Pose blended;
        const Pose* drawn = nullptr;
        if (!m.pose.empty()) {
            blend_poses(m.previous_pose, m.pose, a, blended);
            drawn = &blended;
        }
        draw_skinned_model(model->skinned, &model->clips[c], time, loop, matrix, list, drawn);

        // The carried prop is drawn with the walker's clips 0 to 2. It hangs on bone 61, hence the
        // need for 62 bones.
        if (m.kind != kMechWalker || c > 2 || model->skinned.bones.size() < 62) continue;
        const MechanismModel* prop = find_model(carried_model_id);
        if (!prop || prop->clips.size() < 2) continue;
        // Without a stored pose the clip is sampled here, since the attachment needs bone matrices
        // for the time the body was drawn at.
        if (!drawn) {
            sample_skeleton_clip(model->skinned.bones, &model->clips[c], time, false, blended);
            drawn = &blended;
        }
        std::vector<Mat4> bone_world, skin;
        skeleton_pose_matrices(model->skinned.bones, *drawn, bone_world, skin);
        if (bone_world.size() < 62) continue;
        // The bone's matrix is applied first, then the walker's, which carries the prop from model
        // space into the world.
        const Mat4 prop_matrix = multiply_mat4(bone_world[61], matrix);
        const AnimClip& prop_clip = m.anim_state == 1 ? prop->clips[0] : prop->clips[1];
        // State 0 holds the prop at the end of its clip 1; state 1 plays clip 0 on the walker's
        // time, and other states play clip 1 on it.
        const float prop_time = m.anim_state == 0 ? prop->clips[1].duration : time;
        if (prop->skinned.bones.empty())
            append_unlit_model(prop->rigid, prop_matrix, list);
        else
            draw_skinned_model(prop->skinned, &prop_clip, prop_time, false, prop_matrix, list);
    }
}

}  // namespace pel
