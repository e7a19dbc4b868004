// Class directory, instances, class names and the WaterWaves setup on arbitrary bytes.
#include <cstddef>
#include <cstdint>

#include "formats/bog.h"
#include "formats/water.h"

// The steps run in dependency order: the directory fills the instances and classes, naming then
// works on those classes, and the water setup takes both.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const pel::ByteSpan in{data, size};
    std::vector<pel::LevelInstance> instances;
    std::vector<pel::LevelClass> classes;
    std::string error;
    if (!pel::read_bog_gameplay(in, instances, classes, &error)) return 0;
    // An instance that claims a class must resolve to an entry of the list read with it.
    for (const pel::LevelInstance& i : instances)
        if (i.has_class() && pel::class_of(i, classes) == nullptr) __builtin_trap();
    pel::name_bog_classes(in, classes);

    // Two of the four models share a category, so a search by category can meet more than one
    // match.
    std::vector<pel::GdeModel> models;
    for (std::uint32_t id = 0; id < 4; ++id) models.emplace_back().id = id;
    models[0].category = "shell";
    models[1].category = "shell";
    pel::WaterParams water;
    std::uint32_t placed = 0;
    std::vector<std::string> warnings;
    // The callback ignores the id and supplies one empty mesh.
    pel::setup_water_waves("vozadado", in, classes, instances, models, water, placed, warnings,
                           [](std::uint32_t, std::vector<pel::GdeMesh>& meshes, std::string&) {
                               meshes.emplace_back();
                               return true;
                           });
    return 0;
}
