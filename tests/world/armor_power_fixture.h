/*
 * Builds the world the armour power tests run in and gives them short calls to change and question
 * it. PowerWorld fills the table, the enemy type and, unless told otherwise, the floor; a test
 * then puts on a set, adds enemies, fires a power and looks at the shots, sounds and enemies in
 * the world.
 */
#pragma once
// A hero at the origin facing +z on a wide floor at y 0, an armour table with every
// pure and mixed set owned, and one enemy type of radius 0.5 and height 1.
#include <cstdint>
#include <memory>

#include "authoring/col_writer.h"
#include "formats/armor_table.h"
#include "world/player_assets.h"
#include "world/world.h"

namespace pel::test {

inline constexpr float kPowerTick = 1.0f / 30.0f;

// Mixed sets 8..13 as (helmet, body, gloves, boots).
inline ArmorTable power_table() {
    ArmorTable t;
    for (std::uint8_t s = 1; s <= 7; ++s) t.sets[s].pieces = {s, s, s, s};
    const std::uint8_t mixed[6][4] = {{1, 2, 3, 4}, {2, 3, 4, 5}, {3, 4, 5, 6},
                                      {4, 5, 6, 7}, {5, 6, 7, 1}, {6, 7, 1, 2}};
    for (std::size_t m = 0; m < 6; ++m)
        t.sets[8 + m].pieces = {mixed[m][0], mixed[m][1], mixed[m][2], mixed[m][3]};
    // Each of the four worn pieces adds 0.1, so a full set blocks 0.4 of a blow: 16 of 40.
    for (std::size_t p = 1; p < 8; ++p) t.defence[p] = 0.1f;
    return t;
}

struct PowerWorld {
    // The world is given plain pointers to the table and the assets; declared before it, they are
    // destroyed after it.
    std::unique_ptr<ArmorTable> table = std::make_unique<ArmorTable>(power_table());
    std::unique_ptr<ActorAssets> actors = std::make_unique<ActorAssets>();
    World world;

    explicit PowerWorld(bool floor = true) {
        EnemyType type;
        type.radius = 0.5f;
        type.height = 1.0f;
        actors->enemy_types.push_back(type);
        world.actor_assets = actors.get();
        // Without the floor the collision stays empty, and a ground probe finds nothing.
        if (floor)
            world.collision.build_from_terrain(authoring::make_col_model(
                {{-50, 0, -50}, {-50, 0, 50}, {50, 0, -50}, {50, 0, 50}}, {{0, 1, 2, 1}, {2, 1, 3, 1}}));
        world.grounded = 1;
        world.set_armor_table(table.get(), true);
    }
    void wear(std::uint32_t set) { EXPECT_TRUE(world.wear_armor_set(set)) << set; }
    // Returns an index, not a reference, because a later push_back may move the enemies.
    std::size_t add_enemy(float x, float z, float health = 1000.0f) {
        Enemy e;
        e.position = {x, 0.0f, z};
        e.health = health;
        e.alert_radius = 0.0f;
        world.enemies.push_back(e);
        return world.enemies.size() - 1;
    }
    std::size_t count(std::uint8_t kind, std::uint8_t subtype) const {
        std::size_t n = 0;
        for (const Shot& s : world.shots) n += (s.kind == kind && s.state == subtype) ? 1 : 0;
        return n;
    }
    bool sounded(std::uint32_t id) const {
        for (const AudioEvent& e : world.audio_events)
            if (e.sound_id == id) return true;
        return false;
    }
    void update_shots(int n = 1) {
        for (int i = 0; i < n; ++i) world.update_shots(kPowerTick);
    }
};

}  // namespace pel::test
