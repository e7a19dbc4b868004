// Starting, skipping and finishing movies in the window run, with the ffmpeg
// stand-in decoding the disc's header-only movies.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "audio/audio.h"
#include "host/movie_playback.h"
#include "level_loop/level_loop.h"
#include "movie/movie.h"
#include "tests/movie/movie_fixture.h"

namespace pel {
namespace {

// The one movie that SetUp puts on the disc; other paths are absent from it.
constexpr const char* kPath = "/VID/L01/01A.BIK";

// Gives each test a disc with one movie and the objects that the playback functions work on. Tests
// call those functions directly, without a window, and read the outcome from state, level_loop,
// error and the captured output.
class MoviePlaybackTest : public ::testing::Test {
protected:
    movie_test::StandInSurroundings env;
    IsoImage iso;
    Audio audio;
    Movie movie;
    LevelLoop level_loop;
    std::string error;
    // Counts the calls of the callback that hands control back to gameplay.
    int resumed = 0;
    // Built from the members above, so it has to stay declared after them: members are initialised
    // in declaration order.
    MovieSurroundings with{movie, audio, iso, level_loop, error, [this] { ++resumed; }};
    MoviePlayback state;

    void SetUp() override {
        // 480 x 272 with 150 frames; at 30 frames a second that gives the 5.000 seconds in the
        // expected messages, and 149 as the last valid frame.
        ASSERT_TRUE(movie_test::open_disc(iso, env.work / "disc.iso",
                                          {{kPath, authoring::write_bink(movie_test::movie_spec(480, 272, 150, 1))}}));
    }
    // Returns the text of both streams, standard output first, so a test can check the message
    // without knowing which stream it went to.
    std::string start(const std::string& path, bool quiet = false) {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        start_movie(state, with, path, quiet);
        const std::string out = testing::internal::GetCapturedStdout();
        return out + testing::internal::GetCapturedStderr();
    }
};

TEST_F(MoviePlaybackTest, StartsAndIsSkippedByStartBackOrAccept) {
    for (const std::uint32_t button : {0x0008u, 0x2000u, 0x4000u}) {
        SCOPED_TRACE(button);
        // Leftovers of an earlier movie, set so that the checks below prove that starting clears
        // them.
        state.clock = 7.0;
        state.texture = 9;
        EXPECT_EQ(start(kPath), "Movie: /VID/L01/01A.BIK 480x272, 5.000 seconds\n");
        EXPECT_TRUE(state.playing);
        EXPECT_FALSE(state.started);
        EXPECT_EQ(state.clock, 0.0);
        EXPECT_EQ(state.texture, 0u);

        // Other buttons are taken by the movie and do nothing.
        EXPECT_TRUE(movie_takes_tick(state, with, 0));
        EXPECT_TRUE(movie_takes_tick(state, with, 0x0010 | 0x1000));
        EXPECT_TRUE(state.playing);

        // The counter runs on through the three rounds of the loop, so the check is relative: one
        // more call for each skip.
        const int resumed_before = resumed;
        testing::internal::CaptureStdout();
        EXPECT_TRUE(movie_takes_tick(state, with, button));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Movie skipped at 0.000 seconds; gameplay resumed\n");
        EXPECT_FALSE(state.playing);
        EXPECT_EQ(resumed, resumed_before + 1);
        // With the movie closed, the same button is no longer taken and belongs to gameplay again.
        EXPECT_FALSE(movie_takes_tick(state, with, button));
        // The movie is closed: its children are gone and its cache removed.
        for (const auto& [pid, pass] : env.passes()) EXPECT_TRUE(movie_test::process_gone(pid)) << pass;
        EXPECT_TRUE(movie_test::files_in(env.cache).empty());
    }
}

TEST_F(MoviePlaybackTest, AMovieThatCannotOpenIsReportedOnce) {
    EXPECT_EQ(start("/VID/L09/09A.BIK"), "Movie unavailable: Movie is absent from ISO: /VID/L09/09A.BIK\n");
    EXPECT_FALSE(state.playing);
    // The quiet start prints nothing but still stores the error text.
    EXPECT_EQ(start("/VID/L09/09A.BIK", true), "");
    EXPECT_EQ(error, "Movie is absent from ISO: /VID/L09/09A.BIK");

    // The --movie start throws the error without printing it itself.
    testing::internal::CaptureStderr();
    // The inner catch checks the message and throws again, so that EXPECT_THROW also sees the
    // exception. Output capture has to end in that catch, because the throw skips whatever follows
    // the call.
    EXPECT_THROW(
        {
            try {
                testing::internal::CaptureStdout();
                start_preview_movie(state, with, "/VID/L09/09A.BIK", {true, -1, -1.0});
            } catch (const std::runtime_error& e) {
                testing::internal::GetCapturedStdout();
                EXPECT_STREQ(e.what(), "Movie is absent from ISO: /VID/L09/09A.BIK");
                throw;
            }
        },
        std::runtime_error);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(MoviePlaybackTest, PreviewOptionsAreCheckedAgainstTheMovie) {
    struct Case {
        std::int32_t frame;
        double skip_after;
        bool valid;
    };
    // The frame may be -1 or 0 to 149 for this movie of 150 frames, so 150 and -2 are refused. The
    // skip time has to be finite: -1.0, 0.5 and 2.0 pass, while NaN and both infinities do not.
    const Case cases[] = {{-1, -1.0, true},      {0, -1.0, true},      {149, 0.5, true},  {150, -1.0, false},
                          {-2, -1.0, false},     {-1, NAN, false},     {-1, INFINITY, false},
                          {-1, -INFINITY, false}, {-1, 2.0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.frame) + " " + std::to_string(c.skip_after));
        testing::internal::CaptureStdout();
        // Nothing closes the movie between the cases, so a later row runs on the state that the
        // earlier ones left.
        if (c.valid) {
            EXPECT_NO_THROW(start_preview_movie(state, with, kPath, {true, c.frame, c.skip_after}));
        } else {
            try {
                start_preview_movie(state, with, kPath, {true, c.frame, c.skip_after});
                // Reached when the call wrongly accepts the values; without it such a case would
                // pass unnoticed.
                ADD_FAILURE() << "no error";
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "Invalid movie preview frame/timing");
            }
        }
        testing::internal::GetCapturedStdout();
    }
}

TEST_F(MoviePlaybackTest, TheLevelLoopMovieNamesTheLevelAfterIt) {
    level_loop.pending_movie = kPath;
    level_loop.movie_value = 3;
    EXPECT_EQ(start(kPath).substr(0, 6), "Movie:");  // one already plays: the pending movie waits
    start_level_loop_movie(state, with);
    // The request stays queued and no travel level is set, so nothing is lost by asking too early.
    EXPECT_EQ(level_loop.pending_movie, kPath);
    EXPECT_EQ(state.travel_level, 0u);

    testing::internal::CaptureStdout();
    // With false the message says "finished" instead of "skipped". It frees the player, and the
    // next call then starts the waiting movie.
    finish_movie(state, with, false);
    start_level_loop_movie(state, with);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Movie finished at 0.000 seconds; gameplay resumed\nMovie: /VID/L01/01A.BIK 480x272, 5.000 seconds\n");
    EXPECT_TRUE(state.playing);
    EXPECT_TRUE(level_loop.pending_movie.empty());
    // Taken from movie_value when the pending movie starts, in the same step that empties
    // pending_movie.
    EXPECT_EQ(state.travel_level, 3u);

    // A negative number from the disc names no level.
    level_loop.pending_movie = kPath;
    level_loop.movie_value = -4;
    // Cleared by hand, since a movie marked as playing would hold the pending one back as above.
    state.playing = false;
    testing::internal::CaptureStdout();
    start_level_loop_movie(state, with);
    testing::internal::GetCapturedStdout();
    // -4 becomes 0 and is not converted to a huge unsigned level number.
    EXPECT_EQ(state.travel_level, 0u);
}

TEST_F(MoviePlaybackTest, FramesCountOnceTheMovieHasStartedAndReachedThePreviewFrame) {
    // The second preview asks for frame 2, so frames drawn while the movie shows frame 0 or 1 must
    // not count.
    const MoviePreview none{}, preview{true, 2, -1.0};
    EXPECT_TRUE(movie_frame_counts(state, movie, none));  // no movie
    start(kPath);
    EXPECT_FALSE(movie_frame_counts(state, movie, none));
    // Set by hand: start_movie leaves the flag false, and until it is true no frame counts, even
    // without a preview.
    state.started = true;
    EXPECT_TRUE(movie_frame_counts(state, movie, none));
    EXPECT_FALSE(movie_frame_counts(state, movie, preview));
    GimImage picture;
    // Asks for the middle of a frame's time, so rounding cannot select a neighbour: frame 1 gives
    // 1.5 / 30 = 0.05 seconds, between 0.033 and 0.067. The request is repeated because decoding
    // runs in child processes and the picture may not be ready at once.
    const auto take_until = [&](std::int32_t frame) {
        return movie_test::eventually([&] {
            movie.advance_to((frame + 0.5) / 30.0, picture);
            return movie.frame_index() == frame;
        });
    };
    ASSERT_TRUE(take_until(1));
    EXPECT_FALSE(movie_frame_counts(state, movie, preview));
    ASSERT_TRUE(take_until(2));
    EXPECT_TRUE(movie_frame_counts(state, movie, preview));
}

TEST(MoviePictureRect, FourThreeCentredInTheDisplay) {
    struct Case {
        float w, h;
        MovieRect r;
    };
    // The largest 4:3 rectangle that fits. At 1920 x 1080 the height limits it: 1080 * 4 / 3 =
    // 1440 wide, leaving (1920 - 1440) / 2 = 240 on each side. At 800 x 800 the width limits it:
    // 600 high, with 100 above and below.
    const Case cases[] = {{1920, 1080, {240, 0, 1440, 1080}},
                          {1280, 720, {160, 0, 960, 720}},
                          {640, 480, {0, 0, 640, 480}},
                          {800, 800, {0, 100, 800, 600}}};
    for (const Case& c : cases) {
        const MovieRect r = movie_picture_rect(c.w, c.h);
        EXPECT_FLOAT_EQ(r.x, c.r.x) << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ(r.y, c.r.y) << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ(r.width, c.r.width) << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ(r.height, c.r.height) << c.w << "x" << c.h;
    }
}

}  // namespace
}  // namespace pel
