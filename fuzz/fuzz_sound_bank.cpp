// parse_scream_bank on arbitrary bytes.
#include <cstddef>
#include <cstdint>

#include "formats/sound_bank.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    pel::SoundBank bank;
    std::string error;
    if (pel::parse_scream_bank(pel::ByteSpan{data, size}, bank, &error)) {
        // In an accepted bank a grain may have no sample; where it has one, loop_end may equal the
        // sample count but not pass it.
        for (const auto& sound : bank.sounds)
            for (const auto& grain : sound.grains)
                if (grain.sample && grain.sample->loop_end > grain.sample->samples.size()) __builtin_trap();
    }
    return 0;
}
