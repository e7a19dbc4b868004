#pragma once
// Movies in the window run: starting and finishing one, timing its pictures by
// the soundtrack (or the frame clock), the level-loop movie, the frames that
// count and the 4:3 picture over everything else.
#include <string>

namespace pel {

struct WindowLoop;

inline constexpr const char* kOpeningMoviePath = "/VID/L01/01A.BIK";
inline constexpr const char* kMovieLoadingText = "Loading original movie...";
inline constexpr const char* kMovieSkipHint = "Esc / Enter / A / B: skip cutscene";
inline constexpr const char* kInvalidMoviePreview = "Invalid movie preview frame/timing";

// Stops any movie and opens the disc movie at `path`, printing its line. One
// that cannot open prints "Movie unavailable: %s" on standard error unless
// `quiet` (its caller reports the error, given in `failure`). Returns whether it plays.
bool start_movie(WindowLoop& loop, const std::string& path, bool quiet = false, std::string* failure = nullptr);
// Ends the movie, resumes gameplay and starts menu input afresh; the time spent
// in the movie is not simulated.
void finish_movie(WindowLoop& loop, bool skipped);

// Set-up: opens the --movie movie and checks --movie-frame and
// --movie-skip-after against it; throws the error.
void start_preview_movie(WindowLoop& loop);
// Frame step: a movie the level loop asks for starts when none plays; the level
// it names is travelled to once it has ended.
void start_level_loop_movie(WindowLoop& loop);
// Frame step: the movie clock, the frames due, the end of the movie. Throws a
// failed upload, and a movie error of a --movie run (any other run prints it
// as "Movie unavailable: %s" and shows it as the status text).
void play_movie_frame(WindowLoop& loop);
// Whether this frame counts towards --frames.
bool movie_frame_counts(const WindowLoop& loop);

struct MovieRect {
    float x = 0, y = 0, width = 0, height = 0;
};
// The 4:3 picture centred in the display.
MovieRect movie_picture_rect(float display_width, float display_height);
// The overlay on Dear ImGui's foreground draw list while a movie plays.
void draw_movie_overlay(const WindowLoop& loop);

}  // namespace pel
