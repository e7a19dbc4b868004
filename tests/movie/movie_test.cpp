#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>

#include "movie/movie.h"
#include "platform/child_process.h"
#include "tests/movie/movie_fixture.h"

namespace pel {
namespace {

using movie_test::eventually;
using movie_test::movie_header;
using movie_test::process_gone;

// The disc path that make_disc and the RealFfmpegMovie set-up write the movie to, and that the
// tests open it by.
constexpr const char* kPath = "/VID/L01/01A.BIK";

// Every byte of the picture is the stand-in's frame f.
::testing::AssertionResult is_frame(const GimImage& picture, std::uint32_t f, std::uint32_t width,
                                    std::uint32_t height) {
    // The byte count is checked along with the size because the loop below indexes rgba without
    // looking at its length; 24 by 10 must hold 960 bytes.
    if (picture.width != width || picture.height != height || picture.rgba.size() != std::size_t{width} * height * 4)
        return ::testing::AssertionFailure() << "picture " << picture.width << "x" << picture.height;
    // Runs through the bytes in step with the loops: rows from the top, pixels from the left, four
    // channels each. Changing the loop order would compare bytes with the wrong pixel.
    std::size_t i = 0;
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x)
            for (std::uint32_t c = 0; c < 4; ++c, ++i)
                if (picture.rgba[i] != stand_in::pixel(f, x, y, c))
                    return ::testing::AssertionFailure() << "frame " << f << " differs at " << x << "," << y;
    return ::testing::AssertionSuccess();
}

// The members are public because play_hostile_cases, a free function, uses them through a
// reference.
class MoviePlayer : public ::testing::Test {
public:
    movie_test::StandInSurroundings env;
    IsoImage iso;

