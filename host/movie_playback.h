#pragma once
// Movies in the window run: starting and finishing one, timing its pictures by
// the soundtrack (or the frame clock), the level-loop movie, the frames that
// count and the 4:3 picture over everything else.
#include <cstdint>
#include <string>

#include "formats/gim.h"

namespace pel {

struct FrameReference;
struct GameSession;
struct LevelTravel;
struct MenuInput;
struct OptionValues;
struct Renderer;

inline constexpr const char* kOpeningMoviePath = "/VID/L01/01A.BIK";
inline constexpr const char* kMovieLoadingText = "Loading original movie...";
inline constexpr const char* kMovieSkipHint = "Esc / Enter / A / B: skip cutscene";
inline constexpr const char* kInvalidMoviePreview = "Invalid movie preview frame/timing";

// The movie that plays, written by the movie steps alone.
struct MoviePlayback {
    bool playing = false;
    bool started = false;
    double clock = 0.0;
    double wait = 0.0;  // seconds the movie has been open, timed as its clock
    std::uint32_t texture = 0;
    GimImage frame;  // the last frame taken, before its upload
};

// Stops any movie and opens the disc movie at `path`, printing its line; the
// buttons held are no press until released. One
// that cannot open prints "Movie unavailable: %s" on standard error unless
// `quiet` (its caller reports the error, given in `failure`). Returns whether it plays.
bool start_movie(MoviePlayback& movie, MenuInput& input, GameSession& session, const std::string& path,
                 bool quiet = false, std::string* failure = nullptr);
// Ends the movie, resumes gameplay and starts menu input afresh; the time spent
// in the movie is not simulated.
void finish_movie(MoviePlayback& movie, MenuInput& input, FrameReference& frame_start, GameSession& session,
                  bool skipped);

// Set-up: opens the --movie movie and checks --movie-frame and
// --movie-skip-after against it; throws the error.
void start_preview_movie(MoviePlayback& movie, MenuInput& input, GameSession& session, const OptionValues& options);
// Frame step: a movie the level loop asks for starts when none plays; the level
// it names is travelled to once it has ended.
void start_level_loop_movie(MoviePlayback& movie, MenuInput& input, LevelTravel& travel, GameSession& session);
struct MovieFrameTime {
    float dt = 0.0f;
    bool runs = false;         // the window is in front or the run hidden
    bool audio_clock = false;  // audio output started: the soundtrack times the pictures
};
// Frame step: the movie clock, the frames due, the end of the movie. Throws a
// failed upload, and a movie error of a --movie run (any other run prints it
// as "Movie unavailable: %s" and shows it as the status text).
void play_movie_frame(MoviePlayback& movie, MenuInput& input, FrameReference& frame_start, std::string& status_text,
                      Renderer& renderer, GameSession& session, const OptionValues& options, MovieFrameTime frame);
// Whether this frame counts towards --frames.
bool movie_frame_counts(const MoviePlayback& movie, const GameSession& session, const OptionValues& options);

struct MovieRect {
    float x = 0, y = 0, width = 0, height = 0;
};
// The 4:3 picture centred in the display.
MovieRect movie_picture_rect(float display_width, float display_height);
// The overlay on Dear ImGui's foreground draw list while a movie plays.
void draw_movie_overlay(const MoviePlayback& movie);

}  // namespace pel
