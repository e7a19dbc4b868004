#pragma once
// The demo level loaded from the demo disc, and a World placed on it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "authoring/demo_disc.h"
#include "authoring/iso_writer.h"
#include "levels/game_disc.h"
#include "tests/formats/iso_test_util.h"
#include "world/world.h"

namespace pel::test {

inline constexpr float kTick = 1.0f / 30.0f;

// The demo disc's image, built once.
inline const std::vector<std::uint8_t>& demo_disc_image() {
    static const std::vector<std::uint8_t> image = [] {
        const authoring::DemoDisc demo = authoring::build_demo_disc();
        return authoring::write_iso(demo.files, authoring::kDemoVolumeId);
    }();
    return image;
}

// A fresh copy of the demo disc's level 01, read through the disc image.
inline std::unique_ptr<LevelData> load_demo_level() {
    TempDir tmp;
    GameDisc disc;
    std::string error;
    EXPECT_TRUE(disc.open(tmp.write("demo.iso", demo_disc_image()), &error)) << error;
    EXPECT_TRUE(disc.load_level("/WAD/01.WAD", &error)) << error;
    return std::make_unique<LevelData>(std::move(disc.level));
}

// A pad with the stick at (x, y) (y negative is up) and the given buttons down.
inline PadEdges pad_of(float x, float y, std::uint32_t down = 0, std::uint32_t pressed = 0) {
    PadEdges p;
    p.left_x = x;
    p.left_y = y;
    p.pad.buttons = down | pressed;
    p.pressed = pressed;
    return p;
}

struct PlacedWorld {
    std::unique_ptr<LevelData> level = load_demo_level();
    World world;

    // With water, the level's ocean lies level with the floor (the demo disc's level
    // has the pool and the strip but not the ocean of the first level).
    explicit PlacedWorld(bool water = false) {
        if (water) {
            level->content.water.ocean_index = 0;
            level->content.water.base_height = 0.0f;
        }
        std::string error;
        EXPECT_TRUE(world.reset_and_place_hero(*level, error, true)) << error;
        world.level = level.get();
    }
    void tick(const PadEdges& pad = {}, float yaw = 0.0f, float dt = kTick) { world.tick(pad, yaw, dt, true); }
    void ticks(int n, const PadEdges& pad = {}, float yaw = 0.0f) {
        for (int i = 0; i < n; ++i) tick(pad, yaw);
    }
    // Ticks until the hero stands again; returns the ticks taken (at most limit).
    int ticks_until_grounded(int limit, const PadEdges& pad = {}) {
        for (int i = 1; i <= limit; ++i) {
            tick(pad);
            if (world.grounded) return i;
        }
        return limit + 1;
    }
};

}  // namespace pel::test
