/*
 * Creates the starting folder where possible, so the desktop's chooser can open there, then
 * returns the chooser's answer.
 */
#include "capture/folder_picker.h"

#include <system_error>

#include "capture/folder_browser.h"

namespace pel {

platform::FolderChoice pick_folder(const platform::GlWindow* owner, const std::filesystem::path& current) {
    std::error_code ignored;
    std::filesystem::create_directories(current, ignored);
    return platform::choose_folder_on_desktop(kChooseFolderTitle, current, owner);
}

}  // namespace pel
