// Bounded hidden window runs that record: what ffprobe reads in the MP4, the
// recording's exit line, and the options that change the recording.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "../capture/probe.h"
#include "../capture/small_disk.h"
#include "../host/demo_disc_file.h"
#include "../host/host_test_support.h"
#include "../host/run_host.h"
#include "platform/child_process.h"
#include "platform/process.h"
#include "tests/window/program_run.h"

namespace pel {
namespace {

namespace fs = std::filesystem;

class RecordingRun : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::have_tool("ffprobe")) GTEST_SKIP() << "ffprobe absent";
        disc_ = test::write_demo_disc(dir_);
    }

    // A hidden 640 x 360 run of level 01 with its own capture settings file.
    test::RunResult record(const fs::path& mp4, std::vector<std::string> extra) {
        test::ScopedEnv env("LOCALAPPDATA", dir_.path().string());
        test::ScopedEnv audio("SDL_AUDIODRIVER", "dummy");  // the output runs, so game audio can be recorded
        std::vector<std::string> args = {"pel_pc", disc_, "--level", "/WAD/01.WAD", "--hidden", "--width", "640",
                                         "--height", "360", "--capture-settings", (dir_ / "capture.ini").string(),
                                         "--record", mp4.string()};
        args.insert(args.end(), extra.begin(), extra.end());
        return test::run_host(args);
    }

    // One stream's entries as "key=value,key=value".
    static std::string stream(const fs::path& mp4, const std::string& select, const std::string& entries) {
        std::string joined;
        for (const std::string& line : test::probe(mp4.string(), "stream=" + entries, select, "-count_packets"))
            joined += (joined.empty() ? "" : ",") + line;
        return joined;
    }

    // True when every video frame lasts a whole number of periods of the frame rate.
    static bool frames_last_whole_periods(const fs::path& mp4, double fps) {
        const std::vector<std::string> lines = test::probe(mp4.string(), "packet=duration_time", "v");
        for (const std::string& line : lines) {
            const double periods = std::stod(line.substr(line.find('=') + 1)) * fps;
            if (std::abs(periods - std::round(periods)) > 0.01 || periods < 0.99) return false;
        }
        return !lines.empty();
    }

    // Every frame that was not dropped is written, except one whose time rounds to the index of the
    // frame before it: grab times come from the clock, and a slow frame followed by a fast one can
    // land two grabs within one period on a busy machine.
    static void expect_frames_written(const fs::path& mp4, long kept) {
        const std::string packets = stream(mp4, "v", "nb_read_packets");
        ASSERT_EQ(packets.rfind("nb_read_packets=", 0), 0u) << packets;
        const long written = std::stol(packets.substr(16));
        EXPECT_LE(written, kept);
        EXPECT_GE(written * 4, kept * 3) << written << " of " << kept;
    }

    // The "Recording: Saved: ..." line's dropped count; -1 without the line.
    static long dropped(const std::string& out, const fs::path& mp4) {
        const std::string head = "Recording: Saved: " + mp4.string() + " (";
        const std::size_t at = out.find(head);
        if (at == std::string::npos) return -1;
        const std::size_t frames = out.find(" frames, ", at);
        if (frames == std::string::npos) return -1;
        return std::stol(out.substr(frames + 9));
    }

    // One "key=value" of the option string x264 stores in the stream; empty without it.
    static std::string encoder_option(const fs::path& mp4, const std::string& key) {
        const std::string bytes = test::read_text(mp4);
        const std::size_t at = bytes.find(" " + key + "=");
        if (at == std::string::npos) return "";
        const std::size_t from = at + key.size() + 2;
        return bytes.substr(from, bytes.find(' ', from) - from);
    }

    test::TempFolder dir_;
    std::string disc_;
};

