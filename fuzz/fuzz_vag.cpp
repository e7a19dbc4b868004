// read_vag on arbitrary bytes.
#include <cstddef>
#include <cstdint>

#include "formats/vag.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qvx::AudioSample out;
    std::string error;
    if (pel::read_vag(pel::ByteSpan{data, size}, out, &error)) {
        // Each whole 16 input bytes may give at most 28 samples, so 40 bytes allow 56; a nonzero
        // loop_end must lie after loop_start.
        if (out.samples.size() > (size / 16) * 28 || out.loop_end > out.samples.size() ||
            (out.loop_end && out.loop_start >= out.loop_end))
            __builtin_trap();
    }
    return 0;
}
