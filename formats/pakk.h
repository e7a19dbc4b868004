#pragma once
// PAKK containers: a table of (offset, size) pairs relative to the container.
#include <cstdint>
#include <string>
#include <vector>

#include "formats/byte_span.h"

namespace pel {

struct PakkEntry {
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
};

// On an entry out of bounds, the entries before it stay in `out`.
bool read_pakk(ByteSpan container, std::vector<PakkEntry>& out, std::string* error = nullptr);

}  // namespace pel