TEST_F(RecordingRun, RecordsEveryFrameWithTheRunsSound) {
    const fs::path mp4 = dir_ / "new" / "run.mp4";
    // At a frame cap of 30 the frames of the 60 fps recording get indices of their own, but for
    // a rare pair of grabs that land within one period.
    const test::RunResult r = record(mp4, {"--frames", "30", "--fps", "30", "--debug", "--pilot", "combat:40"});
    ASSERT_EQ(r.code, 0) << r.err << r.out;
    const long lost = dropped(r.out, mp4);
    ASSERT_GE(lost, 0) << r.out;
    // The pilot's line, then the recording's, then the summary.
    const std::size_t pilot = r.out.find("Pilot: "), recording = r.out.find("Recording: Saved: ");
    EXPECT_LT(pilot, recording);
    EXPECT_LT(recording, r.out.find("Native host: 30 frames in "));
    EXPECT_NE(r.out.find("; 0 DX11 errors"), std::string::npos);
    EXPECT_EQ(stream(mp4, "v", "codec_name,width,height"), "codec_name=h264,width=640,height=360");
    expect_frames_written(mp4, 30 - lost);
    EXPECT_TRUE(frames_last_whole_periods(mp4, 60));
    EXPECT_EQ(stream(mp4, "a", "codec_name,sample_rate,channels"), "codec_name=aac,sample_rate=48000,channels=2");
    // The mix is in it (the level's music), though the hidden run's output is muted.
    const std::string volume =
        test::run_command("ffmpeg -nostdin -i '" + mp4.string() + "' -vn -af volumedetect -f null - 2>&1");
    const std::size_t at = volume.find("max_volume: ");
    ASSERT_NE(at, std::string::npos) << volume;
    EXPECT_GT(std::stod(volume.substr(at + 12)), -40.0) << volume.substr(at, 30);
}

TEST_F(RecordingRun, OptionsChangeWhatIsRecorded) {
    const fs::path late = dir_ / "late.mp4";
    test::RunResult r = record(late, {"--frames", "30", "--fps", "30", "--record-start", "21"});
    ASSERT_EQ(r.code, 0) << r.err;
    expect_frames_written(late, 10 - dropped(r.out, late));

    const fs::path tall = dir_ / "tall.mp4";
    ASSERT_EQ(record(tall, {"--frames", "6", "--record-height", "901", "--record-fps", "30", "--record-no-audio"}).code,
              0);
    // Any height the encoder takes, made even; the GPU path scales up.
    EXPECT_EQ(stream(tall, "v", "width,height"), "width=1600,height=900");
    EXPECT_TRUE(frames_last_whole_periods(tall, 30));
    EXPECT_EQ(stream(tall, "a", "codec_name"), "");

    const fs::path low = dir_ / "low.mp4", ultra = dir_ / "ultra.mp4";
    ASSERT_EQ(record(low, {"--frames", "20", "--record-quality", "low", "--record-no-audio"}).code, 0);
    ASSERT_EQ(record(ultra, {"--frames", "20", "--record-quality", "ultra", "--record-no-audio"}).code, 0);
    // The rate the encoder was given, from the options x264 writes into the stream: height x width x
    // fps x the quality's factor, at least 1.5 Mbit/s. File sizes would follow the run's wall time.
    EXPECT_EQ(encoder_option(low, "bitrate"), "1500");   // 640 x 360 x 60 x 0.045 is below the floor
    EXPECT_EQ(encoder_option(ultra, "bitrate"), "2488");  // 640 x 360 x 60 x 0.18 = 2,488,320

    // The overrides are for the run only: the settings file keeps its values.
    EXPECT_FALSE(fs::exists(dir_ / "capture.ini"));
}

// One pixel of a picture file, as ImageMagick reads it.
std::string pixel_at(const fs::path& picture, int x, int y) {
    return test::run_command("convert '" + picture.string() + "' -crop 1x1+" + std::to_string(x) + "+" +
                             std::to_string(y) + " -depth 8 rgb:-");
}

