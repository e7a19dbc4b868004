// Window runs that play the demo disc's movies with the ffmpeg stand-in: the
// 4:3 picture of a preview frame, the opening movie of New Game, the level-loop
// movie and its travel, the end of a movie, and every failure; and with the
// system's ffmpeg: the written pictures, the movies of New Game and the levels,
// and the cutscene's end.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "../host/demo_disc_file.h"
#include "../host/host_test_support.h"
#include "../host/run_host.h"
#include "authoring/demo_hud.h"
#include "authoring/demo_mechanisms.h"
#include "host/movie_playback.h"
#include "mechanisms/mechanism_set.h"
#include "tests/movie/movie_fixture.h"
#include "tests/window/program_run.h"
#include "tests/window/window_test_support.h"
#include "tests/window/xtest_keys.h"
#include "platform/child_process.h"

namespace pel {
namespace {

constexpr const char* kOpening = "/VID/L01/01A.BIK";  // 480 x 272, 150 frames at 30 fps, one soundtrack
constexpr std::uint32_t kMovieWidth = 480, kMovieHeight = 272;

struct MovieWindowRun : ::testing::Test {
    test::TempFolder dir;  // made before the stand-in's surroundings point TMPDIR at their cache
    movie_test::StandInSurroundings env;
    test::ScopedEnv audio_driver{"SDL_AUDIODRIVER", "dummy"};
    std::string disc;
    void SetUp() override { disc = test::write_demo_disc(dir); }

