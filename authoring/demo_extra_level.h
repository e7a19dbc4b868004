#pragma once
// A kit for the demo disc's further levels "/WAD/NN.WAD": a flat textured floor with its COL
// and surface table, a hero start, and what the caller adds: classes with their placements,
// trigger boxes, paths, more terrain, models in "/SP.WAD" and class records in
// "/LVL/LEVEL_NN.REL" (which also carries the weapon, armour and enemy-level tables and, after
// them, the pause menu's item runs).
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "authoring/bog_writer.h"
#include "authoring/demo_steps.h"
#include "authoring/level_wad_writer.h"
#include "formats/class_records.h"

namespace pel::authoring {

struct DemoDisc;

// Property bytes laid out by a class declaration, written by property name (a name the
// declaration lacks writes nothing).
struct DemoProperties {
    std::vector<ClassProperty> layout;
    std::vector<std::uint8_t> bytes;

    explicit DemoProperties(std::string_view declaration);
    void u32(std::string_view name, std::uint32_t value, std::uint32_t element = 0);
    void f32(std::string_view name, float value, std::uint32_t element = 0);
};

// A placement: class row and instance index within it.
struct DemoPlacement {
    std::size_t cls = 0;
    std::size_t index = 0;
};

// Where the written section put each placement, area and path.
struct DemoExtraLayout {
    const BogContents& bog;
    BogLayout layout;

    std::uint32_t uid(DemoPlacement p) const;       // the instance's uid (its record offset)
    std::uint32_t area(std::size_t index) const;    // the trigger's id
    std::uint32_t path(std::size_t index) const;    // the curve's id
};

// A level's archive is "/WAD/NN.WAD" and its module "/LVL/LEVEL_NN.REL": the catalogue and the
// level loop read its number from the name.
std::string demo_extra_level_path(int number);
std::string demo_extra_module_path(int number);

// Asset ids reserved for level N's own models, collisions and banks (k below 0x1000).
constexpr std::uint32_t demo_extra_asset_id(int number, std::uint32_t k) {
    return 0xDE400000u | (static_cast<std::uint32_t>(number) & 0xFFu) << 12 | (k & 0xFFFu);
}

// An animation bank of clips that raise the hips bone from 1 to end_height over the duration.
struct DemoClip {
    std::string name;
    float duration = 1.0f;
    float end_height = 1.0f;
};
std::vector<std::uint8_t> demo_clip_bank(const std::vector<DemoClip>& clips);

// A horizontal quad from (x0, z0) to (x1, z1) at height y, facing up.
DemoQuad demo_floor_quad(float x0, float z0, float x1, float z1, float y, std::uint32_t surface = 1);

// A class record of a level module: its name and property declaration; an enemy class
// carries the reward blocks that make its placements enemies.
struct DemoClassRecord {
    std::string name;
    std::string declaration;
    bool enemy = false;
};

struct DemoExtraLevel {
    int number = 2;  // 2 to 99
    // Drawn and colliding terrain; starts as a 60 x 60 floor at y 0 centred on the origin.
    std::vector<DemoQuad> terrain;
    // The hero start object (and the "Vandrel" placement) stand here, facing the yaw.
    std::array<float, 3> hero_start{0.0f, 1.0f, 0.0f};
    float hero_yaw = 0.0f;
    // Free to edit past its first two class rows (the start object and the hero).
    BogContents bog;
    std::vector<DemoClassRecord> records;
    std::vector<LevelAsset> shared_models;  // go to "/SP.WAD" section 0
    std::vector<LevelAsset> level_models;   // go to the level's own archive, section 0

    explicit DemoExtraLevel(int level_number);

    // A class record of the level's module; its instance size follows the declaration.
    void declare(std::string name, std::string declaration);
    // The same with the enemy reward blocks (bolts and experience per level).
    void declare_enemy(std::string name, std::string declaration);
    // The class row of a class id (added with its variants, and its name among the texts, if new).
    std::size_t class_named(std::string_view name, std::vector<BogVariant> variants = {});
    // A placement; without properties, a declared class gets zeroed bytes of its size.
    DemoPlacement place(std::string_view name, const Mat4& transform, std::uint32_t variant = 0,
                        std::vector<std::uint8_t> properties = {});
    DemoPlacement place_at(std::string_view name, float x, float y, float z, std::uint32_t variant = 0);
    // A box trigger from its centre and half size {x, y, z, hx, hy, hz}; returns its index.
    std::size_t area(const std::array<float, 6>& box);
    // A curve through the points; returns its index.
    std::size_t path(std::string name, const std::vector<std::array<float, 3>>& points);
    // Writes a placement's properties (by its declared class's names) once uids, area ids and
    // path ids are known; steps run in the order given, after everything is placed.
    void link(DemoPlacement p, std::function<void(DemoProperties&, const DemoExtraLayout&)> write);
    // A model (or COL, or bank) for "/SP.WAD", named by its file name ("door.mb.gde"); the
    // textured demo cube when bytes are empty.
    void shared_model(std::uint32_t id, std::string name, std::vector<std::uint8_t> bytes = {});
    // The same model in the level's own archive too, where the mechanism set looks for rigid models.
    void level_model(std::uint32_t id, std::string name, std::vector<std::uint8_t> bytes = {});

    const DemoClassRecord* record(std::string_view name) const;

private:
    struct Link {
        DemoPlacement placement;
        std::string declaration;
        std::function<void(DemoProperties&, const DemoExtraLayout&)> write;
    };
    std::vector<Link> links_;
    friend std::vector<std::uint8_t> demo_extra_bog(DemoExtraLevel& level);
};

// The level's BOG section with the hero start and every link filled.
std::vector<std::uint8_t> demo_extra_bog(DemoExtraLevel& level);
// The level's archive sections: textures, terrain, COL, BOG, surface table.
LevelSections demo_extra_level_sections(DemoExtraLevel& level);
// Adds the archive, the module and the shared models to the disc (after add_demo_level).
void add_demo_extra_level(DemoDisc& disc, DemoExtraLevel level);

}  // namespace pel::authoring