// Every channel below the limit: the options window's opaque dark background is below
// 50, the status overlay's (alpha 0.75) below 90, the lit floor is not.
bool dark(const std::string& rgb, int limit = 50) {
    return rgb.size() == 3 &&
           std::all_of(rgb.begin(), rgb.end(), [limit](char c) { return static_cast<unsigned char>(c) < limit; });
}

TEST_F(RecordingRun, TheOptionsWindowIsHiddenWhileRecordingButNotTheStatusOverlay) {
    test::ScopedEnv env("LOCALAPPDATA", dir_.path().string());
    std::vector<std::string> plain = {"pel_pc", disc_, "--level", "/WAD/01.WAD", "--hidden", "--width", "640",
                                      "--height", "360", "--frames", "20", "--show-options", "--capture",
                                      (dir_ / "plain.bmp").string()};
    ASSERT_EQ(test::run_host(plain).code, 0);
    ASSERT_EQ(record(dir_ / "hidden.mp4", {"--frames", "20", "--show-options", "--capture", (dir_ / "rec.bmp").string()})
                  .code,
              0);
    // The options window covers the right of the frame from (200, 24) on; the status
    // overlay sits at the bottom left from (20, 210).
    EXPECT_TRUE(dark(pixel_at(dir_ / "plain.bmp", 600, 300)));
    EXPECT_FALSE(dark(pixel_at(dir_ / "rec.bmp", 600, 300)));
    EXPECT_EQ(pixel_at(dir_ / "rec.bmp", 24, 300), pixel_at(dir_ / "plain.bmp", 24, 300));
    EXPECT_TRUE(dark(pixel_at(dir_ / "rec.bmp", 24, 300), 90));
}

// The last line of the standard error, its line feed included.
std::string last_line(const std::string& err) {
    const std::size_t at = err.rfind('\n', err.size() >= 2 ? err.size() - 2 : 0);
    return at == std::string::npos ? err : err.substr(at + 1);
}

TEST_F(RecordingRun, ARecordingThatCannotStartFailsTheRun) {
    struct Case {
        fs::path path;
        std::string reason;  // the end of the line
    };
    // An existing path (a folder, /dev/full) is refused before the run starts.
    const std::vector<Case> cases = {
        {dir_.path(), "File exists (a folder)\n"},
        {dir_ / std::string(300, 'a'), "File name too long\n"},
        {"/dev/full", "File exists (a device)\n"},
    };
    for (const Case& c : cases) {
        const test::RunResult r = record(c.path, {"--frames", "4", "--record-no-audio"});
        EXPECT_EQ(r.code, 1) << c.path;
        const std::string line = last_line(r.err);
        EXPECT_EQ(line.rfind("Native engine: Recording failed: ", 0), 0u) << line;
        ASSERT_GE(line.size(), c.reason.size()) << line;
        EXPECT_EQ(line.substr(line.size() - c.reason.size()), c.reason) << line;
        EXPECT_EQ(r.out.find("Native host: "), std::string::npos) << r.out;
    }
}

