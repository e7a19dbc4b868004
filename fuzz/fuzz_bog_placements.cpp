// Placement tables and lights on arbitrary bytes: all or nothing.
#include <cstddef>
#include <cstdint>

#include "formats/bog_placements.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<pel::GdeModel> models;
    for (std::uint32_t id = 0; id < 4; ++id) models.emplace_back().id = id;
    pel::LevelLights lights;
    std::uint32_t placed = 0, unmatched = 0;
    // A refused table must leave each model without instances, even if the failure comes after
    // some rows were read.
    if (!pel::read_bog_placements({data, size}, models, lights, placed, unmatched)) {
        for (const pel::GdeModel& m : models)
            if (!m.instances.empty()) __builtin_trap();
        return 0;
    }
    std::size_t total = 0;
    for (const pel::GdeModel& m : models) {
        // Instances and their lights are parallel lists, so their lengths must agree.
        if (m.instances.size() != m.instance_lights.size()) __builtin_trap();
        // The lookup also gets an index one past the last instance.
        total += m.instances.size();
        (void)pel::find_instance_lights(m, m.instances.size());
    }
    // The reported count must equal the sum over the models.
    if (total != placed) __builtin_trap();
    return 0;
}