    test::RunResult run(const std::vector<std::string>& extra) { return run_disc(dir, disc, extra); }
    // No child of any movie is left, nor any cached copy.
    void expect_everything_ended() {
        for (const auto& p : env.started()) {
            if (p.pass.find("-child") == std::string::npos) {
                EXPECT_TRUE(movie_test::process_gone(p.pid)) << p.pass << " " << p.pid;
            }
            EXPECT_TRUE(movie_test::eventually([&] { return movie_test::group_gone(p.group); }, 2.0))
                << p.pass << " group " << p.group;
        }
        EXPECT_TRUE(movie_test::files_in(env.cache).empty());
    }
};

int lines_with(const std::string& out, const std::string& text) {
    int n = 0;
    for (std::size_t at = out.find(text); at != std::string::npos; at = out.find(text, at + 1)) ++n;
    return n;
}

// The stand-in's frame f sampled as the overlay draws it: the picture stretched
// over the 4:3 rectangle with linear filtering.
Rgb expected_movie_pixel(std::uint32_t f, const MovieRect& r, std::uint32_t px, std::uint32_t py) {
    const double u = (px + 0.5 - r.x) / r.width * kMovieWidth - 0.5;
    const double v = (py + 0.5 - r.y) / r.height * kMovieHeight - 0.5;
    const auto x0 = static_cast<std::uint32_t>(std::floor(u)), y0 = static_cast<std::uint32_t>(std::floor(v));
    const double fx = u - x0, fy = v - y0;
    Rgb out{};
    for (std::uint32_t c = 0; c < 3; ++c) {
        const auto at = [&](std::uint32_t x, std::uint32_t y) { return double(stand_in::pixel(f, x, y, c)); };
        const double top = at(x0, y0) * (1 - fx) + at(x0 + 1, y0) * fx;
        const double bottom = at(x0, y0 + 1) * (1 - fx) + at(x0 + 1, y0 + 1) * fx;
        out[c] = static_cast<int>(std::lround(top * (1 - fy) + bottom * fy));
    }
    return out;
}

// The frame shows movie frame f in 4:3, centred, on black.
void expect_preview(const Bmp& bmp, std::uint32_t f) {
    const MovieRect r = movie_picture_rect(float(bmp.width), float(bmp.height));
    int checked = 0;
    for (std::uint32_t py = 8; py + 40 < bmp.height; py += 37) {
        for (std::uint32_t px = std::uint32_t(r.x) + 4; px + 4 < std::uint32_t(r.x + r.width); px += 29) {
            const Rgb got = bmp.at(px, py), want = expected_movie_pixel(f, r, px, py);
            for (int c = 0; c < 3; ++c)
                ASSERT_LE(std::abs(got[c] - want[c]), 4)
                    << "at " << px << "," << py << " got " << got[0] << "," << got[1] << "," << got[2] << " want "
                    << want[0] << "," << want[1] << "," << want[2];
            ++checked;
        }
    }
    EXPECT_GT(checked, 100);
    // Black beside the picture (above the skip hint).
    for (std::uint32_t py = 0; py + 40 < bmp.height; py += 23) {
        EXPECT_EQ(bmp.at(0, py), (Rgb{0, 0, 0}));
        EXPECT_EQ(bmp.at(std::uint32_t(r.x) - 2, py), (Rgb{0, 0, 0}));
        EXPECT_EQ(bmp.at(std::uint32_t(r.x + r.width) + 1, py), (Rgb{0, 0, 0}));
        EXPECT_EQ(bmp.at(bmp.width - 1, py), (Rgb{0, 0, 0}));
    }
    // The hint is written in white near the bottom left.
    int white = 0;
    for (std::uint32_t py = bmp.height - 30; py < bmp.height - 14; ++py)
        for (std::uint32_t px = 24; px < 140; ++px) white += distance(bmp.at(px, py), Rgb{255, 255, 255}) < 60;
    EXPECT_GT(white, 20);
}

TEST_F(MovieWindowRun, PreviewFrameShownInFourThreeCentred) {
    // Frame 123 at 30 fps is due at 4.1 s, a time that rounds just short of it.
    for (const std::uint32_t frame : {3u, 123u}) {
        SCOPED_TRACE(frame);
        const std::string bmp = (dir / ("frame" + std::to_string(frame) + ".bmp")).string();
        const test::RunResult r = run({"--movie", kOpening, "--movie-frame", std::to_string(frame), "--frames", "1",
                                       "--hidden", "--debug", "--capture", bmp, "--width", "960", "--height", "480"});
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_NE(r.out.find("Movie: /VID/L01/01A.BIK 480x272, 5.000 seconds\n"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("Native host: 1 frames in "), std::string::npos);
        EXPECT_NE(r.out.find("; 0 DX11 errors"), std::string::npos);
        const Bmp shot = read_bmp(bmp);
        ASSERT_EQ(shot.width, 960u);
        ASSERT_EQ(shot.height, 480u);
        expect_preview(shot, frame);
        expect_everything_ended();
        std::filesystem::remove(env.pid_log);
    }
}

TEST_F(MovieWindowRun, AMovieEndsByItsClockOrIsSkippedAfterItsTime) {
    // Played whole in a hidden run (timed by the frame clock), then the frames go on.
    const test::RunResult whole = run({"--movie", kOpening, "--frames", "400", "--hidden", "--width", "320",
                                       "--height", "240"});
    ASSERT_EQ(whole.code, 0) << whole.err;
    const std::size_t finished = whole.out.find("Movie finished at 5.");
    ASSERT_NE(finished, std::string::npos) << whole.out;
    EXPECT_NE(whole.out.find(" seconds; gameplay resumed\n", finished), std::string::npos);
    EXPECT_NE(whole.out.find("Native host: 400 frames in "), std::string::npos);
    expect_everything_ended();

    const test::RunResult skipped = run({"--movie", kOpening, "--movie-skip-after", "0.25", "--frames", "30",
                                         "--hidden", "--width", "320", "--height", "240"});
    ASSERT_EQ(skipped.code, 0) << skipped.err;
    const std::size_t at = skipped.out.find("Movie skipped at 0.");
    ASSERT_NE(at, std::string::npos) << skipped.out;
    const double seconds = std::stod(skipped.out.substr(at + 17));
    EXPECT_GE(seconds, 0.25);
    EXPECT_LT(seconds, 0.5);
    expect_everything_ended();
}

TEST_F(MovieWindowRun, ThePilotsAcceptSkipsTheMovie) {
    // The pilot holds accept from the sixth counted frame of a playing movie on.
    const test::RunResult r = run({"--movie", kOpening, "--pilot", "combat:40", "--frames", "30", "--hidden",
                                   "--width", "320", "--height", "240"});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::size_t at = r.out.find("Movie skipped at ");
    ASSERT_NE(at, std::string::npos) << r.out;
    EXPECT_LT(std::stod(r.out.substr(at + 17)), 1.5);
    EXPECT_NE(r.out.find("Native host: 30 frames in "), std::string::npos);
    expect_everything_ended();
}

TEST_F(MovieWindowRun, NewGamePlaysTheOpeningMovie) {
    // The flow script leaves the front end on the loading screen; the window run loads the level.
    const test::RunResult r = run({"--flow-script", "accept,accept", "--movie-skip-after", "0.1", "--frames", "20",
                                   "--hidden", "--width", "320", "--height", "240"});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::size_t movie = r.out.find("Movie: /VID/L01/01A.BIK 480x272, 5.000 seconds\n");
    ASSERT_NE(movie, std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Movie skipped at ", movie), std::string::npos);
    expect_everything_ended();
}

TEST_F(MovieWindowRun, ALevelLoopMovieSendsTheRunToItsLevel) {
    // The hero stands in the first level's movie trigger, which names level 3. An idle
    // pilot is the player of the hidden run, so that the world ticks.
    const test::RunResult r = run({"--level", "/WAD/01.WAD", "--player-position", "-6,0,-4", "--pilot", "idle:60",
                                   "--movie-skip-after", "0.1", "--frames", "40", "--hidden", "--width", "320",
                                   "--height", "240"});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::size_t movie = r.out.find("Movie: /VID/L01/01A.BIK 480x272, 5.000 seconds\n");
    ASSERT_NE(movie, std::string::npos) << r.out;
    const std::size_t skipped = r.out.find("Movie skipped at ", movie);
    ASSERT_NE(skipped, std::string::npos);
    EXPECT_NE(r.out.find("Level transition: /WAD/03.WAD\n", skipped), std::string::npos) << r.out;
    expect_everything_ended();
}

TEST_F(MovieWindowRun, FailuresOfAMovieRunEndItWithTheirMessageOnce) {
    const auto empty_bin = dir / "empty_bin";
    std::filesystem::create_directories(empty_bin);
    struct Case {
        const char* what;
        std::vector<std::string> args;
        const char* variable;
        std::string value;
        std::string message;
    };
    const std::string decode = "The original movie could not be decoded by FFmpeg.";
    const Case cases[] = {
        {"absent movie", {"--movie", "/VID/L09/09A.BIK"}, nullptr, "", "Movie is absent from ISO: /VID/L09/09A.BIK"},
        {"bad header", {"--movie", "/HUD/MAINHUD.W3D"}, nullptr, "", "Invalid original Bink movie header (in /HUD/MAINHUD.W3D)"},
        {"no ffmpeg", {"--movie", kOpening}, "PATH", empty_bin.string(), "Movie playback needs FFmpeg on PATH."},
        {"no cache", {"--movie", kOpening}, "TMPDIR", (dir / "absent").string(), "Cannot create movie cache"},
        {"frame past the end", {"--movie", kOpening, "--movie-frame", "150"}, nullptr, "", kInvalidMoviePreview},
        {"frame below -1", {"--movie", kOpening, "--movie-frame", "-2"}, nullptr, "", kInvalidMoviePreview},
        {"skip time not finite", {"--movie", kOpening, "--movie-skip-after", "inf"}, nullptr, "", kInvalidMoviePreview},
        {"soundtrack of 6 bytes", {"--movie", kOpening}, stand_in::kAudioMode, "six", decode},
        {"pictures fail", {"--movie", kOpening}, stand_in::kVideoMode, "fail", decode},
        // The decoder stops one frame short: the last frame is never shown.
        {"preview frame never decoded", {"--movie", kOpening, "--movie-frame", "149"}, stand_in::kVideoMode, "short",
         decode},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<test::ScopedEnv> scoped;
        if (c.variable) scoped.emplace(c.variable, c.value);
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--frames", "5", "--hidden", "--width", "320", "--height", "240"});
        const test::RunResult r = run(args);
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.err, "Native engine: " + c.message + "\n");
        EXPECT_EQ(r.out.find("Native host: "), std::string::npos);
        scoped.reset();
        expect_everything_ended();
    }
}

TEST_F(MovieWindowRun, AMovieOutsideAMovieRunOnlyReportsItsFailure) {
    const auto empty_bin = dir / "empty_bin";
    std::filesystem::create_directories(empty_bin);
    {
        // New Game's movie cannot open: the run plays on.
        test::ScopedEnv path("PATH", empty_bin.string());
        const test::RunResult r =
            run({"--flow-script", "accept,accept", "--frames", "5", "--hidden", "--width", "320", "--height", "240"});
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(lines_with(r.err, "Movie unavailable: Movie playback needs FFmpeg on PATH.\n"), 1) << r.err;
        EXPECT_NE(r.out.find("Native host: 5 frames in "), std::string::npos);
    }
    {
        // A preview frame past the end of New Game's movie is never shown: the movie
        // ends once decoded instead of holding the bounded run for ever.
        const test::RunResult r = run({"--flow-script", "accept,accept", "--movie-frame", "200", "--frames", "5",
                                       "--hidden", "--width", "320", "--height", "240"});
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(lines_with(r.err, "Movie unavailable: Invalid movie preview frame/timing\n"), 1) << r.err;
        EXPECT_EQ(r.out.find("Movie skipped"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("Native host: 5 frames in "), std::string::npos);
    }
    expect_everything_ended();
}

TEST_F(MovieWindowRun, ADecoderThatFailsAtAnyPointMakesNewGamesMovieUnavailable) {
    struct Case {
        const char* what;
        const char* mode;
        const char* frames;
    };
    const Case cases[] = {
        {"at once", "fail", "5"},
        // Every picture is shown, then the decoder exits with 3: not a finished movie.
        {"after its last picture", "exit3", "400"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::ScopedEnv video(stand_in::kVideoMode, c.mode);
        const test::RunResult r = run({"--flow-script", "accept,accept", "--frames", c.frames, "--hidden", "--width",
                                       "320", "--height", "240"});
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_NE(r.out.find("Movie: /VID/L01/01A.BIK 480x272, 5.000 seconds\n"), std::string::npos) << r.out;
        EXPECT_EQ(lines_with(r.err, "Movie unavailable: "), 1) << r.err;
        EXPECT_NE(r.err.find("Movie unavailable: The original movie could not be decoded by FFmpeg.\n"),
                  std::string::npos);
        EXPECT_EQ(r.out.find("Movie skipped"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("Movie finished"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find(std::string("Native host: ") + c.frames + " frames in "), std::string::npos);
        expect_everything_ended();
        std::filesystem::remove(env.pid_log);
    }
}

// With eleven descriptors the decoder's pipes cannot be made beside the disc, the display connection
// and the cache: the movie run ends with the reason.
TEST_F(MovieWindowRun, ADecoderThatCannotBeStartedGivesTheReason) {
    test::ScopedEnv app_data("LOCALAPPDATA", dir.path().string());
    ProgramRun program({disc, "--movie", kOpening, "--frames", "5", "--hidden", "--width", "320", "--height", "240"},
                       "ulimit -n 11 && exec \"$0\" \"$@\" 2>&1");
    ASSERT_TRUE(program.started());
    const std::string line = "Native engine: The original movie could not be decoded by FFmpeg: Too many open files.\n";
    EXPECT_TRUE(program.wait_for(line, 30.0)) << program.out;
    expect_everything_ended();
}

TEST_F(MovieWindowRun, SkipAfterBoundsAMovieThatNeverShowsAPicture) {
    struct Case {
        const char* what;
        const char* variable;
        const char* mode;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"silent pictures", stand_in::kVideoMode, "silent", {}},
        {"silent pictures of a preview", stand_in::kVideoMode, "silent", {"--movie-frame", "3"}},
        {"a wrapper's silent soundtrack", stand_in::kAudioMode, "wrapper:silent", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::ScopedEnv mode(c.variable, c.mode);
        std::vector<std::string> args = {"--movie", kOpening, "--movie-skip-after", "0.3", "--frames", "5",
                                         "--hidden", "--width", "320", "--height", "240"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto start = std::chrono::steady_clock::now();
        const test::RunResult r = run(args);
        // Before the decoder's first-output time-out of 10 s, which would have failed the run (a
        // sanitizer build on a busy machine takes most of that to start and end).
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_NE(r.out.find("Movie skipped at 0.000 seconds; gameplay resumed\n"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("Native host: 5 frames in "), std::string::npos);
        expect_everything_ended();
        std::filesystem::remove(env.pid_log);
    }
}

// True once the stand-in has logged a process of that pass.
bool pass_started(const movie_test::StandInSurroundings& env, const std::string& pass) {
    for (const auto& s : env.started())
        if (s.pass == pass) return true;
    return false;
}

TEST_F(MovieWindowRun, QuitSignalsEndTheRunAndEverythingItStarted) {
    struct Case {
        const char* what;
        std::optional<platform::StopRequest> request;  // none: killed
        const char* mode;
        const char* last_pass;  // started when the signal comes
    };
    const Case cases[] = {
        {"Ctrl+C", platform::StopRequest::interrupt, "wrapper:silent", "video-child"},
        {"SIGTERM", platform::StopRequest::terminate, "wrapper:silent", "video-child"},
        {"SIGHUP", platform::StopRequest::hang_up, "wrapper:silent", "video-child"},
        // Killed, the program cannot clean up; its decoder dies with it, and so
        // does the wrapper's own child, which writes nothing that could fail.
        {"SIGKILL", std::nullopt, "wrapper:silent", "video-child"},
    };
    test::ScopedEnv app_data("LOCALAPPDATA", dir.path().string());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::ScopedEnv video(stand_in::kVideoMode, c.mode);
        ProgramRun program({disc, "--movie", kOpening, "--hidden", "--width", "320", "--height", "240"});
        ASSERT_TRUE(program.started());
        ASSERT_TRUE(movie_test::eventually([&] { return pass_started(env, c.last_pass); }));
        if (c.request) platform::ask_child_to_stop(program.program(), *c.request);
        else platform::kill_child(program.program());
        if (c.request) {
            // The loop ends at its next frame; the decoder and the cache go as the run ends.
            // (A run that hung on the decoder would wait for the stand-in's 30 s.)
            EXPECT_TRUE(program.wait_for("Native host: 0 frames in ", 5.0)) << program.out;
            EXPECT_EQ(program.finish(5.0), 0) << program.out;
            expect_everything_ended();
        } else {
            const int code = program.finish(5.0);
            EXPECT_EQ(code, -1);
            for (const auto& p : env.started())
                EXPECT_TRUE(movie_test::eventually([&] { return movie_test::group_gone(p.group); }, 2.0)) << p.pass;
            EXPECT_TRUE(movie_test::files_in(env.cache).empty());
        }
        std::filesystem::remove(env.pid_log);
    }
}

// Started with hang-ups ignored (nohup), the run plays on through one to its end.
TEST_F(MovieWindowRun, ARunStartedWithHangUpsIgnoredPlaysOnThroughOne) {
    test::ScopedEnv video(stand_in::kVideoMode, "silent");
    test::ScopedEnv app_data("LOCALAPPDATA", dir.path().string());
    ProgramRun program({disc, "--movie", kOpening, "--movie-skip-after", "0.3", "--frames", "5", "--hidden",
                        "--width", "320", "--height", "240"},
                       "trap '' HUP; exec \"$0\" \"$@\" 2>&1");
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(movie_test::eventually([&] { return pass_started(env, "video"); }));
    platform::ask_child_to_stop(program.program(), platform::StopRequest::hang_up);
    EXPECT_EQ(program.finish(10.0), 0) << program.out;
    EXPECT_NE(program.out.find("Movie skipped at "), std::string::npos) << program.out;
    EXPECT_NE(program.out.find("Native host: 5 frames in "), std::string::npos) << program.out;
    expect_everything_ended();
}

TEST_F(MovieWindowRun, AKilledRunLeavesNoFileAndNoProcessBehind) {
    // The decoder is a script that leaves a process of a session of its own
    // behind at each pass. The shell that runs the program stays, so that the
    // program's own guard alone ends what the program started.
    const auto bin = dir / "bin", sleepers = dir / "sleepers";
    movie_test::write_detaching_ffmpeg(bin, sleepers);
    test::ScopedEnv path("PATH", bin.string() + ":" + platform::environment_variable("PATH").value_or(""));
    test::ScopedEnv video(stand_in::kVideoMode, "silent");
    test::ScopedEnv app_data("LOCALAPPDATA", dir.path().string());
    ProgramRun program({disc, "--movie", kOpening, "--hidden", "--width", "320", "--height", "240"},
                       "\"$0\" \"$@\" >/dev/null 2>&1 & echo \"program $!\"; wait $!; echo \"ended $?\"; exec sleep 60");
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(program.wait_for("\n", 5.0)) << program.out;
    const int pel_pc = std::stoi(program.out.substr(program.out.find("program ") + 8));
    ASSERT_TRUE(movie_test::eventually([&] { return pass_started(env, "video"); }));
    int decoder = 0;
    for (const auto& p : env.started())
        if (p.pass == "video") decoder = p.pid;
    const int guard = movie_test::parent_of(decoder);
    ASSERT_EQ(movie_test::parent_of(guard), pel_pc);

    platform::kill_child(platform::ChildProcess{pel_pc});
    EXPECT_TRUE(program.wait_for("ended 137\n", 5.0)) << program.out;
    EXPECT_TRUE(movie_test::eventually([&] { return movie_test::process_ended(guard); }, 5.0));
    EXPECT_TRUE(movie_test::files_in(env.cache).empty());
    for (const auto& p : env.started()) {
        EXPECT_TRUE(movie_test::process_gone(p.pid)) << p.pass << " " << p.pid;
        EXPECT_TRUE(movie_test::group_gone(p.group)) << p.pass << " group " << p.group;
    }
    // The soundtrack pass's and the picture pass's.
    const std::vector<int> left = test::detached_sleepers(sleepers);
    EXPECT_EQ(left.size(), 2u);
    for (const int pid : left) EXPECT_TRUE(movie_test::process_gone(pid)) << "sleeper " << pid;
}

TEST_F(MovieWindowRun, EscSkipsAMovieWhoseDecoderIsAWrapper) {
    test::XTestKeys keys;
    std::string why;
    if (!keys.ready(&why)) GTEST_SKIP() << why;
    // The wrapper's own child holds the pipe and writes nothing.
    test::ScopedEnv video(stand_in::kVideoMode, "wrapper:silent");
    test::ScopedEnv app_data("LOCALAPPDATA", dir.path().string());
    ProgramRun program({disc, "--movie", kOpening, "--frames", "1", "--width", "320", "--height", "240"});
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(movie_test::eventually([&] { return pass_started(env, "video-child"); }));
    // Held until the skip is seen; the focus is taken again should another window of the display take it.
    // The window may appear late on a loaded machine: the search is bounded by time, not by tries.
    bool skipped = false;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!skipped && std::chrono::steady_clock::now() < give_up) {
        if (!keys.focus_process(program.child.program)) {
            skipped = program.wait_for("Movie skipped at ", 0.05);
            continue;
        }
        keys.key("Escape", true);
        skipped = program.wait_for("Movie skipped at ", 0.5);
    }
    const auto at = std::chrono::steady_clock::now();
    keys.key("Escape", false);
    ASSERT_TRUE(skipped) << program.out;
    // The frame after the movie is drawn at once, and it ends the bounded run.
    ASSERT_TRUE(program.wait_for("Native host: 1 frames in ", 5.0)) << program.out;
    EXPECT_LT(std::chrono::steady_clock::now() - at, std::chrono::seconds(1));
    EXPECT_EQ(program.finish(5.0), 0) << program.out;
    expect_everything_ended();
}


// The demo disc's movies played by the system's ffmpeg.
struct RealMovieWindowRun : ::testing::Test {
    test::TempFolder dir;
    test::TempFolder cache;
    test::ScopedEnv tmpdir{"TMPDIR", cache.path().string()};
    test::ScopedEnv audio_driver{"SDL_AUDIODRIVER", "dummy"};
    std::string disc;
    void SetUp() override {
        if (platform::find_program_on_path("ffmpeg").empty()) GTEST_SKIP() << "no ffmpeg on PATH";
        disc = test::write_demo_disc(dir);
    }
    test::RunResult run(const std::vector<std::string>& extra) { return run_disc(dir, disc, extra); }
};

TEST_F(RealMovieWindowRun, NewGameAndTheLevelsPlayTheirMovies) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        const char* movie;
        const char* then;  // printed after the skip
    };
    const Case cases[] = {
        {"New Game's opening movie", {"--flow-script", "accept,accept"}, kOpening, nullptr},
        // The first level's movie trigger names level 3.
        {"the first level's movie trigger", {"--level", "/WAD/01.WAD", "--player-position", "-6,0,-4"}, kOpening,
         "Level transition: /WAD/03.WAD\n"},
        {"the fourth level's start", {"--level", "/WAD/04.WAD"}, "/VID/L04/04B.BIK", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The pilot makes the world tick and skips a movie from its sixth counted frame on,
        // frames that count once the first picture is shown.
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--pilot", "idle:60", "--frames", "40", "--hidden", "--width", "320", "--height", "240"});
        const test::RunResult r = run(args);
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.err.find("Movie unavailable"), std::string::npos) << r.err;
        const std::size_t movie = r.out.find(std::string("Movie: ") + c.movie + " 480x272, 5.000 seconds\n");
        ASSERT_NE(movie, std::string::npos) << r.out;
        // Skipped by a clock that runs only once a picture is shown.
        const std::size_t skipped = r.out.find("Movie skipped at ", movie);
        ASSERT_NE(skipped, std::string::npos) << r.out;
        EXPECT_GT(std::stod(r.out.substr(skipped + 17)), 0.0);
        if (c.then) {
            EXPECT_NE(r.out.find(c.then, skipped), std::string::npos) << r.out;
        }
        EXPECT_TRUE(movie_test::files_in(cache).empty());
    }
}

TEST_F(RealMovieWindowRun, APreviewFrameShowsTheWrittenPicture) {
    // Frame 40: the bar on its seventh row, on the third background colour.
    const authoring::BinkSpec bink = authoring::demo_movie();
    const std::uint32_t frame = 40;
    const std::string bmp = (dir / "frame.bmp").string();
    const test::RunResult r = run({"--movie", kOpening, "--movie-frame", std::to_string(frame), "--frames", "1",
                                   "--hidden", "--debug", "--capture", bmp, "--width", "960", "--height", "480"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("; 0 DX11 errors"), std::string::npos) << r.out;
    const Bmp shot = read_bmp(bmp);
    ASSERT_EQ(shot.width, 960u);
    const MovieRect rect = movie_picture_rect(float(shot.width), float(shot.height));
    const authoring::BinkFramePicture picture = authoring::bink_frame_picture(bink, frame);
    int background = 0, bar = 0;
    for (std::uint32_t py = 8; py + 40 < shot.height; py += 3) {
        // The movie row under the pixel, kept two rows clear of the bar's edges that filtering blends.
        const double v = (py + 0.5 - rect.y) / rect.height * bink.height;
        const bool in_bar = v >= picture.bar_top + 2.0 && v < picture.bar_top + picture.bar_height - 2.0;
        if (!in_bar && std::abs(v - picture.bar_top) < 2.0) continue;
        if (!in_bar && std::abs(v - (picture.bar_top + picture.bar_height)) < 2.0) continue;
        const authoring::BinkRgb want = in_bar ? picture.bar : picture.background;
        for (std::uint32_t px = std::uint32_t(rect.x) + 4; px + 4 < std::uint32_t(rect.x + rect.width); px += 31) {
            const Rgb got = shot.at(px, py);
            ASSERT_LE(distance(got, Rgb{want.r, want.g, want.b}), 12)
                << "at " << px << "," << py << " got " << got[0] << "," << got[1] << "," << got[2];
            ++(in_bar ? bar : background);
        }
    }
    EXPECT_GT(bar, 20);
    EXPECT_GT(background, 500);
    EXPECT_EQ(shot.at(0, 100), (Rgb{0, 0, 0}));  // black beside the 4:3 picture
}

// The cutscene of the first level: its trigger's movie plays whole, then the walkers retire.
TEST_F(RealMovieWindowRun, TheCutsceneMoviePlaysWholeAndThenTheWalkersRetire) {
    DemoWindowSession run;
    tools::WindowSession& w = run.w;
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const bool started = w.start(run.disc, {320, 240, 240, false});
    std::vector<const Mechanism*> walkers;
    if (started) {
        for (const Mechanism& m : w.s.level_loop.mechanisms.mechanisms)
            if (m.kind == kMechWalker) walkers.push_back(&m);
        // Into area A, then into area B.
        for (const float* area : {authoring::kDemoCutsceneAreaA, authoring::kDemoCutsceneAreaB}) {
            w.s.world.position = {area[0], 0.0f, area[2]};
            w.s.world.velocity = {0, 0, 0};
            w.s.tick(PadEdges{}, 0.0f, false);
        }
    }
    const std::string pending = w.s.level_loop.pending_movie;
    bool done_while_playing = false;
    const auto retired = [&] {
        return std::all_of(walkers.begin(), walkers.end(), [](const Mechanism* m) { return m->done == 1; });
    };
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (started && !walkers.empty() && !retired() && std::chrono::steady_clock::now() < give_up) {
        w.runner->frame(false);
        done_while_playing = done_while_playing || (w.s.movie.frame_index() < 149 && retired());
    }
    const std::int32_t last_frame = w.s.movie.frame_index();
    if (started) w.runner->shutdown();
    const std::string out = ::testing::internal::GetCapturedStdout();
    const std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(started) << w.error;
    ASSERT_FALSE(walkers.empty());
    EXPECT_EQ(pending, "/VID/L01/01B.BIK");
    EXPECT_EQ(err.find("Movie unavailable"), std::string::npos) << err;
    const std::size_t movie = out.find("Movie: /VID/L01/01B.BIK 480x272, 5.000 seconds\n");
    ASSERT_NE(movie, std::string::npos) << out;
    EXPECT_NE(out.find("Movie finished at 5.", movie), std::string::npos) << out;
    EXPECT_EQ(last_frame, 149);
    EXPECT_TRUE(retired());
    EXPECT_FALSE(done_while_playing);
    // Only the session's own folder.
    EXPECT_EQ(movie_test::files_in(cache), std::vector<std::filesystem::path>{run.dir.path()});
}

}  // namespace
}  // namespace pel
