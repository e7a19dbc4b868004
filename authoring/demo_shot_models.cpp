#include "authoring/demo_shot_models.h"

#include <cstdint>
#include <utility>

#include "authoring/demo_bog.h"
#include "formats/name_hash.h"

namespace pel::authoring {
namespace {

// Shot classes the weapons name.
constexpr const char* kShotClasses[] = {"ShockRocketShot", "CrossbowShot", "SalvoRocket", "BeeMine"};

// Armour power effects, by class hash: spike, bubble, blast mine, totem, frost patch.
constexpr std::uint32_t kPowerClasses[] = {0x3fdd057b, 0x850fa0b4, 0x3448a16b, 0xd0f68f21, 0x702127e9};

void add_template(BogContents& s, std::uint32_t class_id) {
    BogClassDef c{class_id, 0, 0, {{kDemoCrateModelId, 0, 0, 0}}, {}};
    c.instances.push_back({identity_matrix(), 0, {}});
    s.classes.push_back(std::move(c));
}

}  // namespace

void add_demo_shot_model_classes(BogContents& s) {
    for (const char* name : kShotClasses) {
        add_template(s, hash_name(name));
        s.texts.emplace_back(name);
    }
    for (std::uint32_t id : kPowerClasses) add_template(s, id);
}

}  // namespace pel::authoring
