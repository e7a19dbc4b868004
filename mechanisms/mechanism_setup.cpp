// Building the set's records from the level's placements.
#include <cmath>
#include <cstring>

#include "formats/name_hash.h"
#include "mechanisms/mechanism_math.h"
#include "mechanisms/mechanism_set.h"

namespace pel {

// Reads four bytes, lowest first: 01 02 00 00 gives 0x201, or 513. Testing the offset before the
// subtraction keeps the unsigned difference from wrapping.
std::uint32_t property_word(const std::vector<std::uint8_t>& properties, std::size_t offset) {
    if (offset > properties.size() || properties.size() - offset < 4) return 0;
    const std::uint8_t* p = properties.data() + offset;
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}

// Reinterprets the word's bits as a float. Where the word does not fit, its 0 gives 0.0f.
float property_float(const std::vector<std::uint8_t>& properties, std::size_t offset) {
    const std::uint32_t word = property_word(properties, offset);
    float value;
    std::memcpy(&value, &word, sizeof value);
    return value;
}

static std::uint8_t property_byte(const std::vector<std::uint8_t>& properties, std::size_t offset) {
    return offset < properties.size() ? properties[offset] : 0;
}

const LevelPath* find_level_path(const LevelData& level, std::uint32_t id) {
    for (const LevelPath& path : level.content.paths)
        if (path.id == id) return &path;
    return nullptr;
}

const LevelArea* find_level_area(const LevelData& level, std::uint32_t id) {
    for (const LevelArea& area : level.content.areas)
        if (area.id == id) return &area;
    return nullptr;
}

const LevelInstance* find_level_instance(const LevelData& level, std::uint32_t uid) {
    for (const LevelInstance& instance : level.content.instances)
        if (instance.uid == uid) return &instance;
    return nullptr;
}

// 0 stands for a placement without a class record; the loops in setup test has_class as well.
std::uint32_t instance_class_id(const LevelData& level, const LevelInstance& instance) {
    const LevelClass* c = class_of(instance, level.content.classes);
    return c ? c->class_id : 0;
}

// Looks the height up by type word; an unlisted type leaves height untouched and returns false,
// upon which setup drops the lift.
static bool lift_height(std::uint32_t type_word, float& height) {
    struct Row {
        std::uint32_t type;
        float height;
    };
    static constexpr Row kRows[] = {
        {0x6e779796, 5.0f},  {0x1d97b38f, 21.0f}, {0x29d7ed46, -6.0f},  {0x69e886d0, 5.0f},  {0xa5bf1c90, 21.0f},
        {0xcb5fa85c, 3.887f}, {0xf0e1d76a, 7.0f},  {0xf3261183, 3.0f},   {0xf50c1575, 5.0f},
    };
    for (const Row& row : kRows) {
        if (row.type == type_word) {
            height = row.height;
            return true;
        }
    }
    return false;
}


// Works in two passes: the first collects uids named by platform placements, the second builds
// records from the remaining placements. The set keeps pointers to the level and the assets, so
// both must outlive its use of them. A mechanism with too little property data or an unusable path
// is skipped rather than reported.
bool MechanismSet::setup(const LevelData& level_data, const ActorAssets& actor_assets, std::string* error) {
    *this = MechanismSet{};
    level = &level_data;
    assets = &actor_assets;

    const std::uint32_t platform_class = hash_name("Lvl3Platform");
    std::vector<std::uint32_t> excluded;
    for (const LevelInstance& instance : level_data.content.instances) {
        if (instance_class_id(level_data, instance) != platform_class || !instance.has_class()) continue;
        if (instance.properties.size() <= 315) continue;
        // Twenty words at 236 to 312; the last one ends at byte 315, which is why shorter property
        // blocks are passed over.
        for (std::size_t offset = 236; offset <= 312; offset += 4)
            excluded.push_back(property_word(instance.properties, offset));
    }
    auto is_excluded = [&](std::uint32_t uid) {
        for (std::uint32_t e : excluded)
            if (e == uid) return true;
        return false;
    };

    for (const LevelInstance& instance : level_data.content.instances) {
        if (!instance.has_class() || is_excluded(instance.uid)) continue;
        const std::uint32_t class_id = instance_class_id(level_data, instance);
        const std::vector<std::uint8_t>& props = instance.properties;

        // The prop gets no record of its own, just its model id for draw; with several such
        // placements the last one sets it.
        if (class_id == kClassCarriedProp) {
            carried_model_id = instance.model_id;
            continue;
        }
        if (class_id == kClassZipline) {
            if (props.size() < 56) continue;
            const LevelPath* path = find_level_path(level_data, property_word(props, 32));
            if (!path || path->points.size() < 2) continue;
            // The line runs straight between the path's end points; points between them are
            // ignored.
            const Float3 start = path->points.front();
            const Float3 end = path->points.back();
            const float length = distance(start, end);
            if (!(length > 2.0f)) continue;  // NaN points give no zipline
            ziplines.push_back({instance.uid, start, end, length});
            continue;
        }
        if (class_id == kClassCutsceneTrigger) {
            if (props.size() < 96) continue;
            trigger_area_a = property_word(props, 84);
            trigger_area_b = property_word(props, 88);
            continue;
        }

        MechanismKind kind;
        switch (class_id) {
            case kClassBoltCrank: kind = kMechBoltCrank; break;
            case kClassCrankLift: kind = kMechCrankLift; break;
            case kClassElevator: kind = kMechElevator; break;
            case kClassPlanetTerminal: kind = kMechPlanetTerminal; break;
            case kClassWalker: kind = kMechWalker; break;
            default: continue;
        }
        // Filled locally and pushed at the end, so a continue in the branches below drops the
        // whole mechanism.
        Mechanism m;
        m.kind = kind;
        m.uid = instance.uid;
        m.model_id = instance.model_id;
        m.type_word = instance.type_word;
        // previous starts equal to current, so a draw before the first update has no movement to
        // blend.
        m.spawn = m.current = m.previous = instance.transform;
        // Inverse of set_yaw_rows, which puts the sine in element 8 and the cosine in 10: values 1
        // and 0 give a heading of pi / 2.
        m.heading = m.previous_heading = std::atan2(instance.transform[8], instance.transform[10]);

        if (kind == kMechBoltCrank) {
            m.duration = 16.667f;
            // Both matrices are raised together to keep them equal; spawn stays at the placed
            // height.
            m.current[13] += 0.25f;
            m.previous[13] += 0.25f;
        } else if (kind == kMechCrankLift) {
            if (props.size() < 4) continue;
            m.driver_uid = property_word(props, 0);
            if (!lift_height(m.type_word, m.height)) continue;
        } else if (kind == kMechElevator) {
            if (props.size() < 48) continue;
            const LevelPath* path = find_level_path(level_data, property_word(props, 0));
            if (!path || path->points.size() != 2) continue;
            m.point_a = path->points[0];
            m.point_b = path->points[1];
            m.duration = property_float(props, 4);
            if (!std::isfinite(m.duration) || !(m.duration > 0.0f)) continue;
            // Inverted: a zero byte at 37 sets reverse.
            m.reverse = property_byte(props, 37) == 0 ? 1 : 0;
            // The elevator starts at the path's first point whatever position it was placed at;
            // the placed rotation stays.
            for (Mat4* matrix : {&m.current, &m.previous}) {
                (*matrix)[12] = m.point_a[0];
                (*matrix)[13] = m.point_a[1];
                (*matrix)[14] = m.point_a[2];
            }
        } else if (kind == kMechWalker) {
            if (props.size() < 200) continue;
            const LevelPath* path = find_level_path(level_data, property_word(props, 144));
            if (!path || path->points.size() != 12) continue;
            m.stops = path->points;
            // Eleven area ids from bytes 56 to 99 and twelve gate uids from 152 to 199, all inside
            // the 200 bytes required above.
            for (std::size_t offset = 56; offset <= 96; offset += 4) m.area_ids.push_back(property_word(props, offset));
            for (std::size_t offset = 152; offset <= 196; offset += 4)
                m.gate_uids.push_back(property_word(props, offset));
            m.anim_state = 8;
            m.moving = 1;
        }
        mechanisms.push_back(std::move(m));
    }
    if (error) error->clear();
    return true;
}

// Returns null before setup has stored the assets. The pointer refers to a model those assets own,
// so it must not be kept past their replacement.
const MechanismModel* MechanismSet::find_model(std::uint32_t model_id) const {
    if (!assets) return nullptr;
    for (const auto& model : assets->mechanism_models)
        if (model && model->model_id == model_id) return model.get();
    return nullptr;
}

}  // namespace pel
