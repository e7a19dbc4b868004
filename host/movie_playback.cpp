/*
 * Runs one movie at a time over the game, from opening the file to giving control back.
 * start_movie opens it with the clocks at zero, and play_movie_frame then advances the clock,
 * uploads the picture that is due and decides between failure, finish and skip. The soundtrack
 * waits for the first uploaded picture, which is what sets started. Both ways out of a running
 * movie go through end_movie, which closes it and restarts the input and the frame reference.
 * MoviePlayback holds the state shared by these steps, the overlay and the frame count.
 */
#include "host/movie_playback.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <utility>

#include "formats/disc_text.h"
#include "host/window_loop.h"
#include "movie/movie.h"

namespace pel {

bool start_movie(MoviePlayback& movie, MenuInput& input, GameSession& session, const std::string& path, bool quiet,
                 std::string* failure) {
    // The audio output may still be reading the previous movie's soundtrack, so it lets go of the
    // stream before that movie is closed.
    session.audio.play_stream(nullptr);
    session.movie.close();
    movie.texture = 0;
    movie.started = false;
    movie.clock = 0.0;
    movie.wait = 0.0;
    std::string error;
    movie.playing = session.movie.open(session.disc().image, path, error);
    if (movie.playing) {
        // An input held as the movie starts skips it only once released and pressed again.
        input.restart();
        const MovieInfo info = session.movie.info();
        std::printf("Movie: %s %ux%u, %.3f seconds\n", disc_text(path).c_str(), info.width, info.height,
                    movie_seconds(info));
    } else if (!quiet) {
        std::fprintf(stderr, "Movie unavailable: %s\n", disc_text(error).c_str());
    }
    // Moved only after the message above has used it. The caller's string is overwritten on
    // success as well.
    if (failure) *failure = std::move(error);
    return movie.playing;
}

namespace {

// Ends the movie without a word about how.
void end_movie(MoviePlayback& movie, MenuInput& input, FrameReference& frame_start, GameSession& session) {
    session.level_loop.mechanisms.after_movie();
    session.audio.play_stream(nullptr);
    session.movie.close();
    // With playing cleared, start_level_loop_movie can open the next pending movie.
    movie.playing = false;
    movie.started = false;
    input.restart();
    frame_start.restart();
}

}  // namespace

void finish_movie(MoviePlayback& movie, MenuInput& input, FrameReference& frame_start, GameSession& session,
                  bool skipped) {
    std::printf("Movie %s at %.3f seconds; gameplay resumed\n", skipped ? "skipped" : "finished", movie.clock);
    end_movie(movie, input, frame_start, session);
}

void start_preview_movie(MoviePlayback& movie, MenuInput& input, GameSession& session, const OptionValues& options) {
    const OptionValues& o = options;
    // The error is thrown and so printed once, by the run's caller.
    std::string failure;
    if (!start_movie(movie, input, session, o.movie, true, &failure)) throw std::runtime_error(failure);
    const std::uint32_t frames = session.movie.info().frames;
    // -1 means no preview. For a movie of 100 frames the values 0 to 99 pass and 100 throws. A
    // skip time that is not finite is refused here because the later comparison with it would have
    // no useful answer.
    if (o.movie_frame < -1 || (o.movie_frame >= 0 && static_cast<std::uint32_t>(o.movie_frame) >= frames) ||
        !std::isfinite(o.movie_skip_after))
        throw std::runtime_error(kInvalidMoviePreview);
}

void start_level_loop_movie(MoviePlayback& movie, MenuInput& input, LevelTravel& travel, GameSession& session) {
    LevelLoop& level_loop = session.level_loop;
    if (movie.playing || level_loop.pending_movie.empty()) return;
    // A value of 3 gives level 3; zero and negative values give 0. It is set before the movie
    // opens, so it stands even if the opening fails.
    travel.level = level_loop.movie_value > 0 ? static_cast<std::uint32_t>(level_loop.movie_value) : 0;
    const std::string path = std::move(level_loop.pending_movie);
    // A moved-from string has no guaranteed content, so it is cleared explicitly. This happens
    // before the start, so a movie that cannot open is not tried again on the next frame.
    level_loop.pending_movie.clear();
    start_movie(movie, input, session, path);
}

void play_movie_frame(MoviePlayback& movie, MenuInput& input, FrameReference& frame_start, std::string& status_text,
                      Renderer& renderer, GameSession& session, const OptionValues& options, MovieFrameTime frame) {
    if (!movie.playing) return;
    const OptionValues& o = options;
    if (frame.runs) {
        // wait runs from the opening, while clock stays at 0 until the first picture is up. Slow
        // decoding at the start therefore costs no playing time. Neither moves in a frame that
        // does not run.
        movie.wait += frame.dt;
        if (movie.started) movie.clock = frame.audio_clock ? session.audio.stream_seconds() : movie.clock + frame.dt;
    }
    const MovieInfo info = session.movie.info();
    double time = movie.clock;
    // A preview asks for one fixed time whatever the clock says: frame 10 at 30/1 frames per
    // second gives 10.5 / 30 = 0.35 seconds. A zero numerator would divide by zero, so it gives
    // time 0.
    if (o.movie_frame >= 0) {
        // The middle of the frame, so that rounding never leaves it just short of due.
        time = info.fps_numerator == 0
                   ? 0.0
                   : (o.movie_frame + 0.5) * info.fps_denominator / static_cast<double>(info.fps_numerator);
    }

    // Without a new picture the texture of the last one stays in use.
    if (session.movie.advance_to(time, movie.frame)) {
        std::string upload_error;
        movie.texture = renderer.upload_movie_frame(movie.frame, &upload_error);
        if (movie.texture == 0) throw std::runtime_error(upload_error);
        // The sound starts together with the first picture, and from the next running frame the
        // clock may follow the stream.
        if (!movie.started) {
            movie.started = true;
            session.audio.play_stream(session.movie.audio());
        }
    }

    // Drained before the error is read: a decoder that has ended has given its verdict.
    const bool drained = session.movie.drained();
    std::string failure = session.movie.error();
    // A preview frame the decoder has ended without would be waited for for ever.
    if (failure.empty() && o.movie_frame >= 0 && drained && session.movie.frame_index() < o.movie_frame)
        failure = kInvalidMoviePreview;
    // A failure is handled before the finish and skip tests, and the return keeps them from ending
    // the movie a second time.
    if (!failure.empty()) {
        end_movie(movie, input, frame_start, session);
        if (!o.movie.empty()) throw std::runtime_error(failure);
        std::fprintf(stderr, "Movie unavailable: %s\n", disc_text(failure).c_str());
        status_text = failure;
        return;
    }
    // --movie-skip-after bounds the wait for the first picture and a preview too.
    const bool timed_by_clock = movie.started && o.movie_frame < 0;
    // With a limit of 2.0, a movie in normal play is skipped once its clock reaches 2.0. A
    // preview, or a movie still without a picture, is skipped once it has been open for 2.0
    // running seconds. A negative limit turns this off.
    const bool skip_due =
        o.movie_skip_after >= 0.0 && (timed_by_clock ? movie.clock : movie.wait) >= o.movie_skip_after;
    // The movie has finished only once the decoder has ended well, so that a
    // failure at its end is not taken for its end.
    if (timed_by_clock && movie.clock >= movie_seconds(info) && drained)
        finish_movie(movie, input, frame_start, session, false);
    else if (skip_due)
        finish_movie(movie, input, frame_start, session, true);
}

bool movie_frame_counts(const MoviePlayback& movie, const GameSession& session, const OptionValues& options) {
    if (!movie.playing) return true;
    // Frames spent waiting for the first picture do not count, so a run limited by frames does not
    // use them up on loading. A preview also waits until its frame is reached.
    if (!movie.started) return false;
    const std::int32_t preview = options.movie_frame;
    return preview < 0 || session.movie.frame_index() >= preview;
}

MovieRect movie_picture_rect(float display_width, float display_height) {
    MovieRect r;
    // The height sets the width unless the display is too narrow. 1920x1080 gives 1440x1080 at x
    // 240; 800x1000 gives 800x600 at y 200.
    r.width = std::min(display_height * 4.0f / 3.0f, display_width);
    r.height = r.width * 3.0f / 4.0f;
    r.x = (display_width - r.width) / 2.0f;
    r.y = (display_height - r.height) / 2.0f;
    return r;
}

void draw_movie_overlay(const MoviePlayback& movie) {
    if (!movie.playing) return;
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    ImDrawList* draw = ImGui::GetForegroundDrawList();
    const ImU32 white = IM_COL32(255, 255, 255, 255);
    // The black fill hides the game behind the bars beside or above the picture, and behind the
    // loading text.
    draw->AddRectFilled(ImVec2(0, 0), display, IM_COL32(0, 0, 0, 255));
    if (movie.texture != 0) {
        const MovieRect r = movie_picture_rect(display.x, display.y);
        draw->AddImage(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(movie.texture)),
                       ImVec2(r.x, r.y), ImVec2(r.x + r.width, r.y + r.height));
    } else {
        draw->AddText(ImVec2(30, 30), white, kMovieLoadingText);
    }
    draw->AddText(ImVec2(24, display.y - 30), white, kMovieSkipHint);
}

}  // namespace pel
