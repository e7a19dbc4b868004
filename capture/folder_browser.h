#pragma once
// The capture folder chosen without a desktop chooser: a Dear ImGui popup of
// the capture window that lists a folder's subfolders, opens one, goes up and
// chooses. Main thread only; drawn inside the capture window.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace pel {

inline constexpr const char* kChooseFolderTitle = "Choose the capture folder";

class FolderBrowser {
public:
    // Shows the browser from the next draw on, in `start` or, when that does not
    // exist, its nearest existing parent.
    void open(const std::filesystem::path& start);
    bool is_open() const { return open_; }
    // Draws the popup while the browser is open; the chosen folder, once, when
    // the user chooses (Cancel closes it without a choice).
    std::optional<std::filesystem::path> draw();

    const std::filesystem::path& folder() const { return folder_; }
    // The subfolders shown, sorted; hidden ones (a leading dot) are left out.
    const std::vector<std::string>& subfolders() const { return names_; }

private:
    void enter(const std::filesystem::path& folder);

    std::filesystem::path folder_;
    std::vector<std::string> names_;
    bool more_ = false;  // the folder holds more subfolders than are listed
    std::string error_;  // why the folder could not be listed
    bool open_ = false;
    bool popup_pending_ = false;
    bool focus_first_ = false;
};

}  // namespace pel
