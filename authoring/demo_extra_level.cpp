/*
 * Turns a level description into an archive, a module and shared models. The DemoExtraLevel
 * constructor sets up the floor and the two hero rows; callers then declare classes, place
 * instances and register links, and add_demo_extra_level writes the result. Placements, areas and
 * paths are handed out as indices, so rows may be appended but not reordered. Links wait until the
 * end because they need offsets from a written section, which is why demo_extra_bog writes it
 * twice.
 */
#include "authoring/demo_extra_level.h"

#include <array>
#include <cstring>

#include "authoring/anim_bank_writer.h"
#include "authoring/demo_disc.h"
#include "authoring/demo_enemies.h"
#include "authoring/demo_hud.h"
#include "authoring/demo_level.h"
#include "authoring/demo_models.h"
#include "authoring/demo_text_rel.h"
#include "authoring/demo_world.h"
#include "authoring/rel_writer.h"
#include "formats/name_hash.h"

namespace pel::authoring {
namespace {

// Keeps the last two digits, so 7 gives "07" and 107 gives "07" too; negative numbers give "00".
std::string two_digits(int number) {
    const int n = number < 0 ? 0 : number % 100;
    return {static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)};
}

// Rounds the parsed size up to whole words, so 5 bytes become 8. DemoProperties rounds the same
// way; the two must agree, or filling a link would change the size of an instance and shift the
// layout.
std::uint32_t declared_size(std::string_view declaration) {
    std::vector<ClassProperty> layout;
    std::uint32_t size = 0;
    parse_class_declaration(declaration.data(), declaration.size(), layout, size);
    return (size + 3) / 4 * 4;
}

// Instance records are numbered through all class rows in order. With one instance each in rows 0
// and 1, the first instance of row 2 has index 2.
std::size_t global_index(const BogContents& s, DemoPlacement p) {
    std::size_t n = 0;
    for (std::size_t c = 0; c < p.cls; ++c) n += s.classes[c].instances.size();
    return n + p.index;
}

std::vector<std::uint8_t> level_module(const DemoExtraLevel& level) {
    RelWriter w;
    std::array<float, 11> bolts{};
    std::array<float, 11> experience{};
    bolts.fill(kDemoEnemyBoltScale);
    experience.fill(kDemoEnemyExperienceScale);
    for (const DemoClassRecord& r : level.records) {
        RelClassSpec cls{r.name, r.declaration, declared_size(r.declaration), 0, {}, {}, {}};
        // Other classes keep empty reward blocks, and this difference is what marks a record as an
        // enemy.
        if (r.enemy) {
            cls.level_block_1 = bolts;
            cls.level_block_2 = experience;
        }
        w.add_class(cls);
    }
    w.add_enemy_levels(demo_enemy_levels());
    w.add_weapon_tables(demo_weapon_tables());
    w.add_armor_block(demo_armor_table());
    // The pause menu's item lists, as every level module carries them (level 01's are written with its HUD).
    std::vector<std::uint8_t> module = w.take();
    // The runs start at a fixed gap past the module's size rounded up to 64: a module of 130 bytes
    // puts them at 192 plus the gap.
    put_demo_pause_menu_runs(module, (module.size() + 63) / 64 * 64 + kDemoPauseMenuRunsGap);
    return module;
}

}  // namespace

DemoProperties::DemoProperties(std::string_view declaration) {
    std::uint32_t size = 0;
    parse_class_declaration(declaration.data(), declaration.size(), layout, size);
    bytes.assign((size + 3) / 4 * 4, 0);
}

void DemoProperties::u32(std::string_view name, std::uint32_t value, std::uint32_t element) {
    for (const ClassProperty& p : layout) {
        if (p.name != name) continue;
        // One-byte properties take only the low byte of the value; the others take four bytes,
        // lowest first.
        const std::size_t size = p.element_size == 1 ? 1 : 4;
        // The element number steps through an array property: element 2 of a four-byte property at
        // offset 8 is written at 16. A write past the buffer throws through at().
        const std::size_t at = p.offset + size * element;
        for (std::size_t k = 0; k < size; ++k) bytes.at(at + k) = static_cast<std::uint8_t>(value >> (8 * k));
        return;
    }
}

void DemoProperties::f32(std::string_view name, float value, std::uint32_t element) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, 4);
    u32(name, bits, element);
}

std::uint32_t DemoExtraLayout::uid(DemoPlacement p) const { return layout.instance_records.at(global_index(bog, p)); }
std::uint32_t DemoExtraLayout::area(std::size_t index) const { return layout.trigger_records.at(index); }
std::uint32_t DemoExtraLayout::path(std::size_t index) const { return layout.curve_rows.at(index); }

