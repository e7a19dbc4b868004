/*
 * Builds demo level 01 from flat quads and hands its assets to the disc. One list of quads feeds
 * two writers: scaled strips for the drawn terrain, and indexed triangles for the collision, which
 * adds the movement course and the ceilings to that list. demo_level_sections gathers pictures,
 * models, shell, collision, BOG data and surface table into numbered sections, and add_demo_level
 * passes them on under their section index. The model, collision and surface writers are exported
 * for the other demo levels.
 */
#include "authoring/demo_level.h"

#include <array>
#include <string>

#include "authoring/byte_writer.h"
#include "authoring/col_writer.h"
#include "authoring/demo_bog.h"
#include "authoring/demo_disc.h"
#include "authoring/demo_models.h"
#include "authoring/demo_rides.h"
#include "authoring/demo_steps.h"
#include "authoring/demo_world.h"
#include "authoring/gde_writer.h"

namespace pel::authoring {
namespace {

using Point = std::array<float, 3>;

// Static models hold positions in steps of 1/100 unit and texture coordinates in 1/256.
constexpr float kStaticStep = 100.0f;
constexpr float kStaticUv = 256.0f;

using Quad = DemoQuad;

// The walkable terrain: a 40 x 40 floor, a ramp rising 5 over 10 along +z, a 6-high wall at x = 15,
// then the step blocks.
std::vector<Quad> terrain_quads() {
    std::vector<Quad> quads = {
        {{{-20, 0, -20}, {-20, 0, 20}, {20, 0, -20}, {20, 0, 20}}, kDemoFloorSurface},
        {{{-5, 0, 5}, {-5, 5, 15}, {5, 0, 5}, {5, 5, 15}}, kDemoRampSurface},
        {{{15, 0, -10}, {15, 6, -10}, {15, 0, 10}, {15, 6, 10}}, kDemoWallSurface},
    };
    for (const Quad& q : demo_step_quads()) quads.push_back(q);
    return quads;
}

// The collision also holds the hero's movement course.
std::vector<Quad> collision_quads() {
    std::vector<Quad> quads = terrain_quads();
    for (const Quad& q : demo_world_quads()) quads.push_back(q);
    for (const Quad& q : demo_ceiling_quads()) quads.push_back(q);
    return quads;
}

// The corners go out in quad order, which zigzags across the face as a strip needs. The casts
// truncate towards zero into 16 bits, so a position must stay within about 327 units of the
// origin; the shell's 150 becomes 15000.
GdeStrip static_strip(const Quad& q, float uv_scale) {
    GdeStrip s;
    for (const Point& p : q.corner) {
        GdeVertex v;
        v.x = static_cast<std::int16_t>(p[0] * kStaticStep);
        v.y = static_cast<std::int16_t>(p[1] * kStaticStep);
        v.z = static_cast<std::int16_t>(p[2] * kStaticStep);
        v.u = static_cast<std::int16_t>(p[0] * uv_scale * kStaticUv);
        // Height is added to z so that a face with constant z still changes v from bottom to top.
        // The ramp corner (-5, 5, 15) at scale 0.25 gives 20 * 0.25 * 256 = 1280, or five repeats.
        v.v = static_cast<std::int16_t>((p[2] + p[1]) * uv_scale * kStaticUv);
        s.vertices.push_back(v);
    }
    return s;
}

// The strips share one material and one texture id in a single level of detail, so a shape with
// two textures needs two models.
std::vector<std::uint8_t> static_model(const std::vector<GdeStrip>& strips, std::uint32_t texture_id) {
    GdeSpec def;
    def.type = 0x10000000;
    def.materials.push_back({"demo_ground", 1, true, 0, 0});
    def.texture_ids.push_back(texture_id);
    def.lods.push_back({1.0f, {{0, 0, vif_strips(strips)}}});
    return write_gde(def).bytes;
}

std::vector<std::uint8_t> terrain_model() { return demo_static_model(terrain_quads(), 0.25f, kDemoTextureId); }

// Four inward-facing walls around the level, 150 units out.
std::vector<std::uint8_t> shell_model() {
    const float r = 150, h = 80;
    // The corner order turns each wall inwards: the first three corners of the +z wall give a
    // normal along -z. Surface 0 is a filler, because static_strip reads only the corners.
    const Quad sides[] = {
        {{{-r, -h, r}, {-r, h, r}, {r, -h, r}, {r, h, r}}, 0},
        {{{r, -h, -r}, {r, h, -r}, {-r, -h, -r}, {-r, h, -r}}, 0},
        {{{r, -h, r}, {r, h, r}, {r, -h, -r}, {r, h, -r}}, 0},
        {{{-r, -h, -r}, {-r, h, -r}, {-r, -h, r}, {-r, h, r}}, 0},
    };
    // At scale 0.01 the texture repeats every 100 units, three times along a wall. The id is that
    // of the second picture in demo_level_sections.
    return demo_static_model({std::begin(sides), std::end(sides)}, 0.01f, kDemoTextureId + 1);
}

}  // namespace

std::vector<std::uint8_t> demo_static_model(const std::vector<DemoQuad>& quads, float uv_scale, std::uint32_t texture_id) {
    std::vector<GdeStrip> strips;
    for (const Quad& q : quads) strips.push_back(static_strip(q, uv_scale));
    return static_model(strips, texture_id);
}

std::vector<std::uint8_t> demo_col(const std::vector<DemoQuad>& quads) {
    std::vector<Point> vertices;
    std::vector<ColTriangle> triangles;
    for (const Quad& q : quads) {
        // Quads don't share vertices, so quad n starts at index 4n. Indices are 16 bits wide,
        // which limits one call to 16384 quads.
        const auto base = static_cast<std::uint16_t>(vertices.size());
        for (const Point& p : q.corner) vertices.push_back(p);
        // Wound so that the floor and the ramp face up.
        triangles.push_back({base, static_cast<std::uint16_t>(base + 1), static_cast<std::uint16_t>(base + 2), q.surface});
        // Runs the shared edge the other way, so both halves face the same side: the second quad
        // yields 4 5 6 and 6 5 7.
        triangles.push_back({static_cast<std::uint16_t>(base + 2), static_cast<std::uint16_t>(base + 1),
                             static_cast<std::uint16_t>(base + 3), q.surface});
    }
    return write_col(make_col_model(vertices, triangles));
}

std::vector<std::uint8_t> demo_surface_table() {
    ByteWriter w;
    w.raw("STD ", 4);
    // These two values are literals and don't follow the size of ids; each surface then takes 16
    // bytes.
    w.u32(3);
    w.u32(3);
    const std::uint32_t ids[] = {kDemoFloorSurface, kDemoRampSurface, kDemoWallSurface};
    for (std::uint32_t id : ids) {
        w.u32(id);
        w.u16(id == kDemoWallSurface ? 0x4 : 0x1);
        w.u16(0);
        w.u32(100 + id);
        w.u32(0);
    }
    return w.bytes;
}

LevelSections demo_level_sections() {
    LevelSections s;
    static const char* picture_names[] = {"checker", "gradient", "ring", "ramp"};
    const auto pictures = demo_pictures();
    // picture_names has four entries, so demo_pictures may return no more than four pictures.
    for (std::size_t i = 0; i < pictures.size(); ++i)
        s[0].push_back({kDemoTextureId + static_cast<std::uint32_t>(i),
                        std::string("C:\\pel\\demo01\\tex\\") + picture_names[i] + ".gim", pictures[i]});
    s[0].push_back({kDemoTerrainId, "C:\\pel\\demo01\\terrain.mb.gde", terrain_model()});
    const auto cube = demo_textured_model_asset();
    s[0].push_back({kDemoModelId, "C:\\pel\\demo01\\cube.mb.gde", cube});
    s[0].push_back({kDemoCrateModelId, "C:\\pel\\props\\crate.mb.gde", cube});
    s[0].push_back({kDemoBoltModelId, "C:\\pel\\props\\bolt.mb.gde", cube});
    s[1].push_back({kDemoShellId, "C:\\pel\\demo01\\sky_shell.mb.gde", shell_model()});
    s[2].push_back({kDemoTerrainColId, "C:\\pel\\demo01\\terrain.col", demo_col(collision_quads())});
    s[3].push_back({0, "C:\\pel\\demo01\\demo01.bog", demo_bog_section()});
    s[4].push_back({0, "C:\\pel\\demo01\\surfaces.std", demo_surface_table()});
    return s;
}

void add_demo_level(DemoDisc& disc) {
    const LevelSections level = demo_level_sections();
    for (std::size_t section = 0; section < level.size(); ++section)
        for (const LevelAsset& asset : level[section])
            disc.add_asset(kDemoLevelPath, static_cast<int>(section), asset, "C:\\pel\\wad\\demo01.wad");
    // The shared archives exist from the start; other demo parts add their assets to them.
    disc.archives.try_emplace("/SP.WAD", DemoDisc::Archive{"C:\\pel\\wad\\sp.wad", {}});
    // try_emplace leaves an archive that is already there untouched, so assets added to it earlier
    // survive.
    disc.archives.try_emplace("/GLOBAL.WAD", DemoDisc::Archive{"C:\\pel\\wad\\global.wad", {}});
}

}  // namespace pel::authoring
