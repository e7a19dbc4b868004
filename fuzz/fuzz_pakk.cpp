// Any bytes as a PAKK container; every listed entry must lie inside it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/pakk.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<pel::PakkEntry> entries;
    std::string error;
    pel::read_pakk({data, size}, entries, &error);
    std::uint32_t sum = 0;
    for (const pel::PakkEntry& e : entries) {
        if (std::uint64_t{e.offset} + e.size > size) __builtin_trap();
        if (e.size) sum += data[e.offset] + data[e.offset + e.size - 1];
    }
    return static_cast<int>(sum & 0);
}