TEST_F(RecordingRun, AFullDiskFailsTheRunAndKeepsWhatReachedTheDisk) {
    test::SmallDisk disk(dir_ / "disk", "size=192k");
    if (!disk.mounted) GTEST_SKIP() << "a full disk needs a tmpfs, which only root can mount";
    const fs::path mp4 = disk.at / "full.mp4";
    const test::RunResult r = record(mp4, {"--frames", "90", "--fps", "30", "--record-quality", "ultra"});
    EXPECT_EQ(r.code, 1);
    const std::string line = last_line(r.err);
    EXPECT_EQ(line.rfind("Native engine: Recording failed: ", 0), 0u) << r.err;
    EXPECT_NE(line.find("No space left on device"), std::string::npos) << line;
    EXPECT_NE(r.out.find("Capture: Recording failed: "), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Saved: "), std::string::npos) << r.out;
}

// With 4 KiB free, the first fragment cannot reach the disk: the run fails with the
// reason and the file's name, and leaves neither the file nor the folders made for
// it; a file that was there under the name is refused and kept.
TEST_F(RecordingRun, ARecordingThatFailsBeforeItsFirstFragmentLeavesNoFile) {
    test::SmallDisk disk(dir_ / "disk", "size=8k");
    if (!disk.mounted) GTEST_SKIP() << "a full disk needs a tmpfs, which only root can mount";
    const fs::path kept = disk.at / "kept.mp4";
    test::write_text(kept, "keep");  // takes one of the two pages
    const fs::path mp4 = disk.at / "new" / "full.mp4";
    const test::RunResult r = record(mp4, {"--frames", "60", "--fps", "30", "--record-quality", "ultra"});
    const test::RunResult again = record(kept, {"--frames", "60", "--fps", "30"});
    std::vector<std::string> left;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(disk.at)) left.push_back(e.path().string());
    const std::string kept_text = test::read_text(kept);
    EXPECT_EQ(r.code, 1);
    const std::string line = last_line(r.err);
    EXPECT_EQ(line.rfind("Native engine: Recording failed: ", 0), 0u) << r.err;
    EXPECT_TRUE(line.ends_with("No space left on device (in " + mp4.string() + ")\n")) << line;
    EXPECT_EQ(left, std::vector<std::string>{kept.string()});
    EXPECT_EQ(again.code, 1);
    EXPECT_EQ(last_line(again.err), "Native engine: Recording failed: " + kept.string() + ": File exists\n");
    EXPECT_EQ(kept_text, "keep");
}

// Under a file-size limit the recording's write fails with "File too large": the
// run says so and exits with 1, and the limit's signal does not end the process.
TEST_F(RecordingRun, AFileSizeLimitFailsTheRunWithoutEndingIt) {
    test::ScopedEnv env("LOCALAPPDATA", dir_.path().string());
    test::ScopedEnv audio("SDL_AUDIODRIVER", "dummy");
    const fs::path mp4 = dir_ / "limited.mp4";
    platform::PipedChild child;
    // 128 blocks of 512 bytes: 64 KiB for every file the program writes.
    ASSERT_TRUE(platform::start_piped_child(
        "/bin/sh",
        {"-c", "ulimit -f 128 && exec \"$0\" \"$@\" 2>&1", PEL_PC_PROGRAM, disc_, "--level", "/WAD/01.WAD",
         "--hidden", "--width", "640", "--height", "360", "--capture-settings", (dir_ / "capture.ini").string(),
         "--record", mp4.string(), "--frames", "30", "--fps", "30", "--record-quality", "ultra"},
        child));
    std::string out;
    char buffer[4096];
    for (std::int64_t n; (n = platform::read_child_output(child.output, buffer, sizeof buffer)) > 0;)
        out.append(buffer, static_cast<std::size_t>(n));
    platform::close_child_output(child.output);
    EXPECT_EQ(platform::wait_child(child.process), 1) << out;  // -1 had the signal ended it
    // Seen while recording or at the stop, as the encoder keeps up.
    EXPECT_NE(out.find("Native engine: Recording failed: "), std::string::npos) << out;
    EXPECT_NE(out.find("File too large"), std::string::npos) << out;
    EXPECT_EQ(out.find("Saved: "), std::string::npos) << out;
}

