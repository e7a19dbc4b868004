// The mechanism set's tick on the demo disc's "/WAD/16.WAD": a crank, its lift,
// the terminal, a zipline, the walker and the two-point elevator, with the hero
// riding the elevator (its standing test runs every tick) and the level's
// objects' colliders handed over. "allocs_per_tick" counts heap allocations
// once warm: the steady state allocates nothing.
#include <benchmark/benchmark.h>

#include "alloc_count.h"
#include "authoring/demo_mechanisms.h"
#include "demo_image.h"
#include "levels/game_disc.h"
#include "mechanisms/mechanism_set.h"
#include "world/player_assets.h"
#include "world/world.h"

namespace {

using namespace pel;

void BM_MechanismTick(benchmark::State& state) {
    GameDisc disc;
    ActorAssets assets;
    std::vector<NamedImage> textures;
    World world;
    MechanismSet set;
    std::string error;
    if (!disc.open(bench_demo_image(), &error) || !disc.load_level(authoring::kDemoElevatorLevel, &error) ||
        !MechanismSet::load_assets(disc.image, disc.level, assets, textures, &error, &disc.archives) ||
        !world.reset_and_place_hero(disc.level, error, true)) {
        state.SkipWithError(error.c_str());
        return;
    }
    world.level = &disc.level;
    set.setup(disc.level, assets, &error);
    const float dt = 1.0f / 30.0f;
    PadEdges pad;
    auto tick = [&] {
        set.handle_input(pad, world);
        for (const Mechanism& m : set.mechanisms)
            if (m.kind == kMechElevator) world.position = {m.current[12], m.current[13] + 1.0f, m.current[14]};
        world.velocity = {0, 0, 0};
        set.update(world, dt);
    };
    for (int i = 0; i < 300; ++i) tick();  // every list reaches its capacity
    const std::uint64_t before = bench_allocations();
    std::uint64_t standing = 0;
    for (auto _ : state) {
        tick();
        for (const Mechanism& m : set.mechanisms) standing += m.kind == kMechElevator && m.hero_on ? 1 : 0;
    }
    state.counters["allocs_per_tick"] =
        static_cast<double>(bench_allocations() - before) / static_cast<double>(state.iterations());
    state.counters["riding"] = static_cast<double>(standing) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_MechanismTick)->Unit(benchmark::kMicrosecond);

}  // namespace
