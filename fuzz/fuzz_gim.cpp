/*
 * Feeds arbitrary bytes to decode_gim and traps unless success yields width * height * 4 bytes and
 * failure leaves a message and no pixels.
 */
#include <cstddef>
#include <cstdint>
#include <string>

#include "formats/gim.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    pel::GimImage img;
    std::string err;
    if (pel::decode_gim({data, size}, img, &err)) {
        if (img.rgba.size() != std::size_t{img.width} * img.height * 4) __builtin_trap();
    } else if (err.empty() || !img.rgba.empty()) {
        __builtin_trap();
    }
    return 0;
}
