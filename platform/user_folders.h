#pragma once
// Folders of the user's desktop session.
#include <filesystem>

namespace pel::platform {

// The user's videos folder: XDG_VIDEOS_DIR of the user-dirs file, else
// $HOME/Videos; empty when neither is known.
std::filesystem::path videos_folder();

// Opens the folder in the desktop's file manager (xdg-open, not waited for).
// False when the opener could not be started.
bool open_folder_in_desktop(const std::filesystem::path& folder);

}  // namespace pel::platform
