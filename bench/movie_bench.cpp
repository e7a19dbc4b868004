// The movie player's picture pipeline: the ffmpeg stand-in writes 640 x 480
// RGBA frames as fast as the pipe takes them and the main thread takes each as
// soon as it is queued. Reports the frames delivered per second as a multiple
// of a 30 fps movie, and the growth of the peak resident set beside the
// four-frame queue bound: the resident set at each delivered frame against the
// one before the movie opened.
#include <benchmark/benchmark.h>

#include "movie/movie.h"
#include "platform/memory_usage.h"
#include "tests/movie/movie_fixture.h"

namespace {

using namespace pel;

void BM_MoviePictures640x480(benchmark::State& state) {
    constexpr std::uint32_t kWidth = 640, kHeight = 480, kFrames = 600;
    movie_test::StandInSurroundings env;
    test::ScopedEnv fast(stand_in::kVideoMode, "fast");
    test::ScopedEnv no_log(stand_in::kPidLog, std::nullopt);
    IsoImage iso;
    if (!movie_test::open_disc(iso, env.work / "disc.iso",
                               {{"/VID/L01/01A.BIK", authoring::write_bink_header(movie_test::movie_header(kWidth, kHeight, kFrames, 0))}})) {
        state.SkipWithError("disc");
        return;
    }
    const std::uint64_t resident_before = platform::resident_kib();
    std::uint64_t resident_peak = resident_before;
    Movie movie;
    GimImage picture;
    std::uint64_t delivered = 0;
    for (auto _ : state) {
        std::string error;
        if (!movie.open(iso, "/VID/L01/01A.BIK", error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        while (!movie.drained() && movie.error().empty()) {
            if (movie.advance_to(1e9, picture)) resident_peak = std::max(resident_peak, platform::resident_kib());
        }
        if (!movie.error().empty() || movie.frame_index() != static_cast<std::int32_t>(kFrames - 1)) {
            state.SkipWithError("movie did not play through");
            return;
        }
        delivered += kFrames;
        movie.close();
    }
    const double frame_kib = kWidth * kHeight * 4 / 1024.0;
    state.counters["fps"] = benchmark::Counter(static_cast<double>(delivered), benchmark::Counter::kIsRate);
    state.counters["x30fps"] = benchmark::Counter(static_cast<double>(delivered) / 30.0, benchmark::Counter::kIsRate);
    state.counters["resident_growth_kib"] = static_cast<double>(resident_peak - resident_before);
    state.counters["queue_bound_kib"] = frame_kib * kMovieQueueFrames;
}
BENCHMARK(BM_MoviePictures640x480)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
