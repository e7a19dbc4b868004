/*
 * Builds the models, colliders and class tables that a level's instances need. load reads the
 * level's REL module, indexes the two shared archives by asset id, then decodes one model for each
 * pair of model and animation id the instances name. Class and armor links come after that,
 * because they are indices into the finished model list. Everything is gathered in a local catalog
 * and texture list that replace the caller's at the end, so a failed load changes neither.
 */
#include "levels/object_catalog.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>

#include "formats/decode_error.h"
#include "formats/gde.h"
#include "formats/gde_scan.h"
#include "formats/name_hash.h"
#include "formats/wad.h"
#include "levels/archive_cache.h"

namespace pel {
namespace {

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Asset id -> the first entry of that id over the shared archives.
using Directory = std::map<std::uint32_t, GdeEntry>;

// Gives meshes the index of their texture and decodes a texture when it is first asked for. by_key
// must start with the textures already in the list, or those would be decoded and added again.
// Indices stay valid because the list only grows.
struct TextureResolver {
    const Directory& directory;
    std::vector<NamedImage>& textures;
    std::map<std::uint32_t, std::int32_t> by_key;

    void resolve(GdeMesh& mesh) {
        // Stays -1 when the mesh has no texture id, the directory lacks it or it does not decode.
        // Such a failure is not remembered, so the next mesh with the id tries again.
        mesh.texture_index = -1;
        if (mesh.texture_id == 0) return;
        auto known = by_key.find(mesh.texture_id);
        if (known != by_key.end()) {
            mesh.texture_index = known->second;
            return;
        }
        auto entry = directory.find(mesh.texture_id);
        if (entry == directory.end()) return;
        NamedImage image;
        if (!decode_gim(entry->second.data, image.image)) return;
        image.key = mesh.texture_id;
        // Clamped, so that a size over 32 bits does not wrap to a small number.
        image.size = static_cast<std::uint32_t>(std::min<std::uint64_t>(entry->second.data.size, 0xFFFFFFFFu));
        image.name = entry->second.path;
        // Taken before the push: with 5 textures in the list, the new one gets index 5.
        const auto index = static_cast<std::int32_t>(textures.size());
        textures.push_back(std::move(image));
        by_key.emplace(mesh.texture_id, index);
        mesh.texture_index = index;
    }
};

void widen(ObjectModel& m, float x, float y, float z) {
    const float p[3] = {x, y, z};
    for (int k = 0; k < 3; ++k) {
        if (p[k] < m.bounds_min[k]) m.bounds_min[k] = p[k];
        if (p[k] > m.bounds_max[k]) m.bounds_max[k] = p[k];
    }
}

bool is_static_type(std::uint32_t type) { return type == kGdeStatic || type == kGdeShrub || type == kGdeRigid; }

// Decodes one model; false with the decoder's message.
bool build_model(ObjectModel& m, const GdeEntry& entry, const Directory& directory, TextureResolver& textures,
                 std::string& message) {
    // The bounds start inside out so that the first vertex sets both ends. A model without
    // vertices keeps min above max, which is tested further down.
    for (int k = 0; k < 3; ++k) {
        m.bounds_min[k] = 1e30f;
        m.bounds_max[k] = -1e30f;
    }
    // Types outside the static set are decoded as skinned. Both decoders run before any texture is
    // resolved, so a model that fails adds no textures.
    if (is_static_type(gde_type(entry.data))) {
        if (!decode_gde_asset(entry.data, m.static_model, &message)) return false;
        for (GdeMesh& mesh : m.static_model.meshes) {
            textures.resolve(mesh);
            // The bound skips an incomplete triple at the end of the positions.
            for (std::size_t i = 0; i + 2 < mesh.positions.size(); i += 3)
                widen(m, mesh.positions[i], mesh.positions[i + 1], mesh.positions[i + 2]);
        }
    } else {
        if (!decode_skinned_gde(entry.data, m.skinned, &message)) return false;
        m.animated = true;
        if (m.anim_id != 0) {
            auto bank = directory.find(m.anim_id);
            // A missing bank is passed on as an empty span. A bank that does not decode costs the
            // model its clips, not its place in the catalog.
            const ByteSpan bytes = bank == directory.end() ? ByteSpan{} : bank->second.data;
            if (!decode_anim_bank(bytes, m.clips)) m.clips.clear();
        }
        for (SkinMesh& mesh : m.skinned.meshes) {
            textures.resolve(mesh.material);
            for (const SkinVertex& v : mesh.vertices) widen(m, v.position[0], v.position[1], v.position[2]);
        }
    }
    if (m.bounds_min[0] > m.bounds_max[0]) {
        // Collapses the bounds of an empty model to the origin; otherwise its box would be built
        // from the 1e30 start values.
        for (int k = 0; k < 3; ++k) m.bounds_min[k] = m.bounds_max[k] = 0.0f;
    }
    m.box = make_box_collision(m.bounds_min, m.bounds_max);
    return true;
}

// Instances of a class that lie inside the instance list.
std::size_t instance_end(const LevelClass& c, std::size_t instance_count) {
    // A start past the list is returned as the end, which makes the caller's loop empty. With 10
    // instances, a class that starts at 8 and claims 5 ends at 8 + min(5, 2) = 10.
    if (c.first_instance >= instance_count) return c.first_instance;
    return c.first_instance + std::min<std::size_t>(c.instance_count, instance_count - c.first_instance);
}

}  // namespace

// Matches the start of a clip name without regard to ASCII case: "walk" finds "Walk_Fast". The
// first match wins, and an empty text matches the first clip.
std::int32_t ObjectModel::find_clip(std::string_view text) const {
    for (std::size_t i = 0; i < clips.size(); ++i) {
        const std::string& name = clips[i].name;
        if (name.size() < text.size()) continue;
        bool same = true;
        for (std::size_t k = 0; k < text.size() && same; ++k) same = upper(name[k]) == upper(text[k]);
        if (same) return static_cast<std::int32_t>(i);
    }
    return -1;
}

float ObjectModel::half_extent() const {
    // Height is ignored: a model 4 wide in x and 10 in z gives 5.
    return 0.5f * std::max(bounds_max[0] - bounds_min[0], bounds_max[2] - bounds_min[2]);
}

ObjectCatalog::ObjectCatalog() {
    // -1 stands for no model. Piece 0 keeps it, since load fills pieces from 1 up.
    for (auto& row : worn_armor_models) row.fill(-1);
}

std::int32_t ObjectCatalog::find_model(std::uint32_t model_id, std::uint32_t anim_id) const {
    // Both ids must match, so one model used with two animation banks takes two entries.
    for (std::size_t i = 0; i < models.size(); ++i)
        if (models[i].model_id == model_id && models[i].anim_id == anim_id) return static_cast<std::int32_t>(i);
    return -1;
}

const ClassRecord* ObjectCatalog::find_class(std::uint32_t class_id) const {
    for (const ClassRecord& r : class_records)
        if (r.class_id == class_id) return &r;
    return nullptr;
}

const ColModel* ObjectCatalog::find_collider(std::uint32_t collision_id) const {
    for (const ObjectCollisionModel& c : colliders)
        if (c.id == collision_id) return &c.model;
    return nullptr;
}

std::int32_t ObjectCatalog::find_power_model(std::uint32_t class_id) const {
    for (const auto& [id, model] : class_models)
        if (id == class_id) return model;
    return -1;
}

bool ObjectCatalog::load(const IsoImage& image, const LevelData& level, std::vector<NamedImage>& textures,
                         std::string* error, ArchiveCache* archives) {
    ObjectCatalog next;

    // The level's REL module.
    const std::string& path = level.wad_path;
    // Characters 5 and 6 of the path name the module: "07" there reads /LVL/LEVEL_07.REL. A
    // shorter path skips the module and its tables.
    if (path.size() >= 7) {
        const std::string two = path.substr(5, 2);
        const std::vector<std::uint8_t> module = image.read_file("/LVL/LEVEL_" + two + ".REL");
        const ByteSpan span{module.data(), module.size()};
        std::string message;
        // An absent module or an unreadable class table becomes a note, and the load goes on
        // without those records.
        if (module.empty()) {
            next.notes.emplace_back("class records: module absent");
        } else if (!scan_class_records(span, next.class_records, &message)) {
            next.notes.push_back("class records: " + message);
        }
        next.enemy_table_found = read_enemy_level_table(span, next.enemy_table) ? 1 : 0;
        if (!module.empty()) {
            next.weapon_tables_found = read_weapon_tables(span, next.weapon_tables, &message);
            if (!next.weapon_tables_found) next.notes.push_back("weapon tables: " + message);
        }
        // "07" gives 0 * 10 + 7 = 7. Without two digits level_number keeps its default.
        if (two[0] >= '0' && two[0] <= '9' && two[1] >= '0' && two[1] <= '9')
            next.level_number = static_cast<std::uint32_t>((two[0] - '0') * 10 + (two[1] - '0'));
        if (!module.empty()) next.armor_found = read_armor_table(span, next.armor_table) ? 1 : 0;
    }

    // The shared archives' asset directory; the payloads stay alive until the load ends.
    Directory directory;
    // Holds the payloads unpacked here when the caller passes no cache. Directory entries are
    // views into those bytes, so the payloads must outlive their use.
    std::vector<std::unique_ptr<ArchivePayload>> owned;
    for (const char* archive : {"/SP.WAD", "/GLOBAL.WAD"}) {
        const IsoEntry* entry = image.find(archive);
        const ArchivePayload* payload = nullptr;
        if (entry && archives) {
            std::string refusal;
            payload = archives->get(image, *entry, &refusal);
            // A budget refusal is passed on in its own words; the general message below would hide
            // the cause.
            if (!payload && is_budget_refusal(refusal)) return decode_fail(error, refusal);
        } else if (entry) {
            const std::vector<std::uint8_t> file = image.read_entry(*entry);
            auto fresh = std::make_unique<ArchivePayload>();
            if (read_wad_payload({file.data(), file.size()}, fresh->header, fresh->bytes)) {
                payload = fresh.get();
                owned.push_back(std::move(fresh));
            }
        }
        // Both archives are required: one that is absent from the image leaves payload null and
        // fails the load here too.
        if (!payload || !payload->crc_matches())
            return decode_fail(error, std::string("Object asset WAD checksum/decompression failure: ") + archive);
        // emplace keeps the first entry of an id, so /SP.WAD wins over /GLOBAL.WAD.
        for (const GdeEntry& asset : scan_gde_assets(payload->span())) directory.emplace(asset.id, asset);
    }

    std::vector<NamedImage> texture_list = textures;
    TextureResolver resolver{directory, texture_list, {}};
    for (std::size_t i = 0; i < texture_list.size(); ++i)
        resolver.by_key.emplace(texture_list[i].key, static_cast<std::int32_t>(i));

    // A pair whose model does not decode is noted once and not tried again.
    std::set<std::pair<std::uint32_t, std::uint32_t>> failed;
    for (const LevelInstance& inst : level.content.instances) {
        // Handled before the model checks, whose continue would otherwise skip the collider of an
        // instance without a model. A collider that does not decode is left out without a note.
        if (inst.collision_id != 0 && !next.find_collider(inst.collision_id)) {
            auto entry = directory.find(inst.collision_id);
            if (entry != directory.end() && entry->second.data.size > 0) {
                ObjectCollisionModel c;
                c.id = inst.collision_id;
                if (read_col(entry->second.data, c.model)) next.colliders.push_back(std::move(c));
            }
        }
        if (inst.model_id == 0 || next.find_model(inst.model_id, inst.anim_id) >= 0) continue;
        const auto pair = std::make_pair(inst.model_id, inst.anim_id);
        if (failed.count(pair)) continue;
        auto entry = directory.find(inst.model_id);
        // An asset missing from the directory is passed over without a note; only a failed decode
        // gets one.
        if (entry == directory.end() || entry->second.data.size == 0) continue;
        ObjectModel m;
        m.model_id = inst.model_id;
        m.anim_id = inst.anim_id;
        m.name = asset_base_name(entry->second.path);
        std::string message;
        if (!build_model(m, entry->second, directory, resolver, message)) {
            next.notes.push_back(m.name + ": " + message);
            failed.insert(pair);
            continue;
        }
        next.models.push_back(std::move(m));
    }

    const std::vector<LevelInstance>& instances = level.content.instances;
    for (const LevelClass& c : level.content.classes) {
        if (c.instance_count == 0) continue;
        // The first instance whose model was loaded stands for the class. A class without one gets
        // no entry, and find_power_model then gives -1.
        for (std::size_t i = c.first_instance; i < instance_end(c, instances.size()); ++i) {
            if (instances[i].model_id == 0) continue;
            const std::int32_t model = next.find_model(instances[i].model_id, instances[i].anim_id);
            if (model < 0) continue;
            next.class_models.emplace_back(c.class_id, model);
            break;
        }
    }

    if (next.armor_found) {
        const ArmorTable& armor = next.armor_table;
        for (const LevelClass& c : level.content.classes) {
            for (std::size_t slot = 0; slot < kArmorSlotCount; ++slot) {
                if (c.class_id != armor.slot_classes[slot]) continue;
                for (std::size_t i = c.first_instance; i < instance_end(c, instances.size()); ++i) {
                    const LevelInstance& inst = instances[i];
                    for (std::size_t piece = 1; piece < kArmorPieceCount; ++piece) {
                        // No break follows, so when several instances match a slot and piece, the
                        // last one decides.
                        if (inst.type_word != armor.piece_types[piece] || inst.model_id == 0) continue;
                        next.worn_armor_models[slot][piece] = next.find_model(inst.model_id, inst.anim_id);
                    }
                }
            }
        }
        // Set once the armor table was read, even if no instance matched a piece.
        next.worn_armor_loaded = true;
    }

    *this = std::move(next);
    // Replaced together with the catalog, because the texture_index of its meshes counts into this
    // list.
    textures = std::move(texture_list);
    if (error) error->clear();
    return true;
}

std::string asset_base_name(std::string_view path) {
    const std::size_t slash = path.find_last_of("/\\");
    std::string_view base = slash == std::string_view::npos ? path : path.substr(slash + 1);
    // "art/crate.mb.gde" becomes "crate". A name that begins with ".mb." is kept whole, since
    // cutting it would leave nothing.
    const std::size_t mb = base.find(".mb.");
    if (mb != std::string_view::npos && mb > 0) base = base.substr(0, mb);
    return std::string(base);
}

ColModel make_box_collision(const float min[3], const float max[3]) {
    ColModel box;
    // The bits of the index choose max over min for x, y and z: vertex 5 (binary 101) is max x,
    // min y, max z.
    for (int i = 0; i < 8; ++i)
        box.vertices.push_back({(i & 1) ? max[0] : min[0], (i & 2) ? max[1] : min[1], (i & 4) ? max[2] : min[2]});
    // The rows are the sides min x, max x, min y, max y, min z and max z. Their corner order makes
    // the right-hand normal point out of the box, so reordering a row can flip its side.
    static const std::uint16_t quads[6][4] = {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4},
                                              {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6}};
    // Splits each quad along the diagonal from its first to its third corner and keeps the
    // winding: 0, 4, 6, 2 gives 0, 4, 6 and 0, 6, 2. The box has 12 triangles.
    for (const auto& q : quads) {
        ColFace a;
        a.indices[0] = q[0];
        a.indices[1] = q[1];
        a.indices[2] = q[2];
        ColFace b;
        b.indices[0] = q[0];
        b.indices[1] = q[2];
        b.indices[2] = q[3];
        box.faces.push_back(a);
        box.faces.push_back(b);
    }
    for (int k = 0; k < 3; ++k) {
        box.bounds_min[k] = min[k];
        box.bounds_max[k] = max[k];
    }
    return box;
}

}  // namespace pel