    void make_disc(const authoring::BinkSpec& header, std::vector<authoring::IsoFile> more = {}) {
        more.push_back({kPath, authoring::write_bink_header(header)});
        ASSERT_TRUE(movie_test::open_disc(iso, env.work / "disc.iso", more));
    }
    void open(Movie& movie, const std::string& path = kPath) {
        // Starts with text in it, so that the check after a successful open proves that open
        // cleared the message.
        std::string error = "stale";
        ASSERT_TRUE(movie.open(iso, path, error)) << error;
        EXPECT_EQ(error, "");
    }
    // Every child the player started has ended and been reaped, and whatever
    // they started has been ended (a kill takes effect a moment later).
    void expect_children_reaped() {
        // A wrapper's child is not a child of this process, so it is not held to be reaped at
        // once; it is covered by the group check, which accepts an ended process still waiting for
        // its reaper. With an empty log nothing is checked here, so callers that need proof of a
        // pass look at the log themselves.
        for (const auto& p : env.started()) {
            if (p.pass.find("-child") == std::string::npos) {
                EXPECT_TRUE(process_gone(p.pid)) << p.pass << " pass " << p.pid;
            }
            EXPECT_TRUE(eventually([&] { return movie_test::group_gone(p.group); }, 2.0))
                << p.pass << " pass's group " << p.group;
        }
    }
    // Looks at the first video pass in the log, and is false while none is logged. A log left over
    // from an earlier case would make it answer for that case's process.
    bool video_pass_ended() {
        for (const auto& [pid, pass] : env.passes())
            if (pass == "video") return process_gone(pid);
        return false;
    }
};

TEST_F(MoviePlayer, SoundtrackFirstThenEveryFrameInOrder) {
    make_disc(movie_header(24, 10, 12, 1));
    Movie movie;
    open(movie);
    EXPECT_EQ(movie.info().path, kPath);
    EXPECT_EQ(movie.info().width, 24u);
    EXPECT_EQ(movie.frame_index(), -1);

    // The cache copy has no name in the temporary folder.
    EXPECT_TRUE(movie_test::files_in(env.cache).empty());

    // The track is null until the soundtrack is complete, so the wait is for the whole of it and
    // the size can be checked at once.
    ASSERT_TRUE(eventually([&] { return movie.audio() != nullptr; }));
    const auto track = movie.audio();
    EXPECT_EQ(track->rate, 48000u);
    EXPECT_EQ(track->channels, 2u);
    // 12 frames at 30 per second are 19,200 samples a channel, 38,400 in all.
    ASSERT_EQ(track->samples.size(), 12u * 48000 / 30 * 2);  // 0.4 s of stereo
    for (std::size_t k = 0; k < track->samples.size(); ++k)
        ASSERT_EQ(track->samples[k], stand_in::audio_sample(k)) << k;

    // One frame at a time, each at its own time.
    for (std::uint32_t f = 0; f < 12; ++f) {
        GimImage picture;
        // The middle of a frame's time keeps clear of rounding at either edge: frame 3 is asked
        // for at 3.5 / 30 s, when frame 4 is not yet due. The call is repeated because it takes
        // nothing while the frame is still being decoded.
        ASSERT_TRUE(eventually([&] { return movie.advance_to((f + 0.5) / 30.0, picture); })) << f;
        EXPECT_EQ(movie.frame_index(), static_cast<std::int32_t>(f));
        EXPECT_TRUE(is_frame(picture, f, 24, 10));
    }
    EXPECT_TRUE(eventually([&] { return movie.drained(); }));
    EXPECT_EQ(movie.error(), "");
    expect_children_reaped();
    const auto passes = env.passes();
    // Two entries prove that each pass was started once, and their order that the soundtrack went
    // first.
    ASSERT_EQ(passes.size(), 2u);
    EXPECT_EQ(passes[0].second, "audio");
    EXPECT_EQ(passes[1].second, "video");

    movie.close();
    EXPECT_TRUE(movie_test::files_in(env.cache).empty());
    // The local `track` still holds the samples here; it is the movie that no longer hands them
    // out.
    EXPECT_EQ(movie.audio(), nullptr);
}

TEST_F(MoviePlayer, AdvanceToTakesTheFramesDueByTheTime) {
    // At the header's default 30 frames per second, frame n is due at n / 30 s.
    make_disc(movie_header(8, 4, 4, 0));
    struct Step {
        double seconds;
        bool taken;
        std::int32_t index;  // frame index after the call
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
    };
    // With frames 0 to 3, a time of 0.05 s is 1.5 frames in, so frame 1 is taken and 0 skipped;
    // 0.5 s is 15 frames in and ends at frame 3. A second call at the same time has nothing new to
    // take. The last step of the third case lands on frame 1's due time, which already counts as
    // due.
    const Case cases[] = {
        {"frames due by 1.5, then by 15, then none left",
         {{0.05, true, 1}, {0.5, true, 3}, {0.5, false, 3}, {100.0, false, 3}}},
        {"not a finite time takes nothing",
         {{std::nan(""), false, -1}, {INFINITY, false, -1}, {-INFINITY, false, -1}, {0.0, true, 0}}},
        {"a time before the start is the start", {{-5.0, true, 0}, {-5.0, false, 0}, {1.0 / 30.0, true, 1}}},
        {"a huge time is the end", {{1e300, true, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Movie movie;
        open(movie);
        // With all four frames waiting, the result of each step depends on the time asked for and
        // not on how far the decoder has got. That is why the steps below call advance_to once,
        // without polling.
        ASSERT_TRUE(eventually([&] { return video_pass_ended() && movie.decoded(); }));  // frames 0 to 3 queued
        for (const Step& s : c.steps) {
            GimImage picture;
            EXPECT_EQ(movie.advance_to(s.seconds, picture), s.taken) << s.seconds;
            EXPECT_EQ(movie.frame_index(), s.index) << s.seconds;
            if (s.taken) {
                EXPECT_TRUE(is_frame(picture, static_cast<std::uint32_t>(s.index), 8, 4));
            }
        }
        movie.close();
        // Without this the next case's video_pass_ended would find this case's process, already
        // gone, and stop waiting too soon.
        std::filesystem::remove(env.pid_log);
    }
}

TEST_F(MoviePlayer, MovieWithoutSoundHasAnEmptyStereoTrackBeforeItsFirstFrame) {
    make_disc(movie_header(8, 4, 3, 0));
    Movie movie;
    open(movie);
    GimImage picture;
    // Waits for the picture and then reads the track without waiting: by the first frame the empty
    // track must already be there.
    ASSERT_TRUE(eventually([&] { return movie.advance_to(0.0, picture); }));
    const auto track = movie.audio();
    ASSERT_NE(track, nullptr);
    EXPECT_TRUE(track->samples.empty());
    EXPECT_EQ(track->rate, 48000u);
    EXPECT_EQ(track->channels, 2u);
    // Polls the log as well, then takes its first entry: an audio pass would have come before the
    // video one.
    ASSERT_TRUE(eventually([&] { return !env.passes().empty(); }));
    EXPECT_EQ(env.passes()[0].second, "video");  // no audio pass at all
}

TEST_F(MoviePlayer, AFailedPassFailsTheMovie) {
    struct Case {
        const char* variable;
        const char* mode;
    };
    const Case cases[] = {
        {stand_in::kAudioMode, "six"},       {stand_in::kAudioMode, "fail"},   {stand_in::kAudioMode, "exit3"},
        {stand_in::kAudioMode, "huge"},      {stand_in::kVideoMode, "fail"},
    };
    // One audio track, so that both passes are due and either can be made to fail.
    make_disc(movie_header(16, 8, 6, 1));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.variable) + "=" + c.mode);
        // Lives for one turn of the loop and is set before open, so the passes started by this
        // movie see it while the next case starts from the fixture's unset modes.
        test::ScopedEnv mode(c.variable, c.mode);
        Movie movie;
        open(movie);
        // The std::string makes == compare the text and not two pointers.
        const bool audio_failed = std::string(c.variable) == stand_in::kAudioMode;
        std::uint32_t taken = 0;
        // Takes frames while it waits, so a failing picture pass may have delivered some before
        // the error; `taken` is therefore checked for the soundtrack cases alone.
        ASSERT_TRUE(eventually([&] {
            GimImage picture;
            taken += movie.advance_to(1.0, picture) ? 1 : 0;
            return !movie.error().empty();
        }));
        EXPECT_EQ(movie.error(), kMovieDecodeFailed);
        if (audio_failed) {
            EXPECT_EQ(taken, 0u);  // nothing is queued after a failed soundtrack
            EXPECT_EQ(movie.audio(), nullptr);
        }
        expect_children_reaped();
        movie.close();
        // A failure outlasts the close, while a movie closed during sound decoding reports no
        // error, as CloseDuringDecodingEndsEverything checks.
        EXPECT_EQ(movie.error(), kMovieDecodeFailed);
        EXPECT_TRUE(movie_test::files_in(env.cache).empty());
        std::filesystem::remove(env.pid_log);
    }
}

TEST_F(MoviePlayer, AProgramThatCannotStartFailsTheMovie) {
    make_disc(movie_header(16, 8, 6, 0));
    const auto bin = env.work / "bin";
    std::filesystem::create_directories(bin);
    // The file has the right name and may be executed, so it is found and open succeeds; the
    // failure then has to come through error().
    std::ofstream(bin / "ffmpeg") << "not a program\n";
    std::filesystem::permissions(bin / "ffmpeg", std::filesystem::perms::owner_all);
    test::ScopedEnv path("PATH", bin.string());
    Movie movie;
    open(movie);
    ASSERT_TRUE(eventually([&] { return !movie.error().empty(); }));
    EXPECT_EQ(movie.error(), kMovieDecodeFailed);
}

TEST_F(MoviePlayer, OpenFailuresAndTheirMessages) {
    // Spoils the first byte of an otherwise good header, and puts it on the disc beside the good
    // movie under a name of its own.
    std::vector<std::uint8_t> bad = authoring::write_bink_header(movie_header(16, 8, 6, 0));
    bad[0] = 'X';
    make_disc(movie_header(16, 8, 6, 0), {{"/VID/L01/01B.BIK", bad}});
    const auto empty_bin = env.work / "empty";
    std::filesystem::create_directories(empty_bin);
    // `variable` is null where the path itself is the fault; otherwise it is set to `value` for
    // that case.
    struct Case {
        const char* what;
        std::string path;
        const char* variable;
        std::string value;
        std::string error;
    };
    const Case cases[] = {
        {"absent", "/VID/L09/09A.BIK", nullptr, "", "Movie is absent from ISO: /VID/L09/09A.BIK"},
        {"bad header", "/VID/L01/01B.BIK", nullptr, "", "Invalid original Bink movie header (in /VID/L01/01B.BIK)"},
        {"no ffmpeg", kPath, "PATH", empty_bin.string(), kMovieNoFfmpeg},
        {"no cache folder", kPath, "TMPDIR", (env.work / "absent").string(), kMovieNoCache},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Optional, so that cases without a variable change nothing; when set, it lasts until the
        // end of this turn.
        std::optional<test::ScopedEnv> scoped;
        if (c.variable) scoped.emplace(c.variable, c.value);
        Movie movie;
        std::string error;
        EXPECT_FALSE(movie.open(iso, c.path, error));
        EXPECT_EQ(error, c.error);
        // Each of these faults must be found before a decoder is started and must leave no cache
        // file, so the log needs no clearing between the cases.
        EXPECT_TRUE(env.passes().empty());
        EXPECT_TRUE(movie_test::files_in(env.cache).empty());
    }
}

TEST_F(MoviePlayer, AMovieThatCannotBeReadWholeIsNotCached) {
    // The movie's head is on the image, its tail past the image's end.
    const auto header = [] {
        auto s = movie_header(16, 8, 6, 0);
        // 64 KiB is 32 sectors of 2,048 bytes, well past the two that are kept below.
        s.file_size = 64 * 1024;
        return s;
    }();
    make_disc(header);
    // Must be the name that make_disc writes to.
    const auto image = env.work / "disc.iso";
    const IsoEntry* entry = iso.find(kPath);
    ASSERT_NE(entry, nullptr);
    // Keeps two sectors from the movie's start: an entry at sector 20 would leave 40,960 + 4,096 =
    // 45,056 bytes.
    std::filesystem::resize_file(image, std::uint64_t{entry->lba} * 2048 + 4096);
    IsoImage cut;
    std::string error;
    // The cut image still has to open, so that the failure below is the copying of the movie and
    // not the disc.
    ASSERT_TRUE(cut.open(image.string(), &error)) << error;
    Movie movie;
    EXPECT_FALSE(movie.open(cut, kPath, error));
    EXPECT_EQ(error, kMovieCacheFailed);
    EXPECT_TRUE(movie_test::files_in(env.cache).empty());
    EXPECT_TRUE(env.passes().empty());
}

TEST_F(MoviePlayer, CloseDuringDecodingEndsEverything) {
    make_disc(movie_header(16, 8, 40, 1));
    struct Case {
        const char* what;
        const char* audio;
        const char* video;
        std::size_t passes;  // started before the close
    };
    // A silent soundtrack gives 1, as the picture pass waits for it to finish. A wrapped picture
    // pass gives 3: audio, video and video-child. Wrapping both gives 4.
    const Case cases[] = {
        {"soundtrack pass waiting for output", "silent", nullptr, 1},
        {"picture pass waiting for output", nullptr, "silent", 2},
        // Ending the wrapper alone would leave its child holding the pipe until a time-out.
        {"a wrapper's child waiting for output", nullptr, "wrapper:silent", 3},
        {"a wrapper's child with a full queue", "wrapper:ok", "wrapper:ok", 4},
        {"picture pass with a full queue", nullptr, nullptr, 2},
        {"picture pass writing its last bytes", nullptr, "hang", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto mode = [](const char* m) { return m ? std::optional<std::string>(m) : std::nullopt; };
        test::ScopedEnv audio(stand_in::kAudioMode, mode(c.audio));
        test::ScopedEnv video(stand_in::kVideoMode, mode(c.video));
        {
            Movie movie;
            open(movie);
            // Waits for the exact count, so that the close meets the passes the case is about and
            // not an earlier stage.
            ASSERT_TRUE(eventually([&] { return env.passes().size() == c.passes; }));
            std::this_thread::sleep_for(std::chrono::milliseconds(50));  // let it block
            const auto before = std::chrono::steady_clock::now();
            movie.close();
            EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(1));
            EXPECT_EQ(movie.error(), "");
            EXPECT_EQ(movie.audio(), nullptr);
            GimImage picture;
            // Frames that were queued before the close must not be handed out after it.
            EXPECT_FALSE(movie.advance_to(100.0, picture));
            expect_children_reaped();
            EXPECT_TRUE(movie_test::files_in(env.cache).empty());
        }
        std::filesystem::remove(env.pid_log);
    }
}

TEST_F(MoviePlayer, TheDecoderReadsACopyThatHasNoName) {
    const auto header = movie_header(16, 8, 6, 1);
    make_disc(header);
    // Keeps the picture pass alive and waiting, so that its descriptors can be looked at below.
    test::ScopedEnv video(stand_in::kVideoMode, "silent");
    Movie movie;
    open(movie);
    ASSERT_TRUE(eventually([&] { return env.passes().size() == 2; }));
    // The picture pass holds the disc file whole; the temporary folder holds nothing.
    const std::string held = "/proc/" + std::to_string(env.passes()[1].first) + "/fd/3";
    // Opening the descriptor's entry under /proc reaches a file that has no name any more, and
    // reads it from the start wherever the pass itself has got to.
    std::ifstream in(held, std::ios::binary);
    // The extra parentheses round the first iterator keep this from being parsed as a function
    // declaration.
    const std::vector<std::uint8_t> copy((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(copy, authoring::write_bink_header(header));
    EXPECT_TRUE(movie_test::files_in(env.cache).empty());
    movie.close();
    expect_children_reaped();
}

TEST_F(MoviePlayer, ADecoderThatIsAScriptLeavingAProcessOfItsOwnSessionBehind) {
    // The script passes the copy's descriptor on to what it runs; what it leaves
    // behind ends with each pass, or with the close.
    make_disc(movie_header(16, 8, 6, 1));
    const auto bin = env.work / "bin", sleepers = env.work / "sleepers";
    movie_test::write_detaching_ffmpeg(bin, sleepers);
    test::ScopedEnv path("PATH", bin.string() + ":" + platform::environment_variable("PATH").value_or(""));
    struct Case {
        const char* what;
        const char* video;
        bool close_early;
    };
    const Case cases[] = {
        {"played whole", nullptr, false},
        {"closed while the picture pass waits", "silent", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::ScopedEnv video(stand_in::kVideoMode, c.video ? std::optional<std::string>(c.video) : std::nullopt);
        Movie movie;
        open(movie);
        if (c.close_early) {
            ASSERT_TRUE(eventually([&] { return env.passes().size() == 2; }));
            movie.close();
        } else {
            std::uint32_t taken = 0;
            ASSERT_TRUE(eventually([&] {
                GimImage picture;
                // At 1.0 s all six frames are due, but a call may find fewer of them queued.
                // Pictures before frame 5 are passed over, and the count of 1 below shows that the
                // last one came just once.
                if (movie.advance_to(1.0, picture)) taken += is_frame(picture, 5, 16, 8) ? 1 : 0;
                return movie.drained();
            }));
            EXPECT_EQ(movie.error(), "");
            EXPECT_EQ(taken, 1u);
        }
        expect_children_reaped();
        // A sleeper has a session of its own and so is not in a pass's group, which is why
        // expect_children_reaped cannot vouch for it. Two are expected, one for each pass.
        const std::vector<int> left = test::detached_sleepers(sleepers);
        EXPECT_EQ(left.size(), 2u);
        for (const int pid : left) EXPECT_TRUE(process_gone(pid)) << "sleeper " << pid;
        // Emptied so that the next case finds its own two sleepers and not four; the folder must
        // exist again before the script next runs.
        std::filesystem::remove_all(sleepers);
        std::filesystem::create_directories(sleepers);
        std::filesystem::remove(env.pid_log);
    }
}

struct HostileCase {
    const char* audio;
    const char* video;
    bool plays;  // every frame comes and no error
};

// Plays each case with short time-outs: it ends within its time-out plus a
// second, and leaves no process and no cached copy behind.
void play_hostile_cases(MoviePlayer& t, const std::vector<HostileCase>& cases) {
    // Short enough to run many cases. They are given to the movie before open, so that they hold
    // from its first pass.
    MovieTimeOuts limits;
    limits.first_output_ms = 1000;
    limits.stall_ms = 500;
    limits.exit_ms = 500;
    limits.kill_ms = 1000;
    // 1,000 ms for the first output and 1,000 ms to spare: 2 s for the whole case, measured from
    // before the open.
    const auto bound = std::chrono::milliseconds(limits.first_output_ms + 1000);
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(std::string("audio ") + (c.audio ? c.audio : "ok") + ", video " + (c.video ? c.video : "ok"));
        const auto mode = [](const char* m) { return m ? std::optional<std::string>(m) : std::nullopt; };
        test::ScopedEnv audio(stand_in::kAudioMode, mode(c.audio));
        test::ScopedEnv video(stand_in::kVideoMode, mode(c.video));
        Movie movie;
        movie.set_time_outs(limits);
        const auto start = std::chrono::steady_clock::now();
        t.open(movie);
        std::vector<GimImage> pictures;
        // The 10 s limit lies well above the bound, so a movie that ends late is still seen to end
        // and is then reported by the time check.
        ASSERT_TRUE(eventually(
            [&] {
                GimImage picture;
                if (movie.advance_to(1.0, picture)) pictures.push_back(std::move(picture));
                return movie.drained() || !movie.error().empty();
            },
            10.0));
        EXPECT_LT(std::chrono::steady_clock::now() - start, bound);
        if (c.plays) {
            EXPECT_EQ(movie.error(), "");
            EXPECT_EQ(movie.frame_index(), 5);
            // How many pictures come depends on how many frames each call found queued; the last
            // must be frame 5 in any case. The ASSERT keeps back() from being called on an empty
            // list.
            ASSERT_FALSE(pictures.empty());
            EXPECT_TRUE(is_frame(pictures.back(), 5, 16, 8));
        } else {
            EXPECT_EQ(movie.error(), kMovieDecodeFailed);
        }
        // The worker itself has ended every process it started, a wrapper's child too.
        EXPECT_FALSE(t.env.started().empty());
        t.expect_children_reaped();
        movie.close();
        EXPECT_TRUE(movie_test::files_in(t.env.cache).empty());
        std::filesystem::remove(t.env.pid_log);
    }
}

TEST_F(MoviePlayer, DecodersThatKeepItWaitingFailInTheirTimeOut) {
    // play_hostile_cases looks for frame 5 at 16 by 8, so the header must keep six frames of this
    // size.
    make_disc(movie_header(16, 8, 6, 1));
    play_hostile_cases(*this, {
                                  {"silent", nullptr, false},
                                  {nullptr, "silent", false},
                                  {"stall:100", nullptr, false},
                                  {nullptr, "stall:2", false},
                                  {"wrapper:silent", nullptr, false},
                                  {nullptr, "wrapper:stall:2", false},
                                  {"hang", nullptr, false},  // output closed, but no exit
                                  {nullptr, "wrapper:hang", false},
                              });
}

TEST_F(MoviePlayer, AGuardThatTakesNoRequestIsKilled) {
    // The guard of the soundtrack pass is stopped: it takes neither the time-out's
    // request nor the close's, and never ends by itself.
    make_disc(movie_header(16, 8, 6, 1));
    // The silent soundtrack keeps the first pass running until its guard has been found and
    // stopped.
    test::ScopedEnv audio(stand_in::kAudioMode, "silent");
    MovieTimeOuts limits;
    // Four waits of 500 ms follow one another here, about 2 s in all, against the 10 s allowed
    // below.
    limits.first_output_ms = 500;
    limits.stall_ms = 500;
    limits.exit_ms = 500;
    limits.kill_ms = 500;
    Movie movie;
    movie.set_time_outs(limits);
    open(movie);
    ASSERT_TRUE(eventually([&] { return env.passes().size() == 1; }));
    const int program = env.passes()[0].first;
    // The logged process is the decoder program; its parent is the guard that stands between it
    // and the player.
    const int guard = movie_test::parent_of(program);
    // Must hold before the kill: a target of 0 would stop the sender's whole process group, this
    // test included.
    ASSERT_GT(guard, 0);
    ASSERT_EQ(std::system(("kill -STOP " + std::to_string(guard)).c_str()), 0);
    // The first-output time-out, the exit wait, the request's wait and the kill's.
    ASSERT_TRUE(eventually([&] { return !movie.error().empty(); }, 10.0));
    EXPECT_EQ(movie.error(), kMovieDecodeFailed);
    // The guard is the player's own child and must have been reaped by now. The program has lost
    // its parent and is reaped by the system, so below it is enough that it has ended.
    EXPECT_TRUE(process_gone(guard));
    EXPECT_TRUE(eventually([&] { return movie_test::process_ended(program); }, 2.0));
    const auto before = std::chrono::steady_clock::now();
    movie.close();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(1));
}

TEST_F(MoviePlayer, WhatFollowsTheHeadersFramesIsIgnoredAndEveryOtherFaultFails) {
    // Six frames of 16 by 8 again, as play_hostile_cases expects.
    make_disc(movie_header(16, 8, 6, 1));
    play_hostile_cases(*this, {
                                  {nullptr, "short", false},
                                  {nullptr, "odd", false},
                                  {nullptr, "exit3", false},
                                  {nullptr, "wrapper:exit3", false},
                                  {nullptr, "trailing", true},
                                  {"wrapper:ok", "wrapper:trailing", true},
                              });
}

TEST_F(MoviePlayer, TheDestructorAndANewOpenStopTheMovieBefore) {
    make_disc(movie_header(16, 8, 6, 0));
    // Optional, so that the stall can be lifted between two opens of the same movie.
    std::optional<test::ScopedEnv> stall;
    stall.emplace(stand_in::kVideoMode, "silent");
    {
        Movie movie;
        open(movie);
        // The movie has no sound, so its single pass is the picture pass.
        ASSERT_TRUE(eventually([&] { return env.passes().size() == 1; }));
    }
    expect_children_reaped();
    EXPECT_TRUE(movie_test::files_in(env.cache).empty());

    Movie movie;
    open(movie);
    // The log still holds the first movie's pass, so this one is the second entry, at index 1.
    ASSERT_TRUE(eventually([&] { return env.passes().size() == 2; }));
    stall.reset();
    open(movie);  // the stalled one ends; the new one plays
    // Not polled: open must return with the earlier pass already ended and reaped.
    EXPECT_TRUE(process_gone(env.passes()[1].first));
    EXPECT_TRUE(movie_test::files_in(env.cache).empty());
    GimImage picture;
    ASSERT_TRUE(eventually([&] { return movie.advance_to(0.0, picture); }));
    EXPECT_TRUE(is_frame(picture, 0, 16, 8));
}

// The real ffmpeg takes the player's two argument lists: the stand-in runs it on
// a generated source in place of the movie.
TEST_F(MoviePlayer, TheRealFfmpegAcceptsBothPasses) {
    if (!std::filesystem::exists(stand_in::kRealFfmpeg)) GTEST_SKIP() << "no ffmpeg installed";
    // The source is 64x48 at 44.1 kHz mono; the player asks for 32x16 at 48 kHz stereo.
    make_disc(movie_header(32, 16, 30, 1));
    test::ScopedEnv audio(stand_in::kAudioMode, "real:sine=frequency=440:sample_rate=44100:duration=1");
    test::ScopedEnv video(stand_in::kVideoMode, "real:testsrc=size=64x48:rate=30:duration=1");
    Movie movie;
    open(movie);
    std::vector<GimImage> pictures;
    // 10 s lies past the end of the one-second movie, so each call takes whatever has been
    // decoded; the wait ends with the last frame or an error.
    ASSERT_TRUE(eventually([&] {
        GimImage picture;
        if (movie.advance_to(10.0, picture)) pictures.push_back(std::move(picture));
        return movie.drained() || !movie.error().empty();
    }));
    EXPECT_EQ(movie.error(), "");
    EXPECT_EQ(movie.frame_index(), 29);
    ASSERT_FALSE(pictures.empty());
    EXPECT_EQ(pictures.back().width, 32u);
    EXPECT_EQ(pictures.back().rgba.size(), 32u * 16 * 4);
    const auto track = movie.audio();
    ASSERT_NE(track, nullptr);
    // One second of a 440 Hz tone: about 48,000 stereo frames, both channels alike and loud.
    EXPECT_NEAR(static_cast<double>(track->samples.size()) / 2, 48000.0, 1200.0);
    std::int16_t peak = 0;
    // Steps over left and right pairs; `k + 1` keeps the last read inside the track. The peak
    // needs the left channel alone, because the two are checked to be equal.
    for (std::size_t k = 0; k + 1 < track->samples.size(); k += 2) {
        EXPECT_EQ(track->samples[k], track->samples[k + 1]);
        peak = std::max<std::int16_t>(peak, track->samples[k]);
    }
    EXPECT_GT(peak, 1000);
}


// The movies the authoring writes, played by the system's ffmpeg.
class RealFfmpegMovie : public ::testing::Test {
public:
    test::TempFolder work;
    test::TempFolder cache;
    test::ScopedEnv tmpdir{"TMPDIR", cache.path().string()};
    IsoImage iso;
    // 0.8 s: 20 blocks of sound, the bar on 4 rows and 5 background colours.
    const authoring::BinkSpec bink = movie_header(96, 64, 20, 1, 25);

    void SetUp() override {
        // A skip here, or a failed ASSERT below, also keeps the test's body from running.
        if (platform::find_program_on_path("ffmpeg").empty()) GTEST_SKIP() << "no ffmpeg on PATH";
        ASSERT_TRUE(movie_test::open_disc(iso, work / "disc.iso", {{kPath, authoring::write_bink(bink)}}));
    }
    void open(Movie& movie) {
        std::string error;
        ASSERT_TRUE(movie.open(iso, kPath, error)) << error;
    }
};

// The decoded picture is frame f of a movie that write_bink wrote, each channel
// within the colour conversion's rounding.
::testing::AssertionResult shows_written_frame(const GimImage& picture, const authoring::BinkSpec& bink,
                                                      std::uint32_t f) {
    // The byte count matters as much as the size, since the pixels below are addressed straight
    // into rgba.
    if (picture.width != bink.width || picture.height != bink.height ||
        picture.rgba.size() != std::size_t{bink.width} * bink.height * 4)
        return ::testing::AssertionFailure() << "picture " << picture.width << "x" << picture.height;
    for (std::uint32_t y = 0; y < bink.height; ++y) {
        const authoring::BinkRgb want = movie_test::written_movie_pixel(bink, f, y);
        for (std::uint32_t x = 0; x < bink.width; ++x) {
            // Four bytes a pixel, row after row: in a picture 96 wide, x 2 of row 1 starts at (96
            // + 2) * 4 = 392.
            const std::uint8_t* got = &picture.rgba[(std::size_t{y} * bink.width + x) * 4];
            // The bytes are widened to int before the subtraction, so a difference may be
            // negative. Alpha takes no part in the tolerance and must be exactly 255.
            if (std::abs(got[0] - want.r) > 4 || std::abs(got[1] - want.g) > 4 || std::abs(got[2] - want.b) > 4 ||
                got[3] != 255)
                return ::testing::AssertionFailure()
                       << "frame " << f << " at " << x << "," << y << ": " << int(got[0]) << "," << int(got[1]) << ","
                       << int(got[2]) << " for " << int(want.r) << "," << int(want.g) << "," << int(want.b);
        }
    }
    return ::testing::AssertionSuccess();
}

TEST_F(RealFfmpegMovie, EveryFrameComesAtItsTimeWithItsPictureAfterTheWholeSoundtrack) {
    Movie movie;
    open(movie);
    // An error ends the wait too, so that a failed decoder is reported by its message and not as a
    // long time-out.
    ASSERT_TRUE(eventually([&] { return movie.audio() != nullptr || !movie.error().empty(); }));
    ASSERT_EQ(movie.error(), "");
    const auto track = movie.audio();
    EXPECT_EQ(track->rate, 48000u);
    EXPECT_EQ(track->channels, 2u);
    // The movie's 0.8 s at 48 kHz, stereo, silent.
    EXPECT_EQ(track->samples.size(), std::size_t{20} * 48000 / 25 * 2);
    EXPECT_EQ(std::count(track->samples.begin(), track->samples.end(), std::int16_t{0}),
              static_cast<std::ptrdiff_t>(track->samples.size()));

    // Played by a clock that starts at the first picture, as the driver's does.
    GimImage picture;
    ASSERT_TRUE(eventually([&] { return movie.advance_to(0.0, picture); }));
    EXPECT_TRUE(shows_written_frame(picture, bink, 0));
    const auto start = std::chrono::steady_clock::now();
    // A frame that never comes keeps -1 and so fails the check against its due time.
    std::vector<double> came(bink.frames, -1.0);
    came[0] = 0.0;
    std::int32_t last = 0;
    // The 20 s limit ends the loop if the movie neither drains nor fails; the checks after it then
    // tell what was reached.
    while (!movie.drained() && movie.error().empty() &&
           std::chrono::steady_clock::now() - start < std::chrono::seconds(20)) {
        const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (movie.advance_to(t, picture)) {
            const std::int32_t f = movie.frame_index();
            ASSERT_GT(f, last);
            EXPECT_TRUE(shows_written_frame(picture, bink, static_cast<std::uint32_t>(f)));
            // Frames skipped over get the time of the one shown in their place: going from 3 to 6
            // at 0.25 s gives 4, 5 and 6 that time, and all were due by 0.24 s.
            for (std::int32_t k = last + 1; k <= f; ++k) came[static_cast<std::size_t>(k)] = t;
            last = f;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(movie.error(), "");
    EXPECT_EQ(last, 19);
    // Never before its time; how late each came is the machine's.
    double latest = 0.0, total = 0.0;
    for (std::uint32_t f = 0; f < bink.frames; ++f) {
        const double due = f / 25.0;
        EXPECT_GE(came[f], due) << "frame " << f;
        latest = std::max(latest, came[f] - due);
        total += came[f] - due;
    }
    std::printf("frames due every %.3f s came %.4f s late on average, %.4f s at most\n", 1.0 / 25,
                total / bink.frames, latest);
    // Polled, since the movie has not been closed and its decoder may be reaped a moment after the
    // last frame is taken.
    EXPECT_TRUE(movie_test::eventually([] { return movie_test::children_of_this_process().empty(); }, 5.0));
}

TEST_F(RealFfmpegMovie, ACloseSkipsItPartWayAndEndsTheDecoder) {
    Movie movie;
    open(movie);
    GimImage picture;
    ASSERT_TRUE(eventually([&] {
        // 2.5 / 25 is 0.1 s, the middle of frame 2. Calls may yield frames 0 and 1 first; the loop
        // stops at frame 2, so `picture` then holds that one and no later frame can have been
        // taken.
        movie.advance_to(2.5 / 25, picture);
        return movie.frame_index() == 2 || !movie.error().empty();
    }));
    ASSERT_EQ(movie.frame_index(), 2) << movie.error();
    EXPECT_TRUE(shows_written_frame(picture, bink, 2));
    const auto before = std::chrono::steady_clock::now();
    movie.close();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(1));
    EXPECT_EQ(movie.error(), "");
    EXPECT_EQ(movie.audio(), nullptr);
    EXPECT_FALSE(movie.advance_to(100.0, picture));
    // Checked at once, with no polling: close must not return before the decoder has been reaped.
    // It looks at all children of the test process, so no other may be running here.
    EXPECT_TRUE(movie_test::children_of_this_process().empty());
    EXPECT_TRUE(movie_test::files_in(cache).empty());
}

}  // namespace
}  // namespace pel