std::string demo_extra_level_path(int number) { return "/WAD/" + two_digits(number) + ".WAD"; }
std::string demo_extra_module_path(int number) { return "/LVL/LEVEL_" + two_digits(number) + ".REL"; }

// Each clip holds a single track on bone 0 with two keys, the second at the clip's full duration.
std::vector<std::uint8_t> demo_clip_bank(const std::vector<DemoClip>& clips) {
    AnimBank bank;
    for (const DemoClip& c : clips) {
        AnimClip clip;
        clip.name = c.name;
        clip.duration = c.duration;
        AnimTrack hips;
        hips.bone = 0;
        hips.channels = kChannelTranslation;
        hips.keys.resize(2);
        hips.keys[0].translation[1] = 1.0f;
        hips.keys[1].time = c.duration;
        hips.keys[1].translation[1] = c.end_height;
        clip.tracks = {hips};
        bank.push_back(clip);
    }
    return write_anim_bank(bank);
}

DemoQuad demo_floor_quad(float x0, float z0, float x1, float z1, float y, std::uint32_t surface) {
    // Corners run in zigzag order. In the first three, the edge towards z1 crossed with the edge
    // towards x1 points to +y, so swapping corners would turn the face down.
    return {{{x0, y, z0}, {x0, y, z1}, {x1, y, z0}, {x1, y, z1}}, surface};
}

DemoExtraLevel::DemoExtraLevel(int level_number) : number(level_number) {
    terrain.push_back(demo_floor_quad(-30, -30, 30, 30, 0, kDemoFloorSurface));
    bog.ambient = {64, 64, 64, 128};
    bog.directional.push_back({-0.4f, -0.8f, -0.4f, 0x80707080u});
    // The hero's start object and the hero are the first two rows; their one instance each
    // takes the start when written.
    bog.classes.push_back({kDemoStartClassId, 0, 0, {}, {{identity_matrix(), 0, {}}}});
    // Must directly follow the start object so that the hero gets row 1; demo_extra_bog addresses
    // both rows by number.
    class_named("Vandrel");
    bog.classes[1].instances.push_back({identity_matrix(), 0, {}});
}

// The pointer leads into records, so a later declare may invalidate it.
const DemoClassRecord* DemoExtraLevel::record(std::string_view name) const {
    for (const DemoClassRecord& r : records)
        if (r.name == name) return &r;
    return nullptr;
}

void DemoExtraLevel::declare(std::string name, std::string declaration) {
    records.push_back({std::move(name), std::move(declaration), false});
}

void DemoExtraLevel::declare_enemy(std::string name, std::string declaration) {
    records.push_back({std::move(name), std::move(declaration), true});
}

// Rows are matched by the hash of the name. If the class already has a row, the variants passed
// here are dropped, so the first call for a class has to bring them.
std::size_t DemoExtraLevel::class_named(std::string_view name, std::vector<BogVariant> variants) {
    const std::uint32_t id = hash_name(std::string(name));
    for (std::size_t i = 0; i < bog.classes.size(); ++i)
        if (bog.classes[i].class_id == id) return i;
    bog.classes.push_back({id, 0, 0, std::move(variants), {}});
    bog.texts.emplace_back(name);
    return bog.classes.size() - 1;
}

DemoPlacement DemoExtraLevel::place(std::string_view name, const Mat4& transform, std::uint32_t variant,
                                    std::vector<std::uint8_t> properties) {
    const std::size_t c = class_named(name);
    // The zeroed bytes depend on the record, so a class must be declared before it is placed;
    // otherwise the instance keeps no properties.
    if (properties.empty())
        if (const DemoClassRecord* r = record(name)) properties.assign(declared_size(r->declaration), 0);
    bog.classes[c].instances.push_back({transform, variant, std::move(properties)});
    return {c, bog.classes[c].instances.size() - 1};
}

DemoPlacement DemoExtraLevel::place_at(std::string_view name, float x, float y, float z, std::uint32_t variant) {
    return place(name, translation_matrix(x, y, z), variant);
}

std::size_t DemoExtraLevel::area(const std::array<float, 6>& b) {
    // The half sizes become the scale of the trigger's box and the centre its translation, without
    // a turn.
    bog.triggers.push_back(make_trigger(0, scale_yaw_translate(b[3], b[4], b[5], 0, b[0], b[1], b[2]), 0));
    return bog.triggers.size() - 1;
}

