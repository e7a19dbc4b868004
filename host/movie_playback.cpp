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

bool start_movie(WindowLoop& loop, const std::string& path, bool quiet, std::string* failure) {
    GameSession& session = loop.session;
    session.audio.play_stream(nullptr);
    session.movie.close();
    loop.movie_texture = 0;
    loop.movie_started = false;
    loop.movie_clock = 0.0;
    loop.movie_wait = 0.0;
    // A button held as the movie starts skips it only once released and pressed again.
    loop.input_hold = true;
    std::string error;
    loop.movie_playing = session.movie.open(session.disc.image, path, error);
    if (loop.movie_playing) {
        const MovieInfo info = session.movie.info();
        std::printf("Movie: %s %ux%u, %.3f seconds\n", disc_text(path).c_str(), info.width, info.height,
                    movie_seconds(info));
    } else if (!quiet) {
        std::fprintf(stderr, "Movie unavailable: %s\n", disc_text(error).c_str());
    }
    if (failure) *failure = std::move(error);
    return loop.movie_playing;
}

namespace {

// Ends the movie without a word about how.
void end_movie(WindowLoop& loop) {
    GameSession& session = loop.session;
    session.level_loop.mechanisms.after_movie();
    session.audio.play_stream(nullptr);
    session.movie.close();
    loop.movie_playing = false;
    loop.movie_started = false;
    loop.reset_menu_input();
    loop.input_hold = true;
    loop.restart_frame_time();
}

}  // namespace

void finish_movie(WindowLoop& loop, bool skipped) {
    std::printf("Movie %s at %.3f seconds; gameplay resumed\n", skipped ? "skipped" : "finished", loop.movie_clock);
    end_movie(loop);
}

void start_preview_movie(WindowLoop& loop) {
    const OptionValues& o = loop.options;
    // The error is thrown and so printed once, by the run's caller.
    std::string failure;
    if (!start_movie(loop, o.movie, true, &failure)) throw std::runtime_error(failure);
    const std::uint32_t frames = loop.session.movie.info().frames;
    if (o.movie_frame < -1 || (o.movie_frame >= 0 && static_cast<std::uint32_t>(o.movie_frame) >= frames) ||
        !std::isfinite(o.movie_skip_after))
        throw std::runtime_error(kInvalidMoviePreview);
}

void start_level_loop_movie(WindowLoop& loop) {
    LevelLoop& level_loop = loop.session.level_loop;
    if (loop.movie_playing || level_loop.pending_movie.empty()) return;
    loop.travel_level = level_loop.movie_value > 0 ? static_cast<std::uint32_t>(level_loop.movie_value) : 0;
    const std::string path = std::move(level_loop.pending_movie);
    level_loop.pending_movie.clear();
    start_movie(loop, path);
}

void play_movie_frame(WindowLoop& loop) {
    if (!loop.movie_playing) return;
    GameSession& session = loop.session;
    const OptionValues& o = loop.options;
    if (loop.foreground || loop.hidden()) {
        loop.movie_wait += loop.dt;
        if (loop.movie_started)
            loop.movie_clock = loop.audio_started ? session.audio.stream_seconds() : loop.movie_clock + loop.dt;
    }
    const MovieInfo info = session.movie.info();
    double time = loop.movie_clock;
    if (o.movie_frame >= 0) {
        // The middle of the frame, so that rounding never leaves it just short of due.
        time = info.fps_numerator == 0
                   ? 0.0
                   : (o.movie_frame + 0.5) * info.fps_denominator / static_cast<double>(info.fps_numerator);
    }

    if (session.movie.advance_to(time, loop.movie_frame)) {
        std::string upload_error;
        loop.movie_texture = loop.renderer.upload_movie_frame(loop.movie_frame, &upload_error);
        if (loop.movie_texture == 0) throw std::runtime_error(upload_error);
        if (!loop.movie_started) {
            loop.movie_started = true;
            session.audio.play_stream(session.movie.audio());
        }
    }

    // Drained before the error is read: a decoder that has ended has given its verdict.
    const bool drained = session.movie.drained();
    std::string failure = session.movie.error();
    // A preview frame the decoder has ended without would be waited for for ever.
    if (failure.empty() && o.movie_frame >= 0 && drained && session.movie.frame_index() < o.movie_frame)
        failure = kInvalidMoviePreview;
    if (!failure.empty()) {
        end_movie(loop);
        if (!o.movie.empty()) throw std::runtime_error(failure);
        std::fprintf(stderr, "Movie unavailable: %s\n", disc_text(failure).c_str());
        loop.status_text = failure;
        return;
    }
    // --movie-skip-after bounds the wait for the first picture and a preview too.
    const bool timed_by_clock = loop.movie_started && o.movie_frame < 0;
    const bool skip_due =
        o.movie_skip_after >= 0.0 && (timed_by_clock ? loop.movie_clock : loop.movie_wait) >= o.movie_skip_after;
    // The movie has finished only once the decoder has ended well, so that a
    // failure at its end is not taken for its end.
    if (timed_by_clock && loop.movie_clock >= movie_seconds(info) && drained)
        finish_movie(loop, false);
    else if (skip_due)
        finish_movie(loop, true);
}

bool movie_frame_counts(const WindowLoop& loop) {
    if (!loop.movie_playing) return true;
    if (!loop.movie_started) return false;
    const std::int32_t preview = loop.options.movie_frame;
    return preview < 0 || loop.session.movie.frame_index() >= preview;
}

MovieRect movie_picture_rect(float display_width, float display_height) {
    MovieRect r;
    r.width = std::min(display_height * 4.0f / 3.0f, display_width);
    r.height = r.width * 3.0f / 4.0f;
    r.x = (display_width - r.width) / 2.0f;
    r.y = (display_height - r.height) / 2.0f;
    return r;
}

void draw_movie_overlay(const WindowLoop& loop) {
    if (!loop.movie_playing) return;
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    ImDrawList* draw = ImGui::GetForegroundDrawList();
    const ImU32 white = IM_COL32(255, 255, 255, 255);
    draw->AddRectFilled(ImVec2(0, 0), display, IM_COL32(0, 0, 0, 255));
    if (loop.movie_texture != 0) {
        const MovieRect r = movie_picture_rect(display.x, display.y);
        draw->AddImage(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(loop.movie_texture)),
                       ImVec2(r.x, r.y), ImVec2(r.x + r.width, r.y + r.height));
    } else {
        draw->AddText(ImVec2(30, 30), white, kMovieLoadingText);
    }
    draw->AddText(ImVec2(24, display.y - 30), white, kMovieSkipHint);
}

}  // namespace pel
