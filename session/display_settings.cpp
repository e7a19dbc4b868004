/*
 * Keeps the display choice as key=value text and applies one validity rule in both directions.
 * Reading fills a default record line by line and judges it once at the end. Writing checks the
 * record before touching the disk, then creates the folder and publishes the whole text.
 */
#include "session/display_settings.h"

#include "session/setting_text.h"
#include "session/settings_file.h"

namespace pel {

bool display_settings_valid(const DisplaySettings& s) {
    const bool cap = s.fps == 30 || s.fps == 60 || s.fps == 120 || s.fps == 144 || s.fps == 240;
    return s.width >= 320 && s.width <= 7680 && s.height >= 200 && s.height <= 4320 && cap;
}

DisplaySettings read_display_settings(const std::filesystem::path& path) {
    DisplaySettings s;
    for_each_setting_line(path, [&](std::string_view line) {
        std::string_view key, text;
        std::uint32_t value = 0;
        // A line that does not split or hold a number leaves its field alone; unknown keys, such
        // as the version line written below, are passed over.
        if (!split_setting_line(line, key, text) || !extract_u32(text, value)) return;
        if (key == "width") s.width = value;
        else if (key == "height") s.height = value;
        else if (key == "fps") s.fps = value;
        else if (key == "vsync" && value <= 1) s.vsync = value == 1;
    });
    // One bad field discards them all: width=100 with height=720 gives 1920 by 1080, and a vsync
    // choice is lost with it.
    if (!display_settings_valid(s)) s = DisplaySettings{};
    return s;
}

bool write_display_settings(const std::filesystem::path& path, const DisplaySettings& s, std::string* error) {
    auto fail = [&](const std::string& message) {
        if (error) *error = message;
        return false;
    };
    if (!display_settings_valid(s)) return fail("Invalid PC display settings");
    std::error_code folder_error;
    if (!create_parent_folder(path, &folder_error))
        return fail(settings_failure("Cannot create display settings directory", path.parent_path(),
                                     folder_error.value()));
    const std::string contents = "version=1\nwidth=" + std::to_string(s.width) + "\nheight=" + std::to_string(s.height) +
                                 "\nfps=" + std::to_string(s.fps) + "\nvsync=" + (s.vsync ? "1" : "0") + "\n";
    // An empty text from publish_failure means the file is in place.
    const std::string failure = publish_failure(publish_settings_file(path, contents), path,
                                                "Cannot write display settings", "Cannot publish display settings");
    if (!failure.empty()) return fail(failure);
    if (error) error->clear();
    return true;
}

}  // namespace pel
