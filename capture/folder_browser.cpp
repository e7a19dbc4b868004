/*
 * Lets the user walk through folders in a modal popup. open() picks a starting folder and leaves a
 * request that the next draw() turns into the popup; enter() reads a folder's subfolders once, and
 * draw() shows that list each frame until a folder is chosen or the popup closes.
 */
#include "capture/folder_browser.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <system_error>

#include "capture/capture_files.h"

namespace pel {
namespace {

// Bounds both the names kept and the rows submitted to ImGui in each frame.
constexpr std::size_t kMaxListed = 4096;

}  // namespace

// If only /a exists, /a/b/c ends at /a. The climb stops at the root, which has no relative part.
void FolderBrowser::open(const std::filesystem::path& start) {
    std::error_code ec;
    std::filesystem::path folder = std::filesystem::absolute(start, ec);
    if (ec) folder = std::filesystem::current_path(ec);
    while (!std::filesystem::is_directory(folder, ec) && folder.has_relative_path()) folder = folder.parent_path();
    enter(folder);
    open_ = true;
    popup_pending_ = true;
}

void FolderBrowser::enter(const std::filesystem::path& folder) {
    folder_ = folder.lexically_normal();
    names_.clear();
    error_.clear();
    more_ = false;
    focus_first_ = true;
    std::error_code ec;
    std::filesystem::directory_iterator it(folder_, std::filesystem::directory_options::skip_permission_denied, ec);
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        std::error_code type_error;
        if (!it->is_directory(type_error)) continue;
        const std::string name = utf8_of(it->path().filename());
        if (name.empty() || name[0] == '.') continue;
        // Tested before adding, so exactly 4096 subfolders leave more_ false and one more sets it.
        // Sorting comes after the cut, so a cut list holds the first names found, not the first of
        // the alphabet.
        if (names_.size() == kMaxListed) {
            more_ = true;
            break;
        }
        names_.push_back(name);
    }
    if (ec) error_ = ec.message();
    std::sort(names_.begin(), names_.end());
}

std::optional<std::filesystem::path> FolderBrowser::draw() {
    if (!open_) return std::nullopt;
    if (popup_pending_) {
        // OpenPopup has to run in the window that also calls BeginPopupModal, so open() only sets
        // the flag.
        ImGui::OpenPopup(kChooseFolderTitle);
        popup_pending_ = false;
    }
    ImGui::SetNextWindowSize(ImVec2(440, 320), ImGuiCond_Appearing);
    if (!ImGui::BeginPopupModal(kChooseFolderTitle, nullptr, ImGuiWindowFlags_NoSavedSettings)) {
        open_ = false;  // closed from outside
        return std::nullopt;
    }
    // The popup may not have the navigation focus in its first frame, so the flag stays set until
    // it does.
    if (focus_first_ && GImGui->NavWindow == ImGui::GetCurrentWindow()) {
        // The keyboard starts on the first subfolder, or on Choose in a folder without any.
        ImGui::NavInitWindow(ImGui::GetCurrentWindow(), true);
        GImGui->NavDisableHighlight = false;
        focus_first_ = false;
    }
    std::optional<std::filesystem::path> chosen;
    std::optional<std::filesystem::path> next;
    ImGui::TextWrapped("%s", utf8_of(folder_).c_str());
    ImGui::PushItemFlag(ImGuiItemFlags_NoNavDefaultFocus, true);
    if (ImGui::Button("Up") && folder_.has_relative_path()) next = folder_.parent_path();
    ImGui::SameLine();
    // Up and Cancel are kept from the default focus by the outer flag; Choose is kept from it only
    // while there are subfolders to land on.
    ImGui::PushItemFlag(ImGuiItemFlags_NoNavDefaultFocus, !names_.empty());
    if (ImGui::Button("Choose")) chosen = folder_;
    ImGui::PopItemFlag();
    ImGui::SameLine();
    const bool cancel = ImGui::Button("Cancel");
    ImGui::PopItemFlag();
    ImGui::Separator();
    if (!error_.empty()) ImGui::TextDisabled("%s", error_.c_str());
    for (std::size_t i = 0; i < names_.size(); ++i) {
        ImGui::PushID(int(i));
        // Opening a folder keeps the popup open.
        if (ImGui::Selectable((names_[i] + "/").c_str(), false, ImGuiSelectableFlags_DontClosePopups))
            next = folder_ / std::filesystem::path(std::u8string(names_[i].begin(), names_[i].end()));
        ImGui::PopID();
    }
    if (more_) ImGui::TextDisabled("(more folders are not listed)");
    if (chosen || cancel) {
        open_ = false;
        ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
    // Done after the rows are drawn, because enter() clears names_, which the loop above walks
    // through.
    if (next && !chosen) enter(*next);
    return chosen;
}

}  // namespace pel
