#pragma once
// PS-ADPCM encoder: per frame, the filter and shift with the least squared error.
#include <cstdint>
#include <vector>

namespace pel::authoring {

struct PsAdpcmEncodeOptions {
    int filter = -1;                 // 0..4 forces one filter; -1 picks the best per frame
    bool end_flag = true;            // mark the last frame as the end
    bool loop = false;               // the end frame repeats back to the loop start
    std::uint64_t loop_start = 0;    // sample index, rounded down to its frame
};

// Pads the PCM with silence to whole frames of 28 samples.
std::vector<std::uint8_t> encode_ps_adpcm(const std::vector<std::int16_t>& pcm,
                                          const PsAdpcmEncodeOptions& options = {});

}  // namespace pel::authoring
