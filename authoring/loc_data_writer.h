#pragma once
// Writes LOC_DATA containers: every language with the same number of texts.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace pel::authoring {

struct LocLanguageSpec {
    std::vector<std::pair<std::uint32_t, std::string>> texts;  // id, raw bytes
};

struct LocDataSpec {
    std::uint32_t header_word = 0;
    std::vector<std::uint32_t> language_ids;
    std::vector<LocLanguageSpec> languages;
};

// Throws std::invalid_argument when the languages differ in text count.
std::vector<std::uint8_t> write_loc_data(const LocDataSpec& def);

}  // namespace pel::authoring
