/*
 * Stores the pause menu's options as plain key=value lines and reads them back over the defaults.
 * The reader finds flags through a table of member pointers and handles the two volume levels by
 * name, while the writer lists its lines one by one, so a new option has to be added to both and
 * to the comparison.
 */
#include "session/pause_options_file.h"

#include <algorithm>
#include <string>

#include "session/setting_text.h"
#include "session/settings_file.h"

namespace pel {
namespace {

struct FlagKey {
    const char* key;
    bool PauseOptions::*field;
};

// The keys must match the ones write_pause_options writes. Music and effects are missing because
// they are numbers, not flags.
constexpr FlagKey kFlags[] = {
    {"subtitles", &PauseOptions::subtitles},
    {"helpdesk_text", &PauseOptions::helpdesk_text},
    {"helpdesk_voice", &PauseOptions::helpdesk_voice},
    {"widescreen", &PauseOptions::widescreen},
    {"invert_y", &PauseOptions::invert_y},
    {"invert_x", &PauseOptions::invert_x},
    {"passive_camera", &PauseOptions::passive_camera},
    {"strafe", &PauseOptions::strafe},
    {"vibration", &PauseOptions::vibration},
    {"quick_select_pause", &PauseOptions::quick_select_pause},
    {"invert_flight", &PauseOptions::invert_flight},
};

}  // namespace

bool pause_options_equal(const PauseOptions& a, const PauseOptions& b) {
    return a.subtitles == b.subtitles && a.helpdesk_text == b.helpdesk_text && a.helpdesk_voice == b.helpdesk_voice &&
           a.widescreen == b.widescreen && a.music == b.music && a.effects == b.effects &&
           a.invert_y == b.invert_y && a.invert_x == b.invert_x && a.passive_camera == b.passive_camera &&
           a.strafe == b.strafe && a.vibration == b.vibration && a.reserved == b.reserved &&
           a.quick_select_pause == b.quick_select_pause && a.invert_flight == b.invert_flight;
}

// Unknown keys are skipped, and a later line with the same key replaces the earlier one.
PauseOptions read_pause_options(const std::filesystem::path& path) {
    PauseOptions o;
    for_each_setting_line(path, [&](std::string_view line) {
        std::string_view key, text;
        if (line.empty() || !split_setting_line(line, key, text)) return;
        std::int32_t value = 0;
        // Text that is not a number counts as 0, so a damaged flag reads as off instead of keeping
        // its default.
        if (!extract_i32(text, value)) value = 0;
        // Volumes are held to 0 through 10: 25 becomes 10 and -3 becomes 0. For flags, any value
        // other than 0 means on.
        if (key == "music") o.music = std::clamp(value, 0, 10);
        else if (key == "effects") o.effects = std::clamp(value, 0, 10);
        else
            for (const FlagKey& f : kFlags)
                if (key == f.key) o.*f.field = value != 0;
    });
    // Never stored in the file, so it has the same value after each read.
    o.reserved = false;
    return o;
}

bool write_pause_options(const std::filesystem::path& path, const PauseOptions& o) {
    create_parent_folder(path);  // a failure shows as a failed write
    std::string out;
    // Flags convert to int on the way in, so they are written as 1 or 0.
    auto line = [&](const char* key, int value) { out += std::string(key) + "=" + std::to_string(value) + "\n"; };
    line("subtitles", o.subtitles);
    line("helpdesk_text", o.helpdesk_text);
    line("helpdesk_voice", o.helpdesk_voice);
    line("widescreen", o.widescreen);
    line("music", o.music);
    line("effects", o.effects);
    line("invert_y", o.invert_y);
    line("invert_x", o.invert_x);
    line("passive_camera", o.passive_camera);
    line("strafe", o.strafe);
    line("vibration", o.vibration);
    line("quick_select_pause", o.quick_select_pause);
    line("invert_flight", o.invert_flight);
    // Any result other than a completed replacement counts as failure.
    return publish_settings_file(path, out).result == platform::ReplaceResult::replaced;
}

}  // namespace pel
