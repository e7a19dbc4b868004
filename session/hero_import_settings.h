#pragma once
// The hero's model, animations, armour and skin choices ("vandrel.ini").
#include <cstdint>
#include <filesystem>
#include <string>

namespace pel {

struct HeroImportSettings {
    std::string model = "pel";       // "pel", "gnv", "bkl", "vng1"
    std::string animations = "gnv";  // "gnv", "bkl", "vng1", "pel"
    std::int32_t armor = 0;          // 0..15
    std::string iso_gnv;
    std::string iso_bkl;
    std::string iso_vng1;
    std::string skimboots;
    bool dash_boots = true;
    std::int32_t skin = 0;  // 0..6
    bool own_controller = false;

    friend bool operator==(const HeroImportSettings&, const HeroImportSettings&) = default;
};

// Never fails: a missing file gives the defaults. One trailing carriage return
// per line is dropped, so files with CR LF line ends read the same. A text value
// holding a control character is ignored.
HeroImportSettings read_hero_import_settings(const std::filesystem::path& path);

// Replaces the file whole through a new temporary file beside it. A text value
// holding a line break or other control character is refused and nothing is
// written. The error text is set only on failure.
bool write_hero_import_settings(const std::filesystem::path& path, const HeroImportSettings& s, std::string* error);

}  // namespace pel
