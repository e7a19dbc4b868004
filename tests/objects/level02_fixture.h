#pragma once
// The demo disc's level 2 loaded once, and a fresh World in robot mode and
// ObjectWorld over it per test.
#include <gtest/gtest.h>

#include <cmath>

#include "authoring/demo_level02.h"
#include "input/pad_state.h"
#include "objects/handlers/gorbubot.h"
#include "tests/objects/object_fixture.h"

namespace pel::test {

inline const DemoLevel& level02() {
    static const std::unique_ptr<DemoLevel> level = DemoLevel::load("/WAD/02.WAD");
    return *level;
}


struct Temple {
    const DemoLevel& demo = level02();
    World world;
    ObjectWorld objects;

    Temple() {
        world.collision.build_from_terrain(demo.disc.level.world_col);
        world.gorbu_mode = 1;
        world.grounded = 1;
        put_hero(authoring::kL02HeroStart[0], authoring::kL02Floor, authoring::kL02HeroStart[2]);
        objects.populate(demo.disc.level, demo.catalog, {});
    }

    LevelObject& nth(const char* class_name, std::size_t n = 0) {
        for (LevelObject& o : objects.objects)
            if (o.class_id == hash_name(class_name) && n-- == 0) return o;
        ADD_FAILURE() << "no " << class_name;
        return objects.objects.front();
    }
    LevelObject& bot(std::size_t n) { return nth("GorbuBot", n); }
    void put_hero(float x, float y, float z) { world.position = {x, y, z}; }
    void put(LevelObject& o, float x, float y, float z) {
        o.matrix[12] = x;
        o.matrix[13] = y;
        o.matrix[14] = z;
    }
    // A robot out of its house, standing at the point in the given state, with
    // the squad's current command already obeyed.
    void release(LevelObject& b, float x, float z, std::uint8_t state = kBotAboutToFollow) {
        put(b, x, authoring::kL02Floor, z);
        b.visible = 1;
        b.state = state;
        b.set_word_f32(kBotTrailIndex, -1.0f);
        b.words[kBotSeenSerial] = controller().words[kControllerSerial];
    }
    void press(std::uint32_t buttons) {
        objects.pad_buttons |= buttons;
        if (buttons & kPadY) objects.action_pressed = 1;
    }
    // A squad command: the controller takes it in one tick, the robots (placed
    // before it) in the next.
    void command(std::uint32_t buttons) {
        press(buttons);
        tick(2);
    }
    void tick(int n = 1) {
        for (int i = 0; i < n; ++i) {
            world.audio_events.clear();
            objects.update(world, kDt);
        }
    }
    std::size_t heard(std::uint32_t id) const {
        std::size_t n = 0;
        for (const AudioEvent& e : world.audio_events) n += e.sound_id == id ? 1 : 0;
        return n;
    }
    LevelObject& controller() { return nth("GorbuBotController"); }
    // Wakes the squad: the hero steps into the controller's area.
    void wake() {
        tick();
        put_hero(authoring::kL02InitArea[0], authoring::kL02Floor, authoring::kL02InitArea[2]);
        tick();
    }
};

inline float horizontal_distance(const Float3& a, const Float3& b) { return std::hypot(a[0] - b[0], a[2] - b[2]); }

}  // namespace pel::test
