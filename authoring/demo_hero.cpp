/*
 * Generates the hero's assets from code: rigged strip models, small pictures, clip banks and a
 * minimal ELF executable with a skin table. The rows of demo_skin_rows are used twice, for the
 * table in the executable and for the positions in "/ART/HEROSKIN.PAK", so both must come from
 * that one function. Models refer to textures by id, and add_demo_hero stores pictures under those
 * ids in "/GLOBAL.WAD".
 */
#include "authoring/demo_hero.h"

#include <algorithm>

#include "authoring/anim_bank_writer.h"
#include "authoring/demo_disc.h"
#include "authoring/demo_text_rel.h"
#include "authoring/gim_writer.h"
#include "authoring/pakk_writer.h"
#include "authoring/skinned_gde_writer.h"

namespace pel::authoring {
namespace {

constexpr const char* kAssetDir = "C:\\pel\\chars\\";

// Derives an 8 x 8 picture from the seed so that textures can be told apart. Each channel keeps
// its low byte: seed 258 gives red from 74 to 137 across the pixels, green 22 and blue 1.
std::vector<std::uint8_t> solid_picture(std::uint32_t seed) {
    std::vector<std::uint8_t> rgba(8 * 8 * 4);
    for (std::size_t p = 0; p < 64; ++p) {
        rgba[4 * p + 0] = std::uint8_t(seed * 37 + p);
        rgba[4 * p + 1] = std::uint8_t(seed * 11);
        rgba[4 * p + 2] = std::uint8_t(seed >> 8);
        rgba[4 * p + 3] = 0x80;
    }
    return write_gim_rgba(8, 8, rgba);
}

// Writes a little-endian word at a byte offset, first extending the buffer with zeros if the word
// would pass its end.
void put_u32_growing(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    if (b.size() < at + 4) b.resize(at + 4);
    for (int i = 0; i < 4; ++i) b[at + i] = std::uint8_t(v >> (8 * i));
}

}  // namespace

namespace {

// A bone of a demo rig: its parent and its rest offset from it.
struct RigBone {
    // Has to be a lower index than the bone itself, because world positions are summed in one
    // forward pass. It is ignored for bone 0.
    std::size_t parent = 0;
    Float3 offset{0, 0, 0};
};

// Builds one packet per mesh but one material per distinct texture id. Ids {A, 0, B, A} give three
// materials and four packets, the last of which shares material 0 with the first.
std::vector<std::uint8_t> rigged_model(const std::vector<std::uint32_t>& mesh_textures, const std::vector<RigBone>& rig) {
    SkinnedGdeSource src;
    std::vector<std::uint32_t> materials;  // texture id per material
    for (std::uint32_t id : mesh_textures)
        if (std::find(materials.begin(), materials.end(), id) == materials.end()) materials.push_back(id);
    for (std::uint32_t id : materials) {
        SkinMaterialSource m;
        m.name = id ? "skin_" + std::to_string(id) : "plain";
        if (id) {
            // Slots count only textured materials, so an id of 0 in between leaves no gap in the
            // texture list.
            m.texture_slot = std::uint16_t(src.textures.size());
            src.textures.push_back(id);
        } else {
            m.kind = 0;
            m.textured = 0;
        }
        src.materials.push_back(m);
    }
    std::vector<Float3> world(rig.size());
    for (std::size_t i = 0; i < rig.size(); ++i) {
        SkinBoneSource b;
        b.id = std::uint8_t(i);
        // The root keeps the default parent of SkinBoneSource. Indices are stored in one byte,
        // which limits a rig to 256 bones.
        b.parent = i == 0 ? b.parent : std::uint8_t(rig[i].parent);
        for (int k = 0; k < 3; ++k) {
            world[i][k] = rig[i].offset[k] + (i == 0 ? 0.0f : world[rig[i].parent][k]);
            b.rest.translation[k] = rig[i].offset[k];
            // The rig has no rest rotation, so the inverse bind is just the negated world position
            // in the translation elements: a root at (0, 1, 0) gets (0, -1, 0).
            b.inverse_bind[12 + k] = -world[i][k];
        }
        src.bones.push_back(b);
    }
    for (std::size_t m = 0; m < mesh_textures.size(); ++m) {
        SkinPacketSource packet;
        packet.material = std::uint8_t(std::find(materials.begin(), materials.end(), mesh_textures[m]) - materials.begin());
        // Every palette entry is bone 0, so the mesh follows the root whichever entry a vertex
        // uses.
        packet.palette = {0, 0, 0, 0, 0, 0};
        SkinStripSource strip;
        // Strips are 0.2 wide and start 0.25 apart, so meshes stand side by side with a gap of
        // 0.05: the first covers x -0.5 to -0.3, the second starts at -0.25.
        const float x0 = -0.5f + 0.25f * float(m);
        for (int row = 0; row < 2; ++row) {
            for (int col = 0; col < 2; ++col) {
                SkinVertexSource v;
                v.position = {x0 + 0.2f * float(col), 0.5f + 1.0f * float(row), 0.1f};
                v.normal = {0, 0, 1};
                // v runs against the height, with 1 on the lower row and 0 on the upper.
                v.uv = {float(col), float(1 - row)};
                strip.vertices.push_back(v);
            }
        }
        packet.strips = {strip};
        src.packets.push_back(packet);
    }
    return write_skinned_gde(src);
}

}  // namespace

std::vector<std::uint8_t> demo_skinned_model(const std::vector<std::uint32_t>& mesh_textures, std::size_t bones) {
    // A root at the hips; bone 5 the back, 52 the shoulder and 56 the hand on it.
    std::vector<RigBone> rig(bones);
    for (std::size_t i = 0; i < bones; ++i) {
        if (i == 0) {
            rig[i].offset = {0, 1, 0};
        } else {
            // Apart from the hand, each bone hangs directly on the root. The hand's world position
            // adds up along its chain: (0, 1, 0) + (0.2, 0.4, 0) + (0.3, 0, 0) = (0.5, 1.4, 0).
            rig[i].parent = i == 56 && bones > 52 ? 52 : 0;
            rig[i].offset = i == 5 ? Float3{0, 0.3f, -0.15f} : i == 52 ? Float3{0.2f, 0.4f, 0} : i == 56 ? Float3{0.3f, 0, 0}
                                                                                                        : Float3{0, 0, 0};
        }
    }
    return rigged_model(mesh_textures, rig);
}

std::vector<std::uint8_t> demo_wrench_model() {
    // The grip at the root; a chain through the handle to its neck (bone 3) and on
    // along the shaft to the head (bone 9).
    std::vector<RigBone> rig(kDemoWrenchBones);
    for (std::size_t i = 1; i < rig.size(); ++i) {
        // A plain chain, so offsets add up: bones 1 to 3 each take a third of the way to the neck,
        // bones 4 to 9 each a sixth of the way from there to the head. Changing the bone numbers
        // means changing both divisors.
        rig[i].parent = i - 1;
        for (int k = 0; k < 3; ++k)
            rig[i].offset[k] = i <= 3 ? kDemoWrenchNeck[k] / 3.0f : (kDemoWrenchHead[k] - kDemoWrenchNeck[k]) / 6.0f;
    }
    return rigged_model(demo_wrench_mesh_textures(), rig);
}

std::vector<std::uint32_t> demo_hero_mesh_textures() {
    // The body texture twice (one index), an untextured mesh, the face.
    return {kDemoHeroBodyTexture, 0, kDemoHeroFaceTexture, kDemoHeroBodyTexture};
}
std::vector<std::uint32_t> demo_blaster_mesh_textures() { return {kDemoBlasterTexture}; }
std::vector<std::uint32_t> demo_wrench_mesh_textures() { return {kDemoHeroBodyTexture}; }  // reuses the body's
std::vector<std::uint32_t> demo_pack_mesh_textures() { return {kDemoPackTexture, kDemoBlasterTexture}; }
std::vector<std::uint32_t> demo_rotorpack_mesh_textures() { return {0}; }
std::vector<std::uint32_t> demo_skin_mesh_textures(int skin) {
    if (skin == 0) return demo_hero_mesh_textures();
    // Its own body texture, twice, and the standard face.
    const std::uint32_t own = kDemoSkinTextureBase + std::uint32_t(skin);
    return {own, 0, kDemoHeroFaceTexture, own};
}

std::vector<std::uint8_t> demo_clip_bank(const std::vector<std::string>& names, float root_height) {
    AnimBank bank;
    for (const std::string& name : names) {
        AnimClip clip;
        clip.name = name;
        clip.duration = name == "THROW" ? 3.9333334f : 1.0f;
        AnimTrack root;
        root.bone = 0;
        root.channels = kChannelTranslation;
        root.keys.resize(2);
        root.keys[0].translation[1] = root_height;
        // Copied first so that the two keys differ only in time and height.
        root.keys[1] = root.keys[0];
        root.keys[1].time = clip.duration;
        // A small shift gives each clip visible motion: IDLE sinks by 0.02, the others rise by
        // 0.02.
        root.keys[1].translation[1] = root_height + (name == "IDLE" ? -0.02f : 0.02f);
        clip.tracks = {root};
        if (name == "RUN") clip.events = {{"step", 0.5f, kDemoHeroRunSound}};
        bank.push_back(clip);
    }
    return write_anim_bank(bank);
}

// A clip's position in the list is its index in the bank, so the named ones must keep their
// numbers; the rest are fillers such as "CLIP_1".
std::vector<std::string> demo_hero_clip_names() {
    std::vector<std::string> names(100);
    for (std::size_t i = 0; i < names.size(); ++i) names[i] = "CLIP_" + std::to_string(i);
    const std::pair<std::size_t, const char*> known[] = {
        {0, "IDLE"},       {3, "RUN"},          {4, "JUMP"},        {5, "FALL"},         {7, "DOUBLE_JUMP"},
        {8, "HIGH_JUMP"},  {9, "LONG_JUMP"},    {10, "SLAM"},       {11, "GLIDE"},       {12, "COMBO_1"},
        {13, "COMBO_2"},   {14, "COMBO_3"},     {15, "CROUCH"},     {18, "HIT"},         {26, "FIRE"},
        {34, "SLIDE"},     {35, "WADE"},        {36, "TREAD"},      {37, "WATER_EXIT"},  {38, "SWIM"},
        {41, "GRIP_RUN"},  {55, "THROW"},       {57, "HOOK_FIRE"},  {59, "HOOK_SWING"},  {62, "DEATH"},
        {66, "GRIND"},     {67, "GRIND_LEFT"},  {68, "GRIND_RIGHT"}, {69, "GRIND_JUMP"}, {70, "GRIND_ATTACK"},
    };
    for (const auto& [i, name] : known) names[i] = name;
    return names;
}

// Each row holds a model entry and a picture entry of the skin archive, counted from 1, with 0 for
// no picture. Row 3 is {33, 43}, which means elements 32 and 42.
std::array<std::array<std::uint32_t, 2>, 7> demo_skin_rows() {
    std::array<std::array<std::uint32_t, 2>, 7> rows{};
    rows[0] = {30, 0};  // the standard model, entry 29
    for (std::uint32_t n = 1; n < 7; ++n) rows[n] = {30 + n, 40 + n};
    return rows;
}

std::vector<std::vector<std::uint8_t>> demo_hero_skin_entries() {
    std::vector<std::vector<std::uint8_t>> entries(56);
    // Two-byte fillers keep unused entries distinct and non-empty, and hold the numbering in
    // place.
    for (std::size_t i = 0; i < entries.size(); ++i) entries[i] = {std::uint8_t('e'), std::uint8_t(i)};
    const auto rows = demo_skin_rows();
    for (int n = 0; n < 7; ++n) {
        entries[rows[n][0] - 1] = demo_skinned_model(demo_skin_mesh_textures(n));
        // The standard skin has no picture here; its textures are among those that add_demo_hero
        // puts in "/GLOBAL.WAD".
        if (rows[n][1]) entries[rows[n][1] - 1] = solid_picture(kDemoSkinTextureBase + std::uint32_t(n));
    }
    return entries;
}

std::vector<std::uint8_t> demo_boot_executable(const std::array<std::array<std::uint32_t, 2>, 7>& rows) {
    // The image ends right after the table, which has 24 bytes per row. Only the first two words
    // of a row are filled below and the other 16 bytes stay zero.
    std::vector<std::uint8_t> exe(kDemoSkinTableAt + 24 * rows.size());
    const std::uint8_t ident[16] = {0x7F, 'E', 'L', 'F', 1, 1, 1, 0};  // 32-bit, little-endian
    std::copy(std::begin(ident), std::end(ident), exe.begin());
    exe[16] = 2;     // executable
    exe[18] = 8;     // MIPS
    put_u32_growing(exe, 20, 1);
    put_u32_growing(exe, 24, kDemoExeSegmentAddress);  // entry point
    put_u32_growing(exe, 28, 52);                      // program headers follow the ELF header
    exe[40] = 52;    // header size
    exe[42] = 32;    // program header size
    exe[44] = 1;     // one program header
    // The segment runs to the end of the image so that the skin table is loaded with it. Its size
    // must be taken from the full buffer, and file and memory size are equal.
    const std::uint32_t segment_size = std::uint32_t(exe.size()) - kDemoExeSegmentOffset;
    put_u32_growing(exe, 52, 1);  // loadable
    put_u32_growing(exe, 56, kDemoExeSegmentOffset);
    put_u32_growing(exe, 60, kDemoExeSegmentAddress);
    put_u32_growing(exe, 64, kDemoExeSegmentAddress);
    put_u32_growing(exe, 68, segment_size);
    put_u32_growing(exe, 72, segment_size);
    // Read, write and execute permission.
    put_u32_growing(exe, 76, 7);
    put_u32_growing(exe, 80, 0x10);
    for (std::size_t n = 0; n < rows.size(); ++n) {
        put_u32_growing(exe, kDemoSkinTableAt + 24 * n, rows[n][0]);
        put_u32_growing(exe, kDemoSkinTableAt + 24 * n + 4, rows[n][1]);
    }
    return exe;
}

void add_demo_hero(DemoDisc& disc) {
    disc.add("/ZORQ_512.01", demo_boot_executable(demo_skin_rows()));
    disc.add("/ART/HEROSKIN.PAK", write_pakk(demo_hero_skin_entries()));

    const auto add = [&](std::uint32_t id, const std::string& name, std::vector<std::uint8_t> data) {
        disc.add_asset("/GLOBAL.WAD", 0, {id, kAssetDir + name, std::move(data)}, "C:\\pel\\wad\\global.wad");
    };
    // Raised before each use, so the first asset gets 0x7E0B0001. Textures below keep their own
    // ids instead, because the models look them up by those.
    std::uint32_t id = 0x7E0B0000;
    add(++id, "VandrelStdMaster.mb.anim", demo_clip_bank(demo_hero_clip_names()));
    add(++id, "BlasterMaster.mb.ps2.gde", demo_skinned_model(demo_blaster_mesh_textures(), 8));
    add(++id, "WrenchDefaultMaster.mb.ps2.gde", demo_wrench_model());
    add(++id, "GorbuPackMaster.mb.ps2.gde", demo_skinned_model(demo_pack_mesh_textures(), 6));
    add(++id, "RotorpackMaster.mb.ps2.gde", demo_skinned_model(demo_rotorpack_mesh_textures(), 5));
    add(++id, "GorbuPackMaster.mb.anim", demo_clip_bank({"IDLE", "RUN", "JUMP", "GLIDE", "FALL"}));
    add(++id, "RotorpackMaster.mb.anim",
        demo_clip_bank({"IDLE", "OPEN", "SPIN", "HOVER", "CLOSE", "BOOST", "FOLD"}));
    add(++id, "BlasterMaster.mb.anim", demo_clip_bank({"IDLE", "FIRE", "RAISE", "LOWER"}));
    // Root height 0 matches the wrench rig, whose root lies at the origin.
    add(++id, "WrenchDefaultMaster.mb.anim", demo_clip_bank({"IDLE", "SWING_1", "SWING_2", "SWING_3", "THROW"}, 0.0f));
    for (std::uint32_t tex : {kDemoHeroBodyTexture, kDemoHeroFaceTexture, kDemoBlasterTexture, kDemoPackTexture})
        add(tex, "tex_" + std::to_string(tex) + ".gim", solid_picture(tex));
    for (std::size_t i = 0; i < kDemoEffectTextureIds.size(); ++i)
        add(kDemoEffectTextureIds[i], "fx_" + std::to_string(i) + ".gim", solid_picture(kDemoEffectTextureIds[i]));
}

}  // namespace pel::authoring