// Three runs that record into one new path at once: one writes it, and each of the
// others ends as a single run does when the file is there, with its name and the reason.
TEST_F(RecordingRun, RunsThatRecordIntoOnePathAtOnceLeaveItToOne) {
    test::ScopedEnv env("LOCALAPPDATA", dir_.path().string());
    test::ScopedEnv audio("SDL_AUDIODRIVER", "dummy");
    const fs::path mp4 = dir_ / "shared.mp4";
    const std::string run = std::string("'") + PEL_PC_PROGRAM + "' '" + disc_ +
                            "' --level /WAD/01.WAD --hidden --width 640 --height 360 --capture-settings '" +
                            (dir_ / "capture.ini").string() + "' --record '" + mp4.string() +
                            "' --frames 10 --record-no-audio > /dev/null";
    const std::string folder = dir_.path().string();
    test::run_command("for i in 1 2 3; do (" + run + " 2> '" + folder + "/err'$i; echo $? > '" + folder +
                      "/code'$i) & done; wait");
    int saved = 0;
    for (int i = 1; i <= 3; ++i) {
        const std::string code = test::read_text(dir_ / ("code" + std::to_string(i)));
        const std::string err = test::read_text(dir_ / ("err" + std::to_string(i)));
        if (code == "0\n") {
            ++saved;
            continue;
        }
        EXPECT_EQ(code, "1\n") << err;
        // The engine's last line; a sanitizer build may print its report after it.
        const std::size_t at = err.rfind("Native engine: ");
        ASSERT_NE(at, std::string::npos) << err;
        EXPECT_EQ(err.substr(at, err.find('\n', at) + 1 - at),
                  "Native engine: Recording failed: " + mp4.string() + ": File exists\n")
            << err;
    }
    EXPECT_EQ(saved, 1);
    EXPECT_EQ(stream(mp4, "v", "codec_name,width,height"), "codec_name=h264,width=640,height=360");
}