std::size_t DemoExtraLevel::path(std::string name, const std::vector<std::array<float, 3>>& points) {
    BogCurveDef curve{name, 0, 0, {}};
    for (const auto& p : points) curve.points.push_back({p[0], p[1], p[2], false, 0});
    bog.curves.push_back(std::move(curve));
    // Moved only here, because the curve above took its own copy of the name.
    bog.texts.push_back(std::move(name));
    return bog.curves.size() - 1;
}

// Stores the step together with a copy of the class's declaration as it is now, so the class must
// be declared before link is called.
void DemoExtraLevel::link(DemoPlacement p, std::function<void(DemoProperties&, const DemoExtraLayout&)> write) {
    std::string declaration;
    for (const DemoClassRecord& r : records)
        if (hash_name(r.name) == bog.classes.at(p.cls).class_id) declaration = r.declaration;
    links_.push_back({p, std::move(declaration), std::move(write)});
}

void DemoExtraLevel::shared_model(std::uint32_t id, std::string name, std::vector<std::uint8_t> bytes) {
    if (bytes.empty()) bytes = demo_textured_model_asset();
    shared_models.push_back({id, "C:\\pel\\demo" + two_digits(number) + "\\objects\\" + name, std::move(bytes)});
}

void DemoExtraLevel::level_model(std::uint32_t id, std::string name, std::vector<std::uint8_t> bytes) {
    if (bytes.empty()) bytes = demo_textured_model_asset();
    level_models.push_back({id, "C:\\pel\\demo" + two_digits(number) + "\\objects\\" + name, std::move(bytes)});
}

// Places the hero, sizes the linked instances, writes once for the layout, fills the links and
// writes again. It changes the level's own section.
std::vector<std::uint8_t> demo_extra_bog(DemoExtraLevel& level) {
    BogContents& s = level.bog;
    const auto& h = level.hero_start;
    s.classes[0].instances[0].transform = scale_yaw_translate(1, 1, 1, level.hero_yaw, h[0], h[1], h[2]);
    // Only the start object carries the yaw; the hero's own placement gets the position alone.
    s.classes[1].instances[0].transform = translation_matrix(h[0], h[1], h[2]);
    // Sized first, so that the layout is the final one.
    for (const DemoExtraLevel::Link& l : level.links_)
        s.classes.at(l.placement.cls).instances.at(l.placement.index).properties.resize(declared_size(l.declaration));
    // The first write serves only to learn offsets. They stay valid for the second one because the
    // link steps below replace property bytes with the same number of bytes.
    const DemoExtraLayout layout{s, write_bog(s)};
    for (const DemoExtraLevel::Link& l : level.links_) {
        // Starts from zeroed bytes, so a link replaces everything passed to place. Of two links on
        // one placement, the later one's bytes stand.
        DemoProperties p(l.declaration);
        l.write(p, layout);
        s.classes[l.placement.cls].instances[l.placement.index].properties = std::move(p.bytes);
    }
    return write_bog(s).bytes;
}

LevelSections demo_extra_level_sections(DemoExtraLevel& level) {
    const std::string dir = "C:\\pel\\demo" + two_digits(level.number) + "\\";
    LevelSections s;
    s[0].push_back({kDemoTextureId, dir + "tex\\checker.gim", demo_pictures().front()});
    // The kit takes 0xFF0 and 0xFF1 of each level's id range for its terrain, so callers must
    // leave them free. In level 2 the terrain model is 0xDE402FF0.
    s[0].push_back({demo_extra_asset_id(level.number, 0xFF0), dir + "terrain.mb.gde",
                    demo_static_model(level.terrain, 0.25f, kDemoTextureId)});
    for (const LevelAsset& model : level.level_models) s[0].push_back(model);
    s[2].push_back({demo_extra_asset_id(level.number, 0xFF1), dir + "terrain.col", demo_col(level.terrain)});
    s[3].push_back({0, dir + "demo" + two_digits(level.number) + ".bog", demo_extra_bog(level)});
    s[4].push_back({0, dir + "surfaces.std", demo_surface_table()});
    return s;
}

// Takes the level by value, since building the sections fills in its links and its shared models
// are moved out.
void add_demo_extra_level(DemoDisc& disc, DemoExtraLevel level) {
    const std::string path = demo_extra_level_path(level.number);
    const std::string archive = "C:\\pel\\wad\\demo" + two_digits(level.number) + ".wad";
    const LevelSections sections = demo_extra_level_sections(level);
    for (std::size_t section = 0; section < sections.size(); ++section)
        for (const LevelAsset& asset : sections[section])
            disc.add_asset(path, static_cast<int>(section), asset, archive);
    for (LevelAsset& model : level.shared_models) disc.add_asset("/SP.WAD", 0, std::move(model));
    disc.add(demo_extra_module_path(level.number), level_module(level));
}

}  // namespace pel::authoring
