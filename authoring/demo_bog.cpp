/*
 * Builds the demo level's BOG section by filling one BogContents and serialising it at the end.
 * The hero, crates, bolts, music, trigger and path are placed here, then the add functions of the
 * other demo parts extend the same object. Several of these return a link function or a set of
 * refs, which is kept until all the contents are in place. A new add call therefore belongs above
 * the first link call, and write_bog has to stay last.
 */
#include "authoring/demo_bog.h"

#include "authoring/bog_writer.h"
#include "authoring/demo_draw_lists.h"
#include "authoring/demo_enemies.h"
#include "authoring/demo_level_loop.h"
#include "authoring/demo_mechanisms.h"
#include "authoring/demo_objects.h"
#include "authoring/demo_rides.h"
#include "authoring/demo_shot_models.h"
#include "authoring/demo_world.h"
#include "formats/name_hash.h"

namespace pel::authoring {

std::vector<std::uint8_t> demo_bog_section(bool elevator) {
    BogContents s;
    s.ambient = {64, 64, 64, 128};
    s.directional.push_back({-0.4f, -0.8f, -0.4f, 0x80707080u});

    BogClassDef hero{hash_name("Vandrel"), 0, 0, {}, {}};
    hero.instances.push_back({translation_matrix(kDemoHeroStart[0], kDemoHeroStart[1], kDemoHeroStart[2]), 0, {}});

    BogClassDef crate{hash_name("Crate"), 0, 0, {{kDemoCrateModelId}}, {}};
    crate.instances.push_back({translation_matrix(4, 0, 6), 0, {}});
    crate.instances.push_back({scale_yaw_translate(1, 1, 1, 0.6f, -5, 0, 8), 0, {}});

    BogClassDef bolt{hash_name("BoltPickup"), 0, 0, {{kDemoBoltModelId}}, {}};
    // Three bolts in a row at x = 0, 2 and 4, half a unit up.
    for (int i = 0; i < 3; ++i) bolt.instances.push_back({translation_matrix(2.0f * i, 0.5f, 12), 0, {}});

    // Level 1's music: letter index at property byte 0, number at byte 16.
    std::vector<std::uint8_t> music(32, 0);
    music[0] = kDemoMusicLetter;
    // Only the low byte is stored and the bytes after it stay zero, so the number must be from 0
    // to 255.
    music[16] = static_cast<std::uint8_t>(kDemoMusicNumber);
    BogClassDef level_music{hash_name("LevelMusic"), 0, 0, {}, {}};
    level_music.instances.push_back({identity_matrix(), 0, music});

    // This assignment replaces the whole class list, so it has to come before anything that
    // appends classes to it.
    s.classes = {hero, crate, bolt, level_music};
    for (BogClassDef& c : demo_world_classes()) s.classes.push_back(std::move(c));
    s.triggers.push_back(make_trigger(0, scale_yaw_translate(3, 2, 3, 0, 0, 2, 20), 0));
    s.curves.push_back({"demo_path", 0, 0, {{0, 0, 14}, {6, 0, 18}, {0, 0, 24}, {-6, 0, 18}}});
    s.texts = {"Vandrel", "Crate_01", "BoltPickup", "LevelMusic", "demo_path"};
    const DemoLevelLoopRefs loop_refs = add_demo_level_loop_placements(s);
    add_demo_ride_paths(s);
    const auto link_objects = add_demo_objects(s);
    add_demo_cube_placements(s);
    const auto link_enemies = add_demo_enemy_placements(s);
    // The elevator flag has an effect only here; the rest of the section is requested the same way
    // with or without it.
    const DemoMechanismRefs mechanisms = add_demo_mechanisms(s, elevator);
    add_demo_shot_model_classes(s);
    // Last: the links come from the final layout.
    link_objects(s);
    link_enemies(s);
    link_demo_level_loop_placements(s, loop_refs);
    link_demo_mechanisms(s, mechanisms);
    return write_bog(s).bytes;
}

}  // namespace pel::authoring
