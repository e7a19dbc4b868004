#pragma once
// The movie player: checks a Bink movie, copies it out of the disc image into
// a temporary file without a name and decodes it on a worker thread with the
// ffmpeg program, soundtrack first, then the pictures through a queue of at
// most kMovieQueueFrames frames.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "formats/audio_sample.h"
#include "formats/bink.h"
#include "formats/gim.h"
#include "formats/iso_image.h"

namespace pel {

inline constexpr std::size_t kMovieQueueFrames = 4;
inline constexpr std::uint32_t kMovieAudioRate = 48000;
inline constexpr std::uint32_t kMoviePipeChunk = 16384;

// How long a pass of ffmpeg may keep us waiting before it fails.
struct MovieTimeOuts {
    std::uint32_t first_output_ms = 10000;  // from its start to its first output
    std::uint32_t stall_ms = 5000;          // between outputs
    std::uint32_t exit_ms = 5000;           // from the end of what is read to its exit
    std::uint32_t kill_ms = 1000;           // for its end once killed
};

inline constexpr const char* kMovieNoFfmpeg = "Movie playback needs FFmpeg on PATH.";
inline constexpr const char* kMovieNoCache = "Cannot create movie cache";
inline constexpr const char* kMovieCacheFailed = "Cannot cache original ISO movie";
inline constexpr const char* kMovieDecodeFailed = "The original movie could not be decoded by FFmpeg.";

struct MovieFrame {
    std::uint32_t index = 0;
    GimImage picture;
};

// Seconds of the movie: frames x denominator / numerator; 0 when the numerator is 0.
double movie_seconds(const MovieInfo& info);

// The arguments of ffmpeg's two passes over `input` (everything after the program).
std::vector<std::string> movie_audio_arguments(const std::string& input);
std::vector<std::string> movie_video_arguments(const std::string& input, const MovieInfo& info);

class Movie {
public:
    Movie();
    ~Movie();
    Movie(const Movie&) = delete;
    Movie& operator=(const Movie&) = delete;

    // Stops any movie, then checks and starts this one; false with the message.
    bool open(const IsoImage& iso, const std::string& path, std::string& error);
    // Stops the worker and its ffmpeg, forgets the frames and closes the cached copy.
    void close();
    // Takes every queued frame due at `seconds`; true when one was taken, the
    // last one's picture then being in `picture`.
    bool advance_to(double seconds, GimImage& picture);
    // Index of the last frame taken; -1 before the first.
    std::int32_t frame_index() const;
    std::string error() const;
    MovieInfo info() const;
    // Null until the soundtrack is complete; empty 48 kHz stereo for a movie without sound.
    std::shared_ptr<qvx::AudioSample> audio() const;
    // True once the worker has ended: every frame the movie will have is queued or taken.
    bool decoded() const;
    // True once the worker has ended and every decoded frame has been taken:
    // no further frame will come.
    bool drained() const;
    // The time-outs of the passes of the movies opened from now on.
    void set_time_outs(const MovieTimeOuts& time_outs) { time_outs_ = time_outs; }

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
    MovieTimeOuts time_outs_;
};

}  // namespace pel
