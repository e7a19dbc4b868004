#pragma once
// The game options of the pause menu ("pel_pause_options.ini").
#include <cstdint>
#include <filesystem>

#include "ui/pause_option_values.h"

namespace pel {

// Every field, the reserved one included.
bool pause_options_equal(const PauseOptions& a, const PauseOptions& b);

// Never fails: a missing file gives the defaults.
PauseOptions read_pause_options(const std::filesystem::path& path);

// Replaces the file whole through a new temporary file beside it; true when the
// file now holds every line.
bool write_pause_options(const std::filesystem::path& path, const PauseOptions& o);

}  // namespace pel
