/*
 * Covers where the capture settings are stored, how command-line options change them, and how a
 * run reports its recording at the end. The place is worked out first, a CaptureController is then
 * built on it, and the options are applied over what the controller loaded. Some checks need a
 * folder that even root cannot write, which ReadOnlyFolder provides through a mount and which is
 * skipped where mounting fails. The rest deal with the audio sink's lifetime, the exit line and
 * the timed failure notice.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "audio/audio.h"
#include "host/capture_places.h"
#include "host_test_support.h"
#include "render/renderer.h"
#include "tests/command_output.h"

namespace pel {
namespace {

// A tmpfs over the folder for the test's life, holding `files` and then made
// read-only, so that even root cannot write it; only root can mount it.
struct ReadOnlyFolder {
    // Declare it after the TempFolder that holds the path: it is then destroyed first, and the
    // mount is gone before the folder is removed.
    std::filesystem::path at;
    bool mounted = false;
    ReadOnlyFolder(std::filesystem::path folder, const std::vector<std::string>& files) : at(std::move(folder)) {
        std::filesystem::create_directories(at);
        // Without root the folder stays empty and writable and mounted stays false, so users of
        // the struct must look at mounted first.
        if (test::run_command("id -u") != "0\n") return;
        // The echoed word is the sign of success, as the helper hands back the command's output.
        mounted = test::run_command("mount -t tmpfs -o size=64k pel_read_only '" + at.string() + "' && echo ok") == "ok\n";
        // The files must go in between the two mounts: earlier they would be hidden by the tmpfs,
        // later the folder refuses them.
        for (const std::string& name : files) test::write_text(at / name, "fps=30\n");
        // If the change to read-only fails, the mount is taken away again, so mounted being true
        // means the folder really cannot be written.
        if (mounted && test::run_command("mount -o remount,ro '" + at.string() + "' && echo ok") != "ok\n") unmount();
    }
    ~ReadOnlyFolder() { unmount(); }
    void unmount() {
        if (mounted) test::run_command("umount '" + at.string() + "'");
        // Cleared so that the destructor does not unmount a second time.
        mounted = false;
    }
    // A copy would unmount the same folder twice.
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;
};

// The file stays beside the executable where it can be written or is there
// already; else it goes to the settings folder, made when it is saved. The
// --capture-settings file wins over both and its folder is never made.
TEST(CapturePlaces, SettingsFileIsBesideAWritableExecutableElseInTheSettingsFolder) {
    test::TempFolder dir;
    const std::filesystem::path settings = dir / "config/Ostrel/Pellamore";
    std::filesystem::create_directories(dir / "bin");
    ReadOnlyFolder read_only(dir / "ro", {});
    ReadOnlyFolder kept(dir / "kept", {"pel_pc.capture.ini"});
    struct Case {
        std::filesystem::path exe_folder;
        std::filesystem::path path;
        bool make_folder;
        bool needs_mount;
    };
    // make_folder is true only where the settings folder is chosen. A folder that does not exist
    // and an empty path both count as not writable.
    const Case cases[] = {
        {dir / "bin", dir / "bin/pel_pc.capture.ini", false, false},
        {dir / "ro", settings / "pel_pc.capture.ini", true, true},
        {dir / "kept", dir / "kept/pel_pc.capture.ini", false, true},
        {dir / "absent", settings / "pel_pc.capture.ini", true, false},
        {"", settings / "pel_pc.capture.ini", true, false},
    };
    OptionValues o;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exe_folder.string());
        // Only the rows that rely on a mount are passed over; the others run without root as well.
        if (c.needs_mount && !(read_only.mounted && kept.mounted)) continue;
        const CaptureSettingsPlace place = capture_settings_place(o, c.exe_folder, settings);
        EXPECT_EQ(place.path, c.path);
        EXPECT_EQ(place.make_folder, c.make_folder);
    }
    o.capture_settings = dir / "mine.ini";
    for (const std::filesystem::path& exe_folder : {dir / "bin", dir / "absent"}) {
        const CaptureSettingsPlace place = capture_settings_place(o, exe_folder, settings);
        EXPECT_EQ(place.path, dir / "mine.ini");
        EXPECT_FALSE(place.make_folder);
    }
    // Finding out whether the folder can be written must not leave a trial file behind.
    EXPECT_TRUE(std::filesystem::is_empty(dir / "bin"));

    // Saved in the settings folder, the file makes its folders; the kept one is read where it is.
    if (!read_only.mounted || !kept.mounted) GTEST_SKIP() << "a folder root cannot write needs a read-only mount";
    const CaptureSettingsPlace place = capture_settings_place(OptionValues{}, dir / "ro", settings);
    CaptureController capture(kCaptureGameTitle, kCaptureFilePrefix, place.path, place.make_folder);
    capture.settings().fps = 30;
    capture.save_settings();
    EXPECT_EQ(capture.status(), "");
    EXPECT_EQ(load_capture_settings(settings / "pel_pc.capture.ini", kCaptureGameTitle).fps, 30u);
    // This controller is not told to make folders, and it has to read the file although its folder
    // is read-only.
    EXPECT_EQ(CaptureController(kCaptureGameTitle, kCaptureFilePrefix, dir / "kept/pel_pc.capture.ini").settings().fps,
              30u);
}

TEST(CapturePlaces, CommandLineOverridesTheLoadedSettings) {
    struct Case {
        const char* quality;
        std::uint32_t want;
    };
    // Names are matched with their case, so "Ultra" ends up at 2 like the unknown "best". Starting
    // from 1 shows that the fallback is set by the call and not left over.
    for (const Case c : {Case{"low", 0}, Case{"medium", 1}, Case{"high", 2}, Case{"ultra", 3}, Case{"Ultra", 2},
                         Case{"best", 2}}) {
        CaptureSettings s;
        s.quality = 1;
        OptionValues o;
        o.record_quality = c.quality;
        apply_capture_options(o, s);
        EXPECT_EQ(s.quality, c.want) << c.quality;
    }
    CaptureSettings s;
    s.folder = "/from/file";
    s.fps = 30;
    // Options that were not given leave the folder and frame rate from the file as they are.
    OptionValues none;
    apply_capture_options(none, s);
    EXPECT_EQ(s.folder, std::filesystem::path("/from/file"));
    EXPECT_EQ(s.fps, 30u);
    EXPECT_EQ(s.quality, 2u);
    EXPECT_TRUE(s.audio);

    OptionValues o;
    o.capture_folder = "/from/option";
    // 45 is not taken as it stands but comes out as 60, whereas 30 further down is kept.
    o.record_fps = 45;
    o.record_height = 1080;
    o.record_no_audio = true;
    apply_capture_options(o, s);
    EXPECT_EQ(s.folder, std::filesystem::path("/from/option"));
    EXPECT_EQ(s.fps, 60u);
    EXPECT_EQ(s.height, 1080u);
    EXPECT_FALSE(s.audio);
    o.record_fps = 30;
    apply_capture_options(o, s);
    EXPECT_EQ(s.fps, 30u);
}

TEST(CapturePlaces, RecordWithoutFramesIsRefusedAfterTheSettingsWereRead) {
    test::TempFolder dir;
    test::write_text(dir / "c.ini", "fps=30\n");
    CaptureController capture(kCaptureGameTitle, kCaptureFilePrefix, dir / "c.ini");
    OptionValues o;
    o.record = dir / "new.mp4";
    o.record_height = 720;
    // The exception must come after the settings were loaded and changed, so the checks below
    // expect fps from the file and height from the option.
    try {
        set_up_capture(capture, o, nullptr);
        FAIL() << "accepted";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "--record needs a bounded --frames run; use F9 to record live play");
    }
    EXPECT_EQ(capture.settings().fps, 30u);
    EXPECT_EQ(capture.settings().height, 720u);
    // A frame limit is all that was missing; the same controller is accepted on a second try.
    o.frames = 120;
    EXPECT_NO_THROW(set_up_capture(capture, o, nullptr));
}

TEST(CapturePlaces, AudioSinkIsRemovedBeforeTheRecorderGoes) {
    Audio audio;
    {
        // The recorder is declared before the sink and so is destroyed after it. The sink can thus
        // detach itself from audio while the recorder still exists.
        VideoRecorder recorder;
        CaptureAudioSink sink(audio, recorder);
        EXPECT_TRUE(bool(audio.capture_sink));
        const std::int16_t samples[4] = {};
        audio.capture_sink(samples, 2);  // not recording: ignored
    }
    EXPECT_FALSE(bool(audio.capture_sink));
}

TEST(CapturePlaces, ExitLineShowsTheStatusWhenNotRecording) {
    test::TempFolder dir;
    // The folder is absent and the controller is not asked to make it, so the save below fails and
    // leaves a status to print.
    CaptureController capture(kCaptureGameTitle, kCaptureFilePrefix, dir / "missing" / "c.ini");
    Renderer renderer;
    testing::internal::CaptureStdout();
    finish_capture(capture, renderer, false);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    capture.save_settings();
    testing::internal::CaptureStdout();
    finish_capture(capture, renderer, false);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Capture: Could not save the capture settings to " + (dir / "missing" / "c.ini").string() +
                  ": No such file or directory\n");
    // A --record run whose recording never started has failed.
    testing::internal::CaptureStdout();
    // EXPECT_THROW looks only at the type, so the inner handler compares the text and then throws
    // the exception on.
    EXPECT_THROW(
        {
            try {
                finish_capture(capture, renderer, true);
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "Recording failed: the recording did not start");
                throw;
            }
        },
        std::runtime_error);
    // Ends the capture begun before the throw; otherwise standard output would stay redirected.
    testing::internal::GetCapturedStdout();
}

// A new failure shows its status for four seconds of frame time, a later one anew; the
// seconds a frame takes count, whatever the clock says.
TEST(CapturePlaces, ANoticeShowsEachNewFailureForFourSecondsOfFrameTime) {
    CaptureNotice n;
    EXPECT_FALSE(n.update(0, "Saved: a.mp4", 0.125f));
    EXPECT_TRUE(n.update(1, "Screenshot failed: no room", 0.125f));
    EXPECT_EQ(n.text, "Screenshot failed: no room");
    // At 0.125 seconds a frame, four seconds are 32 frames. The call that raised the count was the
    // first, these 31 complete the time, and the next one must return false. Steps of 0.125 are
    // exact in binary, so no rounding shifts the end.
    for (int frame = 1; frame < 32; ++frame) EXPECT_TRUE(n.update(1, "Screenshot saved: b.png", 0.125f)) << frame;
    EXPECT_FALSE(n.update(1, "Screenshot saved: b.png", 0.125f));
    // The higher count starts a new notice, and a frame of zero length uses up none of its time.
    // The 3.875 seconds that follow still show it, and 0.125 more reaches four.
    EXPECT_TRUE(n.update(2, "Recording failed: disk full", 0.0f));
    EXPECT_EQ(n.text, "Recording failed: disk full");
    EXPECT_TRUE(n.update(2, "", 3.875f));
    EXPECT_FALSE(n.update(2, "", 0.125f));
}

}  // namespace
}  // namespace pel
