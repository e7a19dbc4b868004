#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "formats/level_wad.h"

// The first 48 bytes are the twelve section words, the rest the payload.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 48) return 0;
    pel::WadHeader header;
    std::memcpy(header.words.data(), data, 48);
    header.name = "fuzz\\vozadado.wad";
    pel::LevelContent content;
    std::string error;
    pel::decode_level_wad({data + 48, size - 48}, header, content, &error);
    return 0;
}
