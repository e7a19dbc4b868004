// Filling the draw lists of the demo level: the level list once per load, and
// skinned characters into the actors' list every frame. "allocs" counts heap
// allocations per frame once the list has its capacity.
#include <benchmark/benchmark.h>

#include "authoring/demo_character.h"
#include "authoring/demo_level.h"
#include "authoring/level_wad_writer.h"
#include "bench/alloc_count.h"
#include "formats/anim_bank.h"
#include "formats/level_wad.h"
#include "formats/skinned_gde.h"
#include "formats/wad.h"
#include "scene/level_draw_list.h"
#include "scene/skinned_draw.h"

namespace {

// Runs one warm-up frame, then times frames and counts their allocations.
template <typename Frame>
void run_frames(benchmark::State& state, Frame& frame, const pel::DrawList& list) {
    frame();
    const std::uint64_t before = bench_allocations();
    for (auto _ : state) {
        frame();
        benchmark::DoNotOptimize(list.vertices.data());
    }
    state.counters["allocs"] = static_cast<double>(bench_allocations() - before) / static_cast<double>(state.iterations());
    state.counters["vertices"] = static_cast<double>(list.vertices.size());
    state.counters["commands"] = static_cast<double>(list.commands.size());
}

pel::LevelContent demo_content() {
    const auto wad = pel::authoring::write_level_wad(pel::authoring::demo_level_sections(), "demo01.wad");
    pel::WadHeader header;
    std::vector<std::uint8_t> payload;
    pel::LevelContent content;
    pel::read_wad_payload({wad.data(), wad.size()}, header, payload);
    pel::decode_level_wad({payload.data(), payload.size()}, header, content);
    return content;
}

void BM_BuildDemoLevelList(benchmark::State& state) {
    const pel::LevelContent content = demo_content();
    pel::DrawList list;
    std::string error;
    for (auto _ : state) {
        benchmark::DoNotOptimize(pel::build_level_draw_list(content, list, error));
        benchmark::DoNotOptimize(list.vertices.data());
    }
}
BENCHMARK(BM_BuildDemoLevelList);

// One frame: the list reset, then the demo character drawn at state.range(0)
// places (a hero and enemies), lit by the level's lights.
void BM_DrawSkinnedFrame(benchmark::State& state) {
    const auto model_bytes = pel::authoring::demo_character_model();
    const auto bank_bytes = pel::authoring::demo_character_bank();
    pel::SkinnedModel model;
    pel::AnimBank clips;
    pel::decode_skinned_gde({model_bytes.data(), model_bytes.size()}, model);
    pel::decode_anim_bank({bank_bytes.data(), bank_bytes.size()}, clips);
    const pel::LevelContent content = demo_content();
    pel::DrawList list;
    std::vector<pel::Mat4> bones;
    const auto count = state.range(0);
    float t = 0;
    auto frame = [&] {
        list.reset();
        list.lights = &content.lights;
        for (std::int64_t i = 0; i < count; ++i) {
            pel::Mat4 world = pel::identity_mat4();
            world[12] = static_cast<float>(i);
            pel::draw_skinned_model_ex(model, &clips[i % 2], t + 0.1f * i, true, world, list, 0, &bones, &clips[1],
                                       t, nullptr, nullptr);
        }
        t += 1.0f / 60;
    };
    run_frames(state, frame, list);
}
BENCHMARK(BM_DrawSkinnedFrame)->Arg(1)->Arg(9);

}  // namespace

#include <filesystem>
#include <fstream>

#include "authoring/demo_disc.h"
#include "authoring/demo_objects.h"
#include "authoring/iso_writer.h"
#include "levels/game_disc.h"
#include "world/player_assets.h"
#include "world/world.h"

namespace {

// A frame of the demo level: the hero from the demo disc's assets on the demo
// terrain and the demo character at the five crawler places, both lists filled
// (the actors' list at fraction 0.5). The level list build is timed alone above.
void BM_FillDemoActorsFrame(benchmark::State& state) {
    const auto disc_files = pel::authoring::build_demo_disc();
    const auto bytes = pel::authoring::write_iso(disc_files.files, pel::authoring::kDemoVolumeId);
    const std::string path = (std::filesystem::temp_directory_path() / "pel_bench_draw_lists.iso").string();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    pel::GameDisc disc;
    std::string error;
    pel::PlayerAssets assets;
    pel::World world;
    if (!disc.open(path, &error) || !disc.load_level(pel::authoring::kDemoLevelPath, &error) ||
        !pel::load_player_assets(disc.image, assets, &error) ||
        !world.reset_and_place_hero(disc.level, error, true)) {
        state.SkipWithError(error.c_str());
        return;
    }
    std::filesystem::remove(path);
    world.bind_player_assets(assets.hero_clips, assets);
    pel::EnemyType crawler;
    const auto model_bytes = pel::authoring::demo_character_model();
    const auto bank_bytes = pel::authoring::demo_character_bank();
    pel::decode_skinned_gde({model_bytes.data(), model_bytes.size()}, crawler.model);
    pel::decode_anim_bank({bank_bytes.data(), bank_bytes.size()}, crawler.clips);
    crawler.state_clips = {0, 0, 1, 1, 0, 1};
    assets.actors.enemy_types.push_back(crawler);
    world.actor_assets = &assets.actors;
    for (const auto& p : pel::authoring::kDemoCrawlers) {
        pel::Enemy e;
        e.health = 3;
        e.position = e.previous_position = {p[0], p[1], p[2]};
        e.state = pel::EnemyState::chase;
        world.enemies.push_back(e);
    }
    pel::DrawList actors;
    const pel::Float3 eye = {0, 4, -8};
    auto frame = [&] {
        world.draw_actors(assets, 0.5f, actors, true, true);
        world.draw_effects(assets, 0.5f, eye, actors, true);
        for (pel::Enemy& e : world.enemies) e.state_time += 1.0f / 60;
    };
    run_frames(state, frame, actors);
}
BENCHMARK(BM_FillDemoActorsFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
