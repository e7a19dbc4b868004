#pragma once
// Bink movie header check: the facts the movie player needs before it hands the file on.
#include <cstdint>
#include <string>

#include "formats/byte_span.h"
#include "formats/iso_image.h"

namespace pel {

struct MovieInfo {
    std::string path;  // the disc entry's path as the disc lists it
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t frames = 0;
    std::uint32_t fps_numerator = 0;
    std::uint32_t fps_denominator = 0;
    std::uint32_t audio_tracks = 0;
};

inline constexpr std::uint32_t kBinkProbeBytes = 64;

// Checks the first bytes of a movie file (up to 64) against the file's size in
// the disc directory. On failure the output is left as it was.
bool probe_bink_header(ByteSpan head, std::uint64_t entry_size, const std::string& entry_path, MovieInfo& out,
                       std::string& error);

// Finds the movie on the disc, reads its first 64 bytes and checks them; the path
// of the output is the disc entry's. On failure the output is left as it was.
bool probe_bink_movie(const IsoImage& iso, const std::string& path, MovieInfo& out, std::string& error);

}  // namespace pel
