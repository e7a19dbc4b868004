/*
 * Decodes the gameplay directories of a BOG section into flat lists of instances and classes. A
 * first pass over the class rows proves that each non-empty run of instances lies in the table and
 * points back to its row. The instances are then copied in table order, and a second pass over the
 * classes links each run to its class and fills in variant ids, property bytes and the placed
 * flag. That second pass indexes the instance list without further checks, so it depends on the
 * first.
 */
#include "formats/bog.h"

#include <cmath>

#include "formats/bog_section.h"
#include "formats/decode_error.h"

namespace pel {
namespace {

constexpr std::uint64_t kMaxClasses = 4096;
constexpr std::uint64_t kMaxInstances = 100000;
constexpr std::uint64_t kMaxPropertySize = 65536;
// Property blocks of different instances may overlap on the disc; the copies
// of all of them together stay below this.
constexpr std::uint64_t kMaxTotalProperties = 64ull << 20;

bool finite_transform(ByteSpan body, std::uint64_t at) {
    for (std::uint64_t i = 0; i < 16; ++i)
        if (!std::isfinite(body.f32_at(at + 4 * i))) return false;
    return true;
}

// Serves failures that occur once the lists hold data; earlier exits need only decode_fail because
// both lists are still empty.
bool fail(std::vector<LevelInstance>& instances, std::vector<LevelClass>& classes, std::string* error,
          const char* message) {
    instances.clear();
    classes.clear();
    return decode_fail(error, message);
}

}  // namespace

// The bounds test also covers kNoClass, which is far above any index that kMaxClasses allows.
const LevelClass* class_of(const LevelInstance& instance, const std::vector<LevelClass>& classes) {
    return instance.class_index < classes.size() ? &classes[instance.class_index] : nullptr;
}

bool read_bog_gameplay(ByteSpan bog, std::vector<LevelInstance>& instances, std::vector<LevelClass>& classes,
                       std::string* error) {
    instances.clear();
    classes.clear();
    if (bog.size < kBogHeaderSize || !has_bog_tag(bog)) return decode_fail(error, "not a BOG section");
    // Offsets in the section count from its start, and the body starts there too, so they index it
    // directly.
    const ByteSpan body = bog_body(bog, kBogHeaderSize);
    if (bog.u32_at(4) != kBogHeaderWord || body.data == nullptr)
        return decode_fail(error, "Unsupported or truncated BOG");

    const std::uint64_t class_dir = body.u32_at(44);
    const std::uint64_t class_count = body.u32_at(48);
    const std::uint64_t table = body.u32_at(52);
    const std::uint64_t instance_count = body.u32_at(56);
    if (class_count > kMaxClasses || instance_count > kMaxInstances ||
        !body.has_range(class_dir, class_count, kBogClassRowSize) || !body.has_range(table, instance_count, kBogInstanceSize))
        return decode_fail(error, "BOG gameplay directories exceed section");

    for (std::uint64_t c = 0; c < class_count; ++c) {
        const std::uint64_t row = class_dir + c * kBogClassRowSize;
        const std::uint64_t count = body.u32_at(row + 48);
        if (count == 0) continue;
        const std::uint64_t first = body.u32_at(row + 12);
        // The order of the tests keeps the unsigned subtractions from wrapping. With the table at
        // 1000 and 10 instances, a run starting at 1256 has index 2, so its count may be at most
        // 8.
        if (first < table || (first - table) % kBogInstanceSize != 0 || (first - table) / kBogInstanceSize > instance_count ||
            instance_count - (first - table) / kBogInstanceSize < count)
            return decode_fail(error, "BOG gameplay instance run exceeds table");
        for (std::uint64_t j = 0; j < count; ++j) {
            const std::uint64_t record = first + j * kBogInstanceSize;
            // A record names one row only, so two classes cannot claim the same instance.
            if (body.u32_at(record + 64) != row)
                return decode_fail(error, "BOG gameplay instance back-reference mismatch");
            if (!finite_transform(body, record)) return decode_fail(error, "BOG gameplay transform is not finite");
        }
    }

    // Every table record gets an entry, with or without a run; those outside all runs keep
    // kNoClass.
    instances.resize(instance_count);
    for (std::uint64_t i = 0; i < instance_count; ++i) {
        const std::uint64_t record = table + i * kBogInstanceSize;
        LevelInstance& inst = instances[i];
        for (std::uint64_t k = 0; k < 16; ++k) inst.transform[k] = body.f32_at(record + 4 * k);
        inst.uid = static_cast<std::uint32_t>(record);
        inst.variant = body.u32_at(record + 68);
    }

    // Names stay empty here; name_bog_classes fills them from the payload texts.
    classes.resize(class_count);
    std::uint64_t property_total = 0;
    for (std::uint64_t c = 0; c < class_count; ++c) {
        const std::uint64_t row = class_dir + c * kBogClassRowSize;
        LevelClass& cls = classes[c];
        const std::uint64_t first = body.u32_at(row + 12);
        cls.class_id = body.u32_at(row + 36);
        // Rows without instances skipped validation, so their start may lie below the table; 0
        // avoids a wrapped index. The value means something only when instance_count is not zero.
        cls.first_instance = first < table ? 0 : static_cast<std::uint32_t>((first - table) / kBogInstanceSize);
        cls.instance_count = body.u32_at(row + 48);
        cls.class_word = body.u32_at(row + 60);
        const std::uint64_t variants = body.u32_at(row + 4);
        const std::uint64_t property_size = body.u32_at(row + 44);
        // Rows with instances were validated above, so the run lies in the table.
        for (std::uint64_t j = 0; j < cls.instance_count; ++j) {
            LevelInstance& inst = instances[cls.first_instance + j];
            inst.class_index = static_cast<std::uint32_t>(c);
            if (variants != 0) {
                // The variant selects a row: with variants at 4000 and variant 3, the row is at
                // 4156. If that row falls outside the body, the four ids keep their zero defaults
                // and decoding goes on.
                const std::uint64_t vrow = variants + kBogVariantRowSize * inst.variant;
                if (body.has_range(vrow, kBogVariantRowSize)) {
                    inst.model_id = body.u32_at(vrow + 4);
                    inst.anim_id = body.u32_at(vrow + 8);
                    inst.collision_id = body.u32_at(vrow + 20);
                    inst.type_word = body.u32_at(vrow + 32);
                }
            }
            const std::uint64_t record = table + std::uint64_t{cls.first_instance + j} * kBogInstanceSize;
            const std::uint64_t props = body.u32_at(record + 84);
            if (property_size != 0 && props != 0) {
                // The size is added before the test, so the total already includes the copy about
                // to be made. Failing here discards everything decoded so far.
                property_total += property_size;
                if (property_size > kMaxPropertySize || !body.has_range(props, property_size) ||
                    property_total > kMaxTotalProperties)
                    return fail(instances, classes, error, "BOG properties exceed section");
                inst.properties.assign(body.data + props, body.data + props + property_size);
            }
            // One instance more than half a unit from the origin on some axis is enough, and later
            // ones never reset the flag.
            if (std::fabs(inst.transform[12]) > 0.5f || std::fabs(inst.transform[13]) > 0.5f ||
                std::fabs(inst.transform[14]) > 0.5f)
                cls.placed = true;
        }
    }
    return decode_ok(error);
}

}  // namespace pel
