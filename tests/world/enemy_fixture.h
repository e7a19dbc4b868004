/*
 * Assembles an enemy test scene in memory and steps it at a fixed rate. A test adds classes and
 * placements, may alter the enemy types that the constructor filled in, then calls spawn, which
 * passes level and types to the world, and update, which runs the world's enemy step. Placements
 * belong before spawn, since that is the call that hands them over.
 */
#pragma once
// Synthetic enemy types and a level of placements, without terrain: every
// sight line is clear and enemies walk without ground probes.
#include <memory>
#include <string>
#include <vector>

#include "formats/name_hash.h"
#include "levels/level_data.h"
#include "levels/object_catalog.h"
#include "world/player_assets.h"
#include "world/world.h"

namespace pel::test {

inline constexpr float kEnemyTick = 1.0f / 30.0f;

inline AnimClip clip(const char* name, float duration) {
    AnimClip c;
    c.name = name;
    c.duration = duration;
    return c;
}

// Clips idle 1 s, alert 0.5 s, chase 1 s, attack 1 s (no events), hurt 0.3 s, dead 1 s.
inline EnemyType melee_type(std::uint32_t kind, const char* name) {
    EnemyType t;
    t.kind = kind;
    t.name = name;
    t.class_id = hash_name(name);
    t.clips = {clip("idle", 1.0f), clip("alert", 0.5f), clip("chase", 1.0f),
               clip("attack", 1.0f), clip("hurt", 0.3f), clip("dead", 1.0f)};
    // The entries are indices into clips, so this list and the clip order above must change
    // together.
    t.state_clips = {0, 1, 2, 3, 4, 5};
    t.speed = 2.4f, t.reach = 1.6f, t.height = 1.2f;
    t.health = 4, t.bolts = 5, t.damage = 2;
    return t;
}

struct EnemyLevel {
    LevelData level;
    ActorAssets actors;
    World world;

    EnemyLevel() {
        actors.enemy_types.push_back(melee_type(1, "TrainingBot"));
        EnemyType torso = melee_type(2, "TMRobotTorsoB");
        // Replacing slot 3 keeps state_clips valid: its attack entry still points at index 3, now
        // the shooting clip.
        torso.clips[3] = clip("shoot", 0.7f);
        torso.clips[3].events.push_back({"FIRE", 0.8f, 0});
        torso.reach = 8.0f;
        actors.enemy_types.push_back(torso);
        actors.enemy_types.push_back(melee_type(0, "Crab"));
        actors.enemy_types.push_back(melee_type(4, "Junk"));
        world.health = 10;
        world.max_health = 10;
    }
    std::uint32_t add_class(const char* name) {
        LevelClass c;
        c.name = name;
        c.class_id = hash_name(name);
        // The class starts at the current end of the instances, so place its members before adding
        // another class, or start and count no longer describe one run.
        c.first_instance = static_cast<std::uint32_t>(level.content.instances.size());
        level.content.classes.push_back(c);
        return static_cast<std::uint32_t>(level.content.classes.size() - 1);
    }
    // A placement at (x, y, z), facing +z, of the given class index.
    LevelInstance& place(std::uint32_t cls, float x, float y, float z, float scale = 1.0f) {
        LevelInstance i;
        i.transform = {scale, 0, 0, 0, 0, scale, 0, 0, 0, 0, scale, 0, x, y, z, 1};
        i.class_index = cls;
        i.uid = 100 + static_cast<std::uint32_t>(level.content.instances.size());
        level.content.instances.push_back(i);
        if (cls < level.content.classes.size()) level.content.classes[cls].instance_count += 1;
        // The reference points into the vector and may dangle after the next place call.
        return level.content.instances.back();
    }
    void spawn() { world.spawn_enemies(level, actors); }
    void update(int n = 1) {
        for (int i = 0; i < n; ++i) {
            // Cleared before each step, so after update(n) the list holds just the last tick's
            // events.
            world.audio_events.clear();
            world.update_enemies(kEnemyTick);
        }
    }
    Enemy& enemy(std::size_t i = 0) { return world.enemies[i]; }
};

}  // namespace pel::test
