#pragma once
// The desktop's own folder chooser: the desktop portal's over D-Bus when a
// portal answers, else zenity or kdialog when one is on PATH.
#include <filesystem>
#include <string>

#include "platform/gl_window.h"

namespace pel::platform {

struct FolderChoice {
    enum class Outcome {
        chosen,       // folder holds the user's choice
        cancelled,    // a chooser was shown and the user closed it
        unavailable,  // no portal answered and no chooser program could show one
    };
    Outcome outcome = Outcome::unavailable;
    std::filesystem::path folder;
};

// Shows a folder chooser titled `title` that starts in `start`, and waits until
// it is closed. `owner` (may be null) is the window the portal's dialog belongs to.
FolderChoice choose_folder_on_desktop(const std::string& title, const std::filesystem::path& start,
                                      const GlWindow* owner);

// The path of a "file://" URI with its %XX escapes decoded; empty for any other
// URI, an escape that is not two hexadecimal digits, or a decoded NUL.
std::filesystem::path path_of_file_uri(const std::string& uri);

}  // namespace pel::platform
