#pragma once
// Bink movie files: playable ones of revision "i" (a picture per frame and a
// silent 48 kHz stereo soundtrack), and ones that carry only a header.
#include <cstdint>
#include <vector>

namespace pel::authoring {

struct BinkSpec {
    char revision = 'i';  // header-only files; a playable movie is always "BIKi"
    std::uint32_t width = 320;
    std::uint32_t height = 240;
    std::uint32_t frames = 30;
    std::uint32_t fps_numerator = 30;
    std::uint32_t fps_denominator = 1;
    std::uint32_t audio_tracks = 0;
    std::uint32_t file_size = 0;  // header-only files; 0: the smallest size the frame index needs
};

inline constexpr std::uint32_t kBinkAudioRate = 48000;
// Samples per channel of one audio block at 44.1 kHz and above.
inline constexpr std::uint32_t kBinkAudioBlock = 1920;

struct BinkRgb {
    std::uint8_t r = 0, g = 0, b = 0;
};

// What frame `frame` of a playable movie shows: the background colour, and a
// white bar 16 pixels high (cut at the picture's bottom) from row bar_top.
struct BinkFramePicture {
    BinkRgb background;
    BinkRgb bar;
    std::uint32_t bar_top = 0;
    std::uint32_t bar_height = 0;
};
BinkFramePicture bink_frame_picture(const BinkSpec& def, std::uint32_t frame);

// Samples per channel of a playable movie's soundtrack: its duration at 48 kHz,
// rounded up to whole blocks.
std::uint64_t bink_audio_samples(const BinkSpec& def);

// A playable movie: every frame drawn with fill blocks as bink_frame_picture
// tells, every track silent, the blocks spread over the frames by their time.
std::vector<std::uint8_t> write_bink(const BinkSpec& def);

// The smallest file a movie of these counts may have: its header and frame index.
std::uint64_t bink_min_size(const BinkSpec& def);

// The header with its size field (file size - 8), zero-padded to the file size.
std::vector<std::uint8_t> write_bink_header(const BinkSpec& def);

}  // namespace pel::authoring
