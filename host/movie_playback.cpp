#include "host/movie_playback.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "audio/audio.h"
#include "formats/disc_text.h"
#include "level_loop/level_loop.h"
#include "movie/movie.h"
#include "render/renderer.h"

namespace pel {

bool start_movie(MoviePlayback& state, MovieSurroundings& with, const std::string& path, bool quiet) {
    with.audio.play_stream(nullptr);
    with.movie.close();
    state.texture = 0;
    state.started = false;
    state.clock = 0.0;
    state.playing = with.movie.open(with.iso, path, with.error);
    if (state.playing) {
        const MovieInfo info = with.movie.info();
        std::printf("Movie: %s %ux%u, %.3f seconds\n", disc_text(path).c_str(), info.width, info.height,
                    movie_seconds(info));
    } else if (!quiet) {
        std::fprintf(stderr, "Movie unavailable: %s\n", disc_text(with.error).c_str());
    }
    return state.playing;
}

void finish_movie(MoviePlayback& state, MovieSurroundings& with, bool skipped) {
    with.level_loop.mechanisms.after_movie();
    std::printf("Movie %s at %.3f seconds; gameplay resumed\n", skipped ? "skipped" : "finished", state.clock);
    with.audio.play_stream(nullptr);
    with.movie.close();
    state.playing = false;
    state.started = false;
    if (with.resume) with.resume();
}

void start_preview_movie(MoviePlayback& state, MovieSurroundings& with, const std::string& path,
                         const MoviePreview& preview) {
    // The error is thrown, and printed once by the caller of the run.
    if (!start_movie(state, with, path, true)) throw std::runtime_error(with.error);
    const MovieInfo info = with.movie.info();
    if (preview.frame < -1 || (preview.frame >= 0 && static_cast<std::uint32_t>(preview.frame) >= info.frames) ||
        !std::isfinite(preview.skip_after))
        throw std::runtime_error(kInvalidMoviePreview);
}

void start_level_loop_movie(MoviePlayback& state, MovieSurroundings& with) {
    if (state.playing || with.level_loop.pending_movie.empty()) return;
    const std::int32_t after = with.level_loop.movie_value;
    state.travel_level = after > 0 ? static_cast<std::uint32_t>(after) : 0;
    const std::string path = std::move(with.level_loop.pending_movie);
    with.level_loop.pending_movie.clear();
    start_movie(state, with, path);
}

bool movie_takes_tick(MoviePlayback& state, MovieSurroundings& with, std::uint32_t pressed) {
    if (!state.playing) return false;
    if (pressed & kMovieSkipButtons) finish_movie(state, with, true);
    return true;
}

void play_movie_frame(MoviePlayback& state, MovieSurroundings& with, Renderer& renderer, const MoviePreview& preview,
                      bool clock_runs, bool audio_started, float dt, std::string& status_text) {
    if (!state.playing) return;
    if (state.started && clock_runs) state.clock = audio_started ? with.audio.stream_seconds() : state.clock + dt;
    const MovieInfo info = with.movie.info();
    double time = state.clock;
    if (preview.frame >= 0) {
        // The middle of the frame, so that rounding never leaves it just short of due.
        time = info.fps_numerator == 0
                   ? 0.0
                   : (preview.frame + 0.5) * info.fps_denominator / static_cast<double>(info.fps_numerator);
    }

    if (with.movie.advance_to(time, state.frame)) {
        state.texture = renderer.upload_movie_frame(state.frame, &with.error);
        if (state.texture == 0) throw std::runtime_error(with.error);
        if (!state.started) {
            state.started = true;
            with.audio.play_stream(with.movie.audio());
        }
    }

    std::string failure = with.movie.error();
    // A preview frame the decoder has ended without would be waited for for ever.
    if (failure.empty() && preview.frame >= 0 && with.movie.drained() && with.movie.frame_index() < preview.frame)
        failure = kInvalidMoviePreview;
    if (!failure.empty()) {
        finish_movie(state, with, true);
        if (preview.movie_option) throw std::runtime_error(failure);
        status_text = failure;
        return;
    }
    if (!state.started || preview.frame >= 0) return;
    if (state.clock >= movie_seconds(info))
        finish_movie(state, with, false);
    else if (preview.skip_after >= 0.0 && state.clock >= preview.skip_after)
        finish_movie(state, with, true);
}

bool movie_frame_counts(const MoviePlayback& state, const Movie& movie, const MoviePreview& preview) {
    if (!state.playing) return true;
    if (!state.started) return false;
    return preview.frame < 0 || movie.frame_index() >= preview.frame;
}

MovieRect movie_picture_rect(float display_width, float display_height) {
    MovieRect r;
    r.width = std::min(display_height * 4.0f / 3.0f, display_width);
    r.height = r.width * 3.0f / 4.0f;
    r.x = (display_width - r.width) / 2.0f;
    r.y = (display_height - r.height) / 2.0f;
    return r;
}

void draw_movie_overlay(const MoviePlayback& state) {
    if (!state.playing || ImGui::GetCurrentContext() == nullptr) return;
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    ImDrawList* draw = ImGui::GetForegroundDrawList();
    const ImU32 white = IM_COL32(255, 255, 255, 255);
    draw->AddRectFilled(ImVec2(0, 0), display, IM_COL32(0, 0, 0, 255));
    if (state.texture != 0) {
        const MovieRect r = movie_picture_rect(display.x, display.y);
        draw->AddImage(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(state.texture)), ImVec2(r.x, r.y),
                       ImVec2(r.x + r.width, r.y + r.height));
    } else {
        draw->AddText(ImVec2(30, 30), white, kMovieLoadingText);
    }
    draw->AddText(ImVec2(24, display.y - 30), white, kMovieSkipHint);
}

}  // namespace pel
