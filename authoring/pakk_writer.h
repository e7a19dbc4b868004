#pragma once
// PAKK writer: the entry table followed by the entries, each 16-byte aligned.
#include <cstdint>
#include <vector>

namespace pel::authoring {

std::vector<std::uint8_t> write_pakk(const std::vector<std::vector<std::uint8_t>>& entries);

}  // namespace pel::authoring
