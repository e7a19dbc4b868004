// Any bytes as a whole WAD archive: header, wozip payload and its CRC.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/name_hash.h"
#include "formats/wad.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const pel::ByteSpan file{data, size};
    pel::WadHeader header;
    std::vector<std::uint8_t> payload;
    std::string error;
    if (pel::read_wad_payload(file, header, payload, &error)) {
        if (payload.size() != header.unpacked_size()) __builtin_trap();
        (void)pel::payload_crc({payload.data(), payload.size()});
    } else if (error.empty()) {
        __builtin_trap();
    }
    return 0;
}