// Faults at the recording's file brought about inside the program: a FIFO planted at the
// name after the checks found it free, the moment before the file is made, a header
// whose durations cannot be written at the end, one that cannot be read back whole
// (the file seems to end after 16 bytes) and one read back without its movie box (zeros
// in place of its bytes). Each run ends (a FIFO opened for writing
// would wait for a reader for ever), fails with the reason and says nothing was saved.
TEST_F(RecordingRun, AFifoPlantedAtTheNameOrAFailedHeaderWriteFailsTheRecording) {
    test::ScopedEnv env("LOCALAPPDATA", dir_.path().string());
    test::ScopedEnv audio("SDL_AUDIODRIVER", "dummy");
    struct Case {
        const char* fault;  // the environment the library acts on, set to the file's path
        fs::path mp4;
        std::string reason;  // after "Recording failed: "
    };
    const fs::path planted = dir_ / "planted.mp4", unfinished = dir_ / "unfinished.mp4", unread = dir_ / "unread.mp4",
                   blank = dir_ / "blank.mp4";
    const Case cases[] = {
        {"PEL_PLANT_FIFO", planted, planted.string() + ": File exists (a pipe)"},
        {"PEL_FAIL_MP4_PWRITE", unfinished,
         "Finishing the MP4 failed (0xfffffffb): Input/output error (in " + unfinished.string() + ")"},
        {"PEL_CUT_MP4_PREAD", unread,
         "Finishing the MP4 failed (0xacb7adac): Unexpected end of file (in " + unread.string() + ")"},
        {"PEL_BLANK_MP4_PREAD", blank,
         "Finishing the MP4 failed (0xb1b0b2aa): the file has no movie header with a time scale (in " +
             blank.string() + ")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        const std::string line = std::string("export LD_PRELOAD='") + PEL_RECORDING_FAULTS_LIBRARY + "' " + c.fault +
                                 "='" + c.mp4.string() + "'; exec \"$0\" \"$@\" 2>&1";
        ProgramRun program({disc_, "--level", "/WAD/01.WAD", "--hidden", "--width", "640", "--height", "360",
                            "--capture-settings", (dir_ / "capture.ini").string(), "--record", c.mp4.string(),
                            "--frames", "10", "--record-no-audio"},
                           line.c_str());
        ASSERT_TRUE(program.started());
        EXPECT_EQ(program.finish(90.0), 1) << program.out;  // -2: still running
        // The engine's last line; a sanitizer build may print its report after it.
        const std::size_t at = program.out.rfind("Native engine: ");
        const std::string engine =
            at == std::string::npos ? program.out : program.out.substr(at, program.out.find('\n', at) + 1 - at);
        EXPECT_EQ(engine, "Native engine: Recording failed: " + c.reason + "\n");
        EXPECT_EQ(program.out.find("Saved: "), std::string::npos) << program.out;
    }
    EXPECT_EQ(fs::symlink_status(planted).type(), fs::file_type::fifo);
    EXPECT_EQ(stream(unfinished, "v", "codec_name"), "codec_name=h264");
}

// A recording run whose terminal closes gets a hang-up twice (from the terminal, then
// from its shell): it ends as after SIGTERM, with exit code 0 and the whole recording.
// A run killed keeps every fragment that reached its file while it recorded (how soon
// they do: RecorderTest.AFileBeingWrittenHoldsEveryFinishedFragment).
TEST_F(RecordingRun, AHangUpKeepsTheWholeRecordingAndAKillWhatReachedTheFile) {
    test::ScopedEnv env("LOCALAPPDATA", dir_.path().string());
    test::ScopedEnv audio("SDL_AUDIODRIVER", "dummy");
    for (const bool killed : {false, true}) {
        SCOPED_TRACE(killed ? "SIGKILL" : "SIGHUP");
        const fs::path mp4 = dir_ / (killed ? "killed.mp4" : "hung_up.mp4");
        ProgramRun program({disc_, "--level", "/WAD/01.WAD", "--hidden", "--width", "640", "--height", "360",
                            "--capture-settings", (dir_ / "capture.ini").string(), "--record", mp4.string(),
                            "--frames", "1000000"});
        ASSERT_TRUE(program.started());
        // What ffprobe reads of the file while the run records: its finished fragments.
        const auto video_seconds = [&] {
            const std::vector<std::string> d = test::probe(mp4.string(), "stream=duration", "v");
            return d.size() == 1 ? std::stod(d[0].substr(9)) : 0.0;
        };
        // Until 2 s of video are on disk (a busy machine draws few frames a second).
        double before = 0;
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(90);
        while ((before = video_seconds()) < 2.0 && std::chrono::steady_clock::now() < give_up)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ASSERT_GE(before, 2.0) << program.out;
        const std::vector<std::string> duration = [&] {
            if (killed) {
                platform::kill_child(program.program());
                EXPECT_EQ(program.finish(10.0), -1);
            } else {
                platform::ask_child_to_stop(program.program(), platform::StopRequest::hang_up);
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                platform::ask_child_to_stop(program.program(), platform::StopRequest::hang_up);
                EXPECT_EQ(program.finish(60.0), 0) << program.out;
            }
            return test::probe(mp4.string(), "stream=duration", "v");
        }();
        ASSERT_EQ(duration.size(), 1u) << program.out;
        const double seconds = std::stod(duration[0].substr(9));
        // Nothing that reached the file is lost.
        EXPECT_GE(seconds, before);
        if (killed) continue;
        // Whole: what the recording's line reports is in the file.
        const std::size_t at = program.out.find("Recording: Saved: " + mp4.string() + " (");
        ASSERT_NE(at, std::string::npos) << program.out;
        const std::size_t from = program.out.find(", ", at) + 2;
        const long frames = std::stol(program.out.substr(from));
        EXPECT_NEAR(seconds, frames / 60.0, 0.5 / 60) << program.out.substr(at, 100);
        EXPECT_NE(program.out.find("Native host: "), std::string::npos);
        EXPECT_EQ(stream(mp4, "a", "codec_name"), "codec_name=aac");
    }
}

TEST_F(RecordingRun, RecordWithoutFramesIsRefused) {
    const test::RunResult r = record(dir_ / "never.mp4", {});
    EXPECT_EQ(r.code, 1);
    const std::string last = "Native engine: --record needs a bounded --frames run; use F9 to record live play\n";
    ASSERT_GE(r.err.size(), last.size()) << r.err;
    EXPECT_EQ(r.err.substr(r.err.size() - last.size()), last);
    EXPECT_FALSE(fs::exists(dir_ / "never.mp4"));
}

}  // namespace
}  // namespace pel
