#pragma once
// Writes BOG sections: class directory, instances, lights, rigid/shrub
// placement tables, trigger volumes and curves.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/bog_lights.h"
#include "math/matrix.h"

namespace pel::authoring {

Mat4 identity_matrix();
Mat4 translation_matrix(float x, float y, float z);
inline Mat4 translation_at(const float p[3]) { return translation_matrix(p[0], p[1], p[2]); }
// Scale, then a turn about y, then a translation (row vectors).
Mat4 scale_yaw_translate(float sx, float sy, float sz, float yaw, float x, float y, float z);
// Inverse of an affine matrix whose last column is (0, 0, 0, 1).
Mat4 affine_inverse(const Mat4& m);

struct BogVariant {
    std::uint32_t model_id = 0, anim_id = 0, collision_id = 0, type_word = 0;
};

struct BogInstanceDef {
    Mat4 transform = identity_matrix();
    std::uint32_t variant = 0;
    std::vector<std::uint8_t> properties;  // empty: property offset 0
};

struct BogClassDef {
    std::uint32_t class_id = 0;
    std::uint32_t class_word = 0;
    std::uint32_t property_size = 0;  // 0: the longest property block of its instances
    std::vector<BogVariant> variants;  // empty: variant-table offset 0
    std::vector<BogInstanceDef> instances;
};

struct BogLightEntry {
    std::int8_t x = 0, y = 0, z = 0;
    std::uint8_t r = 0, g = 0, b = 0, extra = 0;
};

struct BogPlacementDef {
    Mat4 transform = identity_matrix();
    std::uint32_t ambient = 0;
    std::vector<BogLightEntry> lights;
};

struct BogPlacementRowDef {
    std::uint32_t model_id = 0;
    std::vector<BogPlacementDef> placements;
};

struct BogTriggerDef {
    std::uint32_t tag = 0;
    Mat4 matrix = identity_matrix();
    Mat4 inverse = identity_matrix();
    std::uint8_t shape = 0;  // 0 box, 1 sphere, 2 cylinder
};
// A trigger of the given shape whose inverse is computed from its transform.
BogTriggerDef make_trigger(std::uint32_t tag, const Mat4& matrix, std::uint8_t shape);

struct BogCurvePoint {
    float x = 0, y = 0, z = 0;
    bool has_data = false;
    std::uint32_t data = 0;
};

struct BogCurveDef {
    std::string name;
    std::uint32_t word = 0;
    std::uint16_t word2 = 0;
    std::vector<BogCurvePoint> points;
};

struct BogContents {
    std::array<std::uint8_t, 4> ambient{};
    std::vector<DirectionalLight> directional;
    std::vector<PointLight> points;
    std::vector<BogClassDef> classes;
    std::vector<BogInstanceDef> loose_instances;  // after every class run; no class covers them
    std::vector<BogTriggerDef> triggers;
    std::vector<BogCurveDef> curves;
    std::vector<BogPlacementRowDef> table_a, table_b;
    std::vector<std::string> texts;  // NUL-terminated texts at the end, such as script names
};

// A box trigger (tag 0) at a[0..2], scaled by a[3..5]; its index.
inline std::size_t add_box(BogContents& s, const float a[6]) {
    s.triggers.push_back(make_trigger(0, scale_yaw_translate(a[3], a[4], a[5], 0, a[0], a[1], a[2]), 0));
    return s.triggers.size() - 1;
}

// Where the writer put each record, for tests that alter single fields.
struct BogLayout {
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint32_t> class_rows;
    std::vector<std::uint32_t> variant_tables;    // per class, 0 for none
    std::vector<std::uint32_t> instance_records;  // table order: class runs, then the loose ones
    std::vector<std::uint32_t> trigger_records;
    std::vector<std::uint32_t> curve_rows;
    std::vector<std::uint32_t> curve_points;      // per curve, offset of its first point
    std::vector<std::uint32_t> placement_rows_a, placement_rows_b;
    std::vector<std::uint32_t> placement_records_a, placement_records_b;
};

BogLayout write_bog(const BogContents& contents);

}  // namespace pel::authoring
