#pragma once
// The "Browse..." button's folder chooser of the desktop.
#include <filesystem>

#include "platform/folder_dialog.h"

namespace pel {

// The desktop's folder chooser titled "Choose the capture folder", starting in
// `current` (created first, errors ignored), shown from a thread of its own
// that is waited for at once: the caller's loop stands still while it is open.
platform::FolderChoice pick_folder(const platform::GlWindow* owner, const std::filesystem::path& current);

}  // namespace pel
