#include "authoring/demo_bog.h"

#include "authoring/bog_writer.h"
#include "formats/name_hash.h"

namespace pel::authoring {

std::vector<std::uint8_t> demo_bog_section() {
    BogContents s;
    s.ambient = {64, 64, 64, 128};
    s.directional.push_back({-0.4f, -0.8f, -0.4f, 0x80707080u});

    BogClassDef hero{hash_name("Vandrel"), 0, 0, {}, {}};
    hero.instances.push_back({translation_matrix(kDemoHeroStart[0], kDemoHeroStart[1], kDemoHeroStart[2]), 0, {}});

    BogClassDef crate{hash_name("Crate"), 0, 0, {{kDemoCrateModelId}}, {}};
    crate.instances.push_back({translation_matrix(4, 0, 6), 0, {}});
    crate.instances.push_back({scale_yaw_translate(1, 1, 1, 0.6f, -5, 0, 8), 0, {}});

    BogClassDef bolt{hash_name("BoltPickup"), 0, 0, {{kDemoBoltModelId}}, {}};
    for (int i = 0; i < 3; ++i) bolt.instances.push_back({translation_matrix(2.0f * i, 0.5f, 12), 0, {}});

    s.classes = {hero, crate, bolt};
    s.triggers.push_back(make_trigger(0, scale_yaw_translate(3, 2, 3, 0, 0, 2, 20), 0));
    s.curves.push_back({"demo_path", 0, 0, {{0, 0, 14}, {6, 0, 18}, {0, 0, 24}, {-6, 0, 18}}});
    s.texts = {"Vandrel", "Crate_01", "BoltPickup", "demo_path"};
    return write_bog(s).bytes;
}

}  // namespace pel::authoring
