/*
 * Builds a four-bone skinned character and its two clips from constants, and packs both as a
 * container or as assets of the demo disc. kBones is the base: the rest poses and inverse binds
 * are computed from it, while the quads are placed by hand in model space to fit. Palettes and
 * tracks name bones by their index in that table, so reordering it means changing them as well.
 */
#include "authoring/demo_character.h"

#include <cmath>

#include "authoring/anim_bank_writer.h"
#include "authoring/asset_container_writer.h"
#include "authoring/demo_disc.h"
#include "authoring/skinned_gde_writer.h"
#include "formats/skeleton.h"

namespace pel::authoring {
namespace {

constexpr std::uint32_t kWaveSound = 0x5EED0001;

// Rest translations relative to the parent.
struct DemoBone {
    std::uint8_t parent;
    Float3 offset;
};
// A parent must stand before its children, because demo_character_source adds up positions in one
// pass. 255 marks the root.
constexpr DemoBone kBones[] = {
    {255, {0.0f, 1.0f, 0.0f}},   // hips
    {0, {0.0f, 0.5f, 0.0f}},     // spine
    {1, {0.0f, 0.5f, 0.0f}},     // head
    {1, {0.25f, 0.35f, 0.0f}},   // arm
};

// A quad facing +z or -z as a four-vertex strip, bottom row weighted to slot
// 0 and top row to slot `top_slot`.
SkinStripSource quad(float x0, float x1, float y0, float y1, float z, int top_slot) {
    SkinStripSource s;
    // The sign of z picks the facing, and z = 0 counts as the front.
    const float nz = z >= 0.0f ? 1.0f : -1.0f;
    const float xs[2] = {z >= 0.0f ? x0 : x1, z >= 0.0f ? x1 : x0};  // keep the front face outward
    for (int row = 0; row < 2; ++row) {
        for (int col = 0; col < 2; ++col) {
            SkinVertexSource v;
            // The rows go bottom then top with the same column order, which gives the zigzag a
            // four-vertex strip needs.
            v.position = {xs[col], row ? y1 : y0, z};
            v.normal = {0.0f, 0.0f, nz};
            v.uv = {static_cast<float>(col), static_cast<float>(1 - row)};
            v.weights = {0, 0, 0, 0, 0, 0};
            // Puts a vertex's whole weight on one slot. The slot is an index into the packet's
            // palette, not a bone number.
            v.weights[row ? top_slot : 0] = 127;
            s.vertices.push_back(v);
        }
    }
    return s;
}

AnimKey rotation_key(float time, float axis_z_angle) { return demo_rotation_key(time, 2, axis_z_angle); }

}  // namespace

AnimKey demo_rotation_key(float time, int axis, float angle) {
    AnimKey k;
    k.time = time;
    // A unit quaternion stored x, y, z, w, which takes half the angle: a quarter turn about z
    // gives 0.7071 in both z and w. The axis must be 0 to 2, since index 3 holds w.
    k.rotation[axis] = std::sin(angle / 2.0f);
    k.rotation[3] = std::cos(angle / 2.0f);
    return k;
}

SkinnedGdeSource demo_character_source() {
    SkinnedGdeSource src;
    src.materials = {{"demo_body", 0, 0, 0}};
    Float3 world[4];
    for (std::size_t i = 0; i < 4; ++i) {
        const DemoBone& b = kBones[i];
        world[i] = b.offset;
        // Turns the offset into a model-space position by adding the parent's finished one: the
        // arm ends at (0.25, 1.0 + 0.5 + 0.35, 0) = (0.25, 1.85, 0).
        if (b.parent != 255)
            for (int k = 0; k < 3; ++k) world[i][k] += world[b.parent][k];
        SkinBoneSource bone;
        bone.parent = b.parent;
        bone.id = static_cast<std::uint8_t>(i);
        for (int k = 0; k < 3; ++k) {
            bone.rest.translation[k] = b.offset[k];
            // Elements 12 to 14 hold the translation, so undoing the rest pose is a plain
            // negation: (-0.25, -1.85, 0) for the arm. A rest rotation in kBones would need a real
            // matrix inverse.
            bone.inverse_bind[12 + k] = -world[i][k];  // rest poses only translate
        }
        src.bones.push_back(bone);
    }

    SkinPacketSource torso;  // hips to spine, front and back
    // Slot 0 is the hips and slot 1 the spine, so the lower edge stays with the hips while the
    // upper edge sways.
    torso.palette = {0, 1, 0, 0, 0, 0};
    torso.strips = {quad(-0.25f, 0.25f, 1.0f, 2.0f, 0.12f, 1), quad(-0.25f, 0.25f, 1.0f, 2.0f, -0.12f, 1)};
    SkinPacketSource head;
    // Both slots in use name the head bone, so the quad moves rigidly with it despite its split
    // weights.
    head.palette = {2, 2, 0, 0, 0, 0};
    head.strips = {quad(-0.15f, 0.15f, 2.0f, 2.35f, 0.1f, 1), quad(-0.15f, 0.15f, 2.0f, 2.35f, -0.1f, 1)};
    SkinPacketSource arm;
    arm.part = 1;
    arm.palette = {1, 3, 0, 0, 0, 0};
    arm.strips = {quad(0.25f, 0.85f, 1.75f, 1.9f, 0.05f, 1)};
    // The arm's far end follows the arm bone, its root the spine.
    for (SkinVertexSource& v : arm.strips[0].vertices) {
        // Replaces the weights from quad, which split by height, since the arm extends sideways.
        // The vertices at x = 0.85 go to slot 1, the arm bone, and those at 0.25 to slot 0, the
        // spine.
        const bool far = v.position[0] > 0.5f;
        v.weights = {static_cast<std::uint8_t>(far ? 0 : 127), static_cast<std::uint8_t>(far ? 127 : 0), 0, 0, 0, 0};
    }
    src.packets = {torso, head, arm};
    return src;
}

std::vector<std::uint8_t> demo_character_model() { return write_skinned_gde(demo_character_source()); }

std::vector<std::uint8_t> demo_character_bank() {
    const float sway = 0.17453292f;  // 10 degrees
    AnimClip idle;
    idle.name = "idle";
    idle.duration = 2.0f;
    AnimTrack spine;
    spine.bone = 1;
    spine.channels = kChannelRotation;
    // The first and last keys are equal, so the sway can repeat without a jump.
    spine.keys = {rotation_key(0.0f, -sway), rotation_key(1.0f, sway), rotation_key(2.0f, -sway)};
    AnimTrack hips;
    hips.bone = 0;
    hips.channels = kChannelTranslation;
    hips.keys.resize(2);
    // The height equals the hips' rest offset in kBones, as the translation is relative to the
    // parent and not to the rest pose.
    hips.keys[0].translation[1] = 1.0f;
    // Copied before the time and height are changed, so the two keys differ in nothing else.
    hips.keys[1] = hips.keys[0];
    hips.keys[1].time = 1.0f;
    hips.keys[1].translation[1] = 0.96f;
    idle.tracks = {spine, hips};

    AnimClip wave;
    wave.name = "wave";
    wave.duration = 1.0f;
    AnimTrack arm;
    arm.bone = 3;
    arm.channels = kChannelRotation | kChannelScale;
    arm.keys = {rotation_key(0.0f, 0.0f), rotation_key(0.5f, 1.5707964f), rotation_key(1.0f, 0.0f)};
    // The arm is stretched along x at the same moment as it reaches its quarter turn, and the
    // sound event below falls on that key too.
    arm.keys[1].scale[0] = 1.25f;
    wave.tracks = {arm};
    wave.events = {{"hello", 0.5f, kWaveSound}};
    return write_anim_bank({idle, wave});
}

std::vector<std::uint8_t> demo_character_assets() {
    // Uses the same ids and paths as add_demo_character, so the assets are identical either way.
    // Keep the two lists in step.
    return write_asset_container({{kDemoCharacterModelId, kDemoCharacterModelPath, demo_character_model()},
                                  {kDemoCharacterBankId, kDemoCharacterBankPath, demo_character_bank()}});
}

void add_demo_character(DemoDisc& disc) {
    disc.add_asset("/SP.WAD", 0, {kDemoCharacterModelId, kDemoCharacterModelPath, demo_character_model()});
    disc.add_asset("/SP.WAD", 0, {kDemoCharacterBankId, kDemoCharacterBankPath, demo_character_bank()});
}

}  // namespace pel::authoring
