#pragma once
// Movies in the window run: starting and finishing one, timing its pictures by
// the soundtrack (or the frame clock), skipping, the level-loop movie and the
// 4:3 picture over everything else.
#include <cstdint>
#include <functional>
#include <string>

#include "formats/bink.h"
#include "formats/gim.h"

namespace pel {

class Movie;
struct Audio;
struct LevelLoop;
struct Renderer;
class IsoImage;

inline constexpr std::uint32_t kMovieSkipButtons = 0x6008;  // start, back, accept
inline constexpr const char* kMovieLoadingText = "Loading original movie...";
inline constexpr const char* kMovieSkipHint = "Esc / Enter / A / B: skip cutscene";
inline constexpr const char* kInvalidMoviePreview = "Invalid movie preview frame/timing";

// The window run's state of the playing movie.
struct MoviePlayback {
    bool playing = false;  // a movie is open
    bool started = false;  // its first frame is shown and its sound started
    double clock = 0.0;    // seconds
    std::uint32_t texture = 0;       // the current frame's texture; 0 = none
    std::uint32_t travel_level = 0;  // level to travel to after a level-loop movie (0 = none)
    GimImage frame;                  // the last frame taken, before its upload
};

// What the movie steps act on.
struct MovieSurroundings {
    Movie& movie;
    Audio& audio;
    const IsoImage& iso;
    LevelLoop& level_loop;
    std::string& error;  // the run's shared error text
    // Called at the end of finish_movie: the menu pad reset, the menu key repeat
    // cleared, the input hold on and the frame reference time set to now.
    std::function<void()> resume;
};

// Options of the run that shape the playback.
struct MoviePreview {
    bool movie_option = false;    // the run was given --movie
    std::int32_t frame = -1;      // --movie-frame; -1 when absent
    double skip_after = -1.0;     // --movie-skip-after; negative when absent
};

// Stops any movie and opens the disc movie at `path`. Prints its line; a movie
// that cannot open prints "Movie unavailable: %s" on standard error unless
// `quiet` (the caller reports the error itself). Returns whether it plays.
bool start_movie(MoviePlayback& state, MovieSurroundings& with, const std::string& path, bool quiet = false);
void finish_movie(MoviePlayback& state, MovieSurroundings& with, bool skipped);

// The --movie start of the window run: opens the movie and checks the preview
// options against it; throws the movie's error or "Invalid movie preview frame/timing".
void start_preview_movie(MoviePlayback& state, MovieSurroundings& with, const std::string& path,
                         const MoviePreview& preview);

// Frame step: a pending movie of the level loop starts when none plays; the
// level it names is travelled to once it has ended.
void start_level_loop_movie(MoviePlayback& state, MovieSurroundings& with);

// Tick step: true when a movie plays and so takes the tick; a newly pressed
// start, back or accept skips it.
bool movie_takes_tick(MoviePlayback& state, MovieSurroundings& with, std::uint32_t pressed);

// The movie playback of one frame. `clock_runs`: the window is the foreground
// window or the run is hidden. Throws the upload's error, and the movie's error
// in a --movie run; otherwise a movie error becomes the status text.
void play_movie_frame(MoviePlayback& state, MovieSurroundings& with, Renderer& renderer, const MoviePreview& preview,
                      bool clock_runs, bool audio_started, float dt, std::string& status_text);

// Whether this frame counts towards --frames.
bool movie_frame_counts(const MoviePlayback& state, const Movie& movie, const MoviePreview& preview);

struct MovieRect {
    float x = 0, y = 0, width = 0, height = 0;
};
// The 4:3 picture centred in the display.
MovieRect movie_picture_rect(float display_width, float display_height);

// The overlay on Dear ImGui's foreground draw list while a movie plays.
void draw_movie_overlay(const MoviePlayback& state);

}  // namespace pel
