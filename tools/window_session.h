#pragma once
// A window run built as the driver builds it, on a level loaded with a
// LevelSession, driven frame by frame by its caller (benchmarks and tests).
#include <filesystem>
#include <optional>
#include <string>

#include "host/window_run.h"
#include "tools/level_session.h"

namespace pel::tools {

struct WindowSession {
    LevelSession s;
    HostSettings settings;
    OptionValues options;
    DrawList actor_list;
    Movie movie;
    PauseOptions saved_pause_options;
    std::filesystem::path pause_path = "window_session_pause_options.ini";
    std::optional<Frontend> screens;
    std::string level_path = "/WAD/01.WAD";
    std::uint64_t level_ticks = 0;
    PlayStyleSettings play_style_in_file;
    GnvCamera gnv_camera;
    bool all_weapons = false, all_armor = false;
    PhotoUi photo;
    std::optional<PauseApplyContext> pause_apply;
    std::optional<LevelSceneUpload> scene_upload;
    std::optional<WindowRunContext> context;
    std::optional<WindowRunner> runner;
    std::string error;

    // A run of level 01 at the display settings (hidden unless asked), set up; false with `error`.
    bool start(const std::string& image, const DisplaySettings& display, bool hidden = true) {
        try {
            s.open(image);
            if (!s.load(level_path)) {
                error = s.error;
                return false;
            }
            settings.display = display;
            settings.play_style = s.play_style;
            options.hidden = hidden;
            screens.emplace(s.frontend.title_menu);
            screens->enter_gameplay();
            pause_apply.emplace(PauseApplyContext{s.pause_menu, settings.play_style, play_style_in_file, s.hero_import,
                                                  s.player, s.world, s.disc, s.borrowed, gnv_camera,
                                                  s.load_context->hero_placed, all_weapons, all_armor,
                                                  settings.play_style_path, settings.hero_import_path});
            pause_apply->hidden = hidden;
            scene_upload.emplace(LevelSceneUpload{s.level_list, s.disc.level, s.player, s.render_content, s.pause_menu});
            context.emplace(WindowRunContext{options,     settings,    s.disc,          s.level_list,
                                             actor_list,  s.world,     s.player,        s.hud,
                                             s.audio,     movie,       s.level_loop, s.pause_menu,   saved_pause_options,
                                             pause_path,  s.render_content, *screens,   s.frontend,
                                             *s.load_context, level_path, level_ticks,  kPauseNothing,
                                             *pause_apply, *scene_upload, gnv_camera,   s.error,
                                             &photo,      image});
            runner.emplace(*context);
            runner->setup();
        } catch (const std::exception& e) {
            error = e.what();
            return false;
        }
        return true;
    }
};

}  // namespace pel::tools
