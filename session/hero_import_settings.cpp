/*
 * Reads and writes the hero choices as key=value lines. Reading starts from the defaults, lets
 * each recognised line overwrite one field, and afterwards resets out-of-range choices one by one,
 * so a bad value does not cost the others. Writing refuses control characters before anything
 * reaches the disk, since a line break inside a value would read back as another setting. It then
 * creates the folder and publishes the whole text in one step.
 */
#include "session/hero_import_settings.h"

#include "session/setting_text.h"
#include "platform/file_replace.h"
#include "session/settings_file.h"

namespace pel {
namespace {

bool one_of(const std::string& v, std::initializer_list<const char*> names) {
    for (const char* n : names)
        if (v == n) return true;
    return false;
}

}  // namespace

HeroImportSettings read_hero_import_settings(const std::filesystem::path& path) {
    HeroImportSettings s;
    for_each_setting_line(path, [&](std::string_view raw) {
        std::string_view key, value;
        // Trimmed before the split, or the carriage return would end up in the value and make a
        // text field fail its control character check.
        const std::string_view line = trim_carriage_return(raw);
        if (line.empty() || !split_setting_line(line, key, value)) return;
        auto text = [&](std::string& field) {
            if (!has_control_character(value)) field = value;
        };
        if (key == "model") text(s.model);
        else if (key == "animations") text(s.animations);
        else if (key == "iso_gnv") text(s.iso_gnv);
        else if (key == "iso_bkl") text(s.iso_bkl);
        else if (key == "iso_vng1") text(s.iso_vng1);
        else if (key == "skimboots") text(s.skimboots);
        else if (key == "armor") s.armor = leading_i32(value);
        else if (key == "skin") s.skin = leading_i32(value);
        else if (key == "dash_boots") s.dash_boots = value != "0";
        else if (key == "own_controller") s.own_controller = value != "0";
    });
    // Checked after the last line, so with a repeated key only the value that was kept last is
    // judged.
    if (!one_of(s.model, {"pel", "gnv", "bkl", "vng1"})) s.model = "pel";
    if (!one_of(s.animations, {"gnv", "bkl", "vng1", "pel"})) s.animations = "gnv";
    // The cast folds both bounds into one test: -1 becomes 4294967295, which is above 15, so
    // negative numbers fall back to 0 too.
    if (static_cast<std::uint32_t>(s.armor) > 15) s.armor = 0;
    if (static_cast<std::uint32_t>(s.skin) > 6) s.skin = 0;
    return s;
}

bool write_hero_import_settings(const std::filesystem::path& path, const HeroImportSettings& s, std::string* error) {
    // Only the free text fields need this check; the other values are written from numbers and
    // flags.
    for (const std::string* text : {&s.model, &s.animations, &s.iso_gnv, &s.iso_bkl, &s.iso_vng1, &s.skimboots}) {
        if (has_control_character(*text)) {
            if (error) *error = "cannot write " + path.string() + ": " + kControlCharacterMessage;
            return false;
        }
    }
    // "cannot write <file>: <reason>" and "cannot replace <file>: <reason>", naming the file itself.
    const auto fail = [&](const char* step, int error_number) {
        // The caller may pass a null error, in which case only the return value tells of the
        // failure.
        if (error) *error = std::string(step) + " " + path.string() + ": " + platform::system_reason(error_number);
        return false;
    };
    // The folder's own failure, not the write's that would follow it, says what went wrong.
    std::error_code folder_error;
    if (!create_parent_folder(path, &folder_error)) return fail("cannot write", folder_error.value());
    std::string out;
    auto line = [&](const char* key, const std::string& value) { out += std::string(key) + "=" + value + "\n"; };
    line("model", s.model);
    line("animations", s.animations);
    line("armor", std::to_string(s.armor));
    line("iso_gnv", s.iso_gnv);
    line("iso_bkl", s.iso_bkl);
    line("iso_vng1", s.iso_vng1);
    line("skimboots", s.skimboots);
    line("dash_boots", s.dash_boots ? "1" : "0");
    line("skin", std::to_string(s.skin));
    line("own_controller", s.own_controller ? "1" : "0");
    const SettingsPublish publish = publish_settings_file(path, out);
    switch (publish.result) {
        // Write and replace failures are told apart because they leave different steps undone: the
        // new text was not stored, or it was stored but did not take the file's place.
        case platform::ReplaceResult::write_failed: return fail("cannot write", publish.error_number);
        case platform::ReplaceResult::replace_failed: return fail("cannot replace", publish.error_number);
        case platform::ReplaceResult::replaced: break;
    }
    return true;
}

}  // namespace pel
