#pragma once
// The settings files of a run and the records read from them; the command line
// changes the records for this run.
#include <filesystem>

#include "session/display_settings.h"
#include "session/hero_import_settings.h"
#include "session/play_style_settings.h"

namespace pel {

struct SessionSettings {
    std::filesystem::path display_path;
    DisplaySettings display;
    std::filesystem::path play_style_path;
    PlayStyleSettings play_style;
    std::filesystem::path hero_import_path;
    HeroImportSettings hero_import;
};

}  // namespace pel
