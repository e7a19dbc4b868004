// One frame of a hidden 1920 x 1080 window run on demo level 01 (loop, level
// loop, world, interface, render, present), beside the renderer drawing and
// presenting the same scene alone in the same run. Needs a display (run under
// tools/with_display.sh).
#include <benchmark/benchmark.h>

#include <optional>
#include <string>

#include "alloc_count.h"
#include "demo_image.h"
#include "host/window_run.h"
#include "tools/level_session.h"

namespace {

using namespace pel;

// The run's locals as the driver builds them, with level 01 loaded.
struct HiddenRun {
    tools::LevelSession s;
    HostSettings settings;
    OptionValues options;
    DrawList actor_list;
    Movie movie;
    PauseOptions saved_pause_options;
    std::filesystem::path pause_path = "bench_pause_options.ini";
    std::optional<Frontend> screens;
    std::string level_path = "/WAD/01.WAD";
    std::uint64_t level_ticks = 0;
    PlayStyleSettings play_style_in_file;
    GnvCamera gnv_camera;
    bool all_weapons = false, all_armor = false;
    std::optional<PauseApplyContext> pause_apply;
    std::optional<LevelSceneUpload> scene_upload;
    PhotoUi photo;
    std::optional<WindowRunContext> context;
    std::optional<WindowRunner> runner;
    std::string error;

    bool start() {
        try {
            s.open(bench_demo_image());
            if (!s.load(level_path)) {
                error = s.error;
                return false;
            }
            settings.display = {1920, 1080, 240, false};
            settings.play_style = s.play_style;
            options.hidden = true;
            screens.emplace(s.frontend.title_menu);
            screens->enter_gameplay();
            pause_apply.emplace(PauseApplyContext{s.pause_menu, settings.play_style, play_style_in_file, s.hero_import,
                                                  s.player, s.world, s.disc, s.borrowed, gnv_camera,
                                                  s.load_context->hero_placed, all_weapons, all_armor,
                                                  settings.play_style_path, settings.hero_import_path});
            pause_apply->hidden = true;
            scene_upload.emplace(LevelSceneUpload{s.level_list, s.disc.level, s.player, s.render_content, s.pause_menu});
            context.emplace(WindowRunContext{options,     settings,    s.disc,          s.level_list,
                                             actor_list,  s.world,     s.player,        s.hud,
                                             s.audio,     movie,       s.level_loop, s.pause_menu,   saved_pause_options,
                                             pause_path,  s.render_content, *screens,   s.frontend,
                                             *s.load_context, level_path, level_ticks,  kPauseNothing,
                                             *pause_apply, *scene_upload, gnv_camera,   s.error,
                                             &photo,      bench_demo_image()});
            runner.emplace(*context);
            runner->setup();
            for (int i = 0; i < 30; ++i) runner->frame(false);  // warm-up
        } catch (const std::exception& e) {
            error = e.what();
            return false;
        }
        return true;
    }
};

HiddenRun& hidden_run() {
    static HiddenRun run;
    static const bool started = run.start();
    (void)started;
    return run;
}

void BM_WindowRunFrame1080p(benchmark::State& state) {
    HiddenRun& run = hidden_run();
    if (!run.runner) return state.SkipWithError(run.error.c_str());
    const std::uint64_t before = bench_allocations();
    for (auto _ : state) run.runner->frame(false);
    state.counters["allocs_per_frame"] =
        static_cast<double>(bench_allocations() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_WindowRunFrame1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WindowRunRendererAlone1080p(benchmark::State& state) {
    HiddenRun& run = hidden_run();
    if (!run.runner) return state.SkipWithError(run.error.c_str());
    for (auto _ : state) run.runner->render_again();
}
BENCHMARK(BM_WindowRunRendererAlone1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
