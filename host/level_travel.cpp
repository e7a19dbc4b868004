/*
 * Switches the running game to another level through the level load and the optional renderer
 * upload. Two counters sit in locals meanwhile, because the load works on the same World.
 */
#include "host/level_travel.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "formats/disc_text.h"

namespace pel {

void travel_to_level(LevelTravelContext& ctx, const std::string& path) {
    World& world = ctx.load.world;
    const std::uint32_t bolts = world.bolts;
    const std::uint32_t ammo = world.ammo;
    if (!load_level_and_report(ctx.load, path)) throw std::runtime_error(ctx.load.error);
    if (ctx.upload && !ctx.upload(&ctx.load.error)) throw std::runtime_error(ctx.load.error);
    ctx.level_path = path;
    world.bolts = bolts;
    // Carrying 50 into a capacity of 40 leaves 40; carrying 30 leaves 30.
    world.ammo = std::min(world.ammo_capacity, ammo);
    ctx.level_ticks = 0;
    std::printf("Level transition: %s\n", disc_text(path).c_str());
}

}  // namespace pel
