#include <imgui.h>
#include <imgui_internal.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <iterator>
#include <thread>

#include "capture/capture_controller.h"
#include "capture_gl_support.h"
#include "platform/gl_window.h"
#include "platform/imgui_backend.h"
#include "tests/capture/probe.h"
#include "tests/capture/small_disk.h"
#include "tests/host/host_test_support.h"
#include "tests/imgui_frames.h"

namespace pel::capture_test {
namespace {

namespace fs = std::filesystem;

std::string probe_one(const fs::path& file, const std::string& entries, const std::string& select = "v") {
    const std::vector<std::string> lines = test::probe(file.string(), entries, select);
    std::string joined;
    for (const std::string& l : lines) joined += (joined.empty() ? "" : ",") + l;
    return joined;
}

std::string size_of_image(const fs::path& file) {
    return test::run_command("identify -format '%wx%h' '" + file.string() + "'");
}

class ControllerTest : public CaptureGlTest {
protected:
    void SetUp() override {
        CaptureGlTest::SetUp();
        std::ofstream(settings_path) << "folder=" << (dir / "caps").string() << "\n";
    }

    // Renders `frames` frames of the picture through the controller, about 60 a second.
    void run_frames(CaptureController& c, const Picture& p, int frames) {
        const FrameSource source = show(p);
        for (int i = 0; i < frames; ++i) {
            c.after_render(renderer.context(), source.texture);
            std::this_thread::sleep_for(std::chrono::milliseconds(16));
        }
    }

    render_test::TempFolder dir;
    fs::path settings_path = dir / "pel_pc.capture.ini";
};

TEST_F(ControllerTest, ScreenshotsAreNamedWrittenAndReported) {
    CaptureController c("Pellamore", "pel", settings_path);
    c.settings().folder = dir / "new" / "folder";  // created on the first screenshot
    const Picture p = test_picture(320, 200, 21);
    const FrameSource source = show(p);

    c.request_screenshot();
    c.after_render(nullptr, source.texture);  // no context: the request waits
    EXPECT_EQ(c.status(), "");
    c.after_render(renderer.context(), source.texture);
    ASSERT_EQ(c.status().rfind("Screenshot saved: ", 0), 0u) << c.status();
    const fs::path first = c.status().substr(18);
    EXPECT_EQ(first.parent_path(), dir / "new" / "folder");
    EXPECT_EQ(first.extension(), ".png");
    EXPECT_EQ(size_of_image(first), "320x200");
    std::vector<std::uint8_t> opaque = p.rgba;
    for (std::size_t i = 3; i < opaque.size(); i += 4) opaque[i] = 255;
    const std::string pixels = test::run_command("convert '" + first.string() + "' -depth 8 rgba:-");
    EXPECT_TRUE(std::vector<std::uint8_t>(pixels.begin(), pixels.end()) == opaque);

    c.settings().screenshot_format = "jpg";
    c.request_screenshot();
    c.after_render(renderer.context(), source.texture);
    ASSERT_EQ(c.status().rfind("Screenshot saved: ", 0), 0u) << c.status();
    const fs::path second = c.status().substr(18);
    EXPECT_EQ(second.extension(), ".jpg");
    EXPECT_EQ(size_of_image(second), "320x200");

    // Within one second the same stem takes a counter.
    c.settings().screenshot_format = "png";
    c.request_screenshot();
    c.after_render(renderer.context(), source.texture);
    const fs::path third = c.status().substr(18);
    if (third.stem().string().substr(0, 23) == first.stem().string()) {
        EXPECT_EQ(third.filename().string(), first.stem().string() + "_2.png");
    }

    // A folder that is a file cannot take the screenshot.
    std::ofstream(dir / "plain_file") << "x";
    c.settings().folder = dir / "plain_file";
    c.request_screenshot();
    c.after_render(renderer.context(), source.texture);
    const std::string failed = "Screenshot failed: Writing the PNG screenshot failed (0x80004005): " +
                               (dir / "plain_file" / "pel_").string();
    EXPECT_EQ(c.status().rfind(failed, 0), 0u) << c.status();
    EXPECT_TRUE(c.status().ends_with(".png: Not a directory")) << c.status();
}

// Another process (two players on one home pressing F12 or F9 in the same second)
// takes the name between the check and the making of the file: here a dangling
// link, which the check finds free and the making finds taken. The capture goes
// to the next name, says so, and leaves the link and its target alone.
TEST_F(ControllerTest, ANameTakenOnceFoundFreeGoesToTheNextName) {
    if (!test::have_tool("ffprobe")) GTEST_SKIP() << "ffprobe absent";
    const Picture p = test_picture(320, 200, 5);
    const FrameSource source = show(p);
    const fs::path folder = dir / "caps";
    fs::create_directories(folder);
    for (const std::string extension : {"png", "mp4"}) {
        SCOPED_TRACE(extension);
        bool checked = false;
        // Retried when the clock's second turns over between the names.
        for (int attempt = 0; attempt < 3 && !checked; ++attempt) {
            CaptureController c("Pellamore", "pel", settings_path);
            c.settings().audio = false;
            const fs::path first = make_capture_file_name(folder, "pel", extension);
            const fs::path target = dir / ("elsewhere_" + std::to_string(attempt) + "." + extension);
            fs::create_symlink(target, first);
            if (extension == "png") {
                c.request_screenshot();
            } else {
                c.request_recording(std::nullopt);
            }
            c.after_render(renderer.context(), source.texture);
            const std::string status = c.status();
            // Read at once: a loaded machine may take over a second to record the frames below.
            const bool same_second =
                make_capture_file_name(folder, "pel", extension).stem().string().substr(0, 23) ==
                first.stem().string();
            if (extension == "mp4") {
                run_frames(c, p, 3);
                EXPECT_TRUE(c.recorder().is_recording()) << c.status();
                c.stop_recording(renderer.context());
            }
            const fs::path second = first.parent_path() / (first.stem().string() + "_2." + extension);
            const std::string saved = (extension == "png" ? "Screenshot saved: " : "Recording to ") + second.string();
            if (!same_second) continue;
            checked = true;
            EXPECT_EQ(status, saved);
            EXPECT_TRUE(fs::is_symlink(first));
            EXPECT_FALSE(fs::exists(target));
            if (extension == "png") EXPECT_EQ(size_of_image(second), "320x200");
            else EXPECT_EQ(probe_one(second, "stream=width,height"), "width=320,height=200");
        }
        EXPECT_TRUE(checked) << "the clock turned over in every attempt";
    }
}

// A folder whose name the system refuses, typed on the command line or read from the
// settings file, and a --record path that exists: statuses, and the run goes on.
TEST_F(ControllerTest, NamesThatCannotBeUsedBecomeStatuses) {
    const Picture p = test_picture(320, 200, 3);
    const FrameSource source = show(p);
    const fs::path long_folder = dir / std::string(300, 'f');
    const std::string huge_folder = (dir / std::string(100000, 'g')).string();
    std::ofstream(settings_path) << "folder=" << huge_folder << "\n";
    CaptureController c("Pellamore", "pel", settings_path);
    EXPECT_EQ(c.settings().folder.string(), huge_folder);
    for (const fs::path& folder : {long_folder, fs::path(huge_folder)}) {
        c.settings().folder = folder;
        c.request_screenshot();
        c.after_render(renderer.context(), source.texture);
        EXPECT_EQ(c.status().rfind("Screenshot failed: " + (folder / "pel_").string(), 0), 0u) << c.status();
        EXPECT_TRUE(c.status().ends_with(".png: File name too long")) << c.status().substr(0, 200);
        c.request_recording(std::nullopt);
        c.after_render(renderer.context(), source.texture);
        EXPECT_FALSE(c.recorder().is_recording());
        EXPECT_EQ(c.status().rfind("Could not start recording: " + (folder / "pel_").string(), 0), 0u);
        EXPECT_TRUE(c.status().ends_with(".mp4: File name too long")) << c.status().substr(0, 200);
    }
    const fs::path existing = dir / "kept.mp4";
    std::ofstream(existing) << "keep";
    c.request_recording(existing);
    c.after_render(renderer.context(), source.texture);
    EXPECT_FALSE(c.recorder().is_recording());
    EXPECT_EQ(c.status(), "Could not start recording: " + existing.string() + ": File exists");
    // What a --record run ends with: the name and the reason.
    EXPECT_EQ(c.recording_outcome(), existing.string() + ": File exists");
    EXPECT_EQ(fs::file_size(existing), 4u);
    c.request_recording(dir / "caps");
    fs::create_directories(dir / "caps");
    c.after_render(renderer.context(), source.texture);
    EXPECT_EQ(c.status(), "Could not start recording: " + (dir / "caps").string() + ": File exists (a folder)");
}

// F9 into a folder on a read-only file system (which root cannot write either): the
// status names the file and the reason, and nothing is left behind.
TEST_F(ControllerTest, ARecordingIntoAReadOnlyFolderNamesTheFile) {
    test::SmallDisk read_only(dir / "ro", "ro,size=64k");
    if (!read_only.mounted) GTEST_SKIP() << "a read-only folder root cannot write needs a mount";
    const fs::path& ro = read_only.at;
    CaptureController c("Pellamore", "pel", settings_path);
    c.settings().folder = ro;
    const Picture p = test_picture(320, 200, 8);
    c.request_recording(std::nullopt);
    run_frames(c, p, 1);
    const std::string status = c.status();
    const bool empty = fs::is_empty(ro);
    EXPECT_FALSE(c.recorder().is_recording());
    const std::string head = "Could not start recording: Opening the H.264 recorder failed (0xffffffe2): "
                             "Read-only file system (in " + (ro / "pel_").string();
    EXPECT_EQ(status.rfind(head, 0), 0u) << status;
    EXPECT_TRUE(status.ends_with(".mp4)")) << status;
    EXPECT_TRUE(empty);
}

// F9 and F12 into the videos folder of a home that is read-only or not there: the
// status names the file and the system's reason, and no home is made.
TEST_F(ControllerTest, CapturesIntoTheHomesVideosFolderGiveTheReason) {
    std::ofstream(settings_path) << "quality=high\n";  // the default folder
    const test::ScopedEnv config("XDG_CONFIG_HOME", (dir / "config").string());
    const test::SmallDisk read_only(dir / "ro_home", "ro,size=64k");
    const fs::path absent = dir / "absent" / "home";
    const fs::path ro_videos = read_only.at / "Videos" / "Pellamore";
    struct Case {
        fs::path home;
        std::string recording, recording_end, screenshot, screenshot_end;
    };
    std::vector<Case> cases = {
        {absent, "Could not start recording: " + absent.string() + ": No such file or directory", "",
         "Screenshot failed: " + absent.string() + ": No such file or directory", ""},
    };
    if (read_only.mounted)
        cases.push_back({read_only.at,
                         "Could not start recording: Opening the H.264 recorder failed (0xffffffe2): Read-only file "
                         "system (in " + (ro_videos / "pel_").string(),
                         ".mp4)",
                         "Screenshot failed: Writing the PNG screenshot failed (0x80004005): " +
                             (ro_videos / "pel_").string(),
                         ".png: Read-only file system"});
    const Picture p = test_picture(320, 200, 8);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.home);
        const test::ScopedEnv home("HOME", k.home.string());
        CaptureController c("Pellamore", "pel", settings_path);
        c.request_recording(std::nullopt);
        run_frames(c, p, 1);
        EXPECT_FALSE(c.recorder().is_recording());
        EXPECT_EQ(c.status().rfind(k.recording, 0), 0u) << c.status();
        EXPECT_TRUE(c.status().ends_with(k.recording_end)) << c.status();
        c.request_screenshot();
        run_frames(c, p, 1);
        EXPECT_EQ(c.status().rfind(k.screenshot, 0), 0u) << c.status();
        EXPECT_TRUE(c.status().ends_with(k.screenshot_end)) << c.status();
    }
    EXPECT_FALSE(fs::exists(dir / "absent"));
}

TEST_F(ControllerTest, GpuPathRecordsAtTheChosenHeight) {
    if (!test::have_tool("ffprobe")) GTEST_SKIP() << "ffprobe absent";
    CaptureController c("Pellamore", "pel", settings_path);
    c.settings().height = 720;
    c.settings().audio = false;
    const fs::path out = dir / "sub" / "gpu.mp4";
    c.request_recording(out);
    run_frames(c, test_picture(640, 400, 23), 12);
    ASSERT_TRUE(c.recorder().is_recording()) << c.status();
    EXPECT_TRUE(c.recorder().uses_gpu_path());
    EXPECT_TRUE(c.overlays_hidden());
    const RecorderStatus s = c.stop_recording(renderer.context());
    EXPECT_EQ(s.error, "");
    EXPECT_FALSE(c.overlays_hidden());
    ASSERT_EQ(c.status().rfind("Saved: " + out.string() + " (00:0", 0), 0u) << c.status();
    EXPECT_NE(c.status().find(" frames, "), std::string::npos) << c.status();
    EXPECT_EQ(c.status().back(), ')');
    EXPECT_EQ(probe_one(out, "stream=width,height"), "width=1152,height=720");
    EXPECT_EQ(probe_one(out, "stream=codec_type", "a"), "");
    // Every frame handed over reached the file, the last ones through the drain.
    const std::string packets = probe_one(out, "stream=nb_read_packets -count_packets");
    EXPECT_EQ(packets, "nb_read_packets=" + std::to_string(12 - s.dropped)) << packets;
}

// A renderer that draws on the processor records on the CPU path at the
// window's size and below it; scaling up still takes the GPU path (above).
TEST_F(ControllerTest, ASoftwareRendererRecordsOnTheCpuPathUnlessScalingUp) {
    if (!test::have_tool("ffprobe")) GTEST_SKIP() << "ffprobe absent";
    if (!renders_in_software()) GTEST_SKIP() << "the GL draws on a GPU";
    for (const std::uint32_t height : {0u, 200u}) {
        CaptureController c("Pellamore", "pel", settings_path);
        c.settings().height = height;
        c.settings().audio = false;
        const fs::path out = dir / ("soft" + std::to_string(height) + ".mp4");
        c.request_recording(out);
        run_frames(c, test_picture(640, 400, 24), 4);
        ASSERT_TRUE(c.recorder().is_recording()) << c.status();
        EXPECT_FALSE(c.recorder().uses_gpu_path());
        EXPECT_EQ(c.stop_recording(renderer.context()).error, "");
        EXPECT_EQ(probe_one(out, "stream=width,height"), height == 0 ? "width=640,height=400" : "width=320,height=200");
        // The options x264 writes into the stream: one encoder thread for a small picture.
        std::ifstream file(out, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        EXPECT_NE(bytes.find(" threads=1 "), std::string::npos);
    }
}

// A height the encoder takes but whose NV12 target is above the GL's texture
// limit records on the CPU path, at the window's size, from the start.
TEST_F(ControllerTest, AHeightAboveTheTextureLimitRecordsOnTheCpuPath) {
    if (!test::have_tool("ffprobe")) GTEST_SKIP() << "ffprobe absent";
    GLint max_size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_size);
    // One and a half times the height is the target's.
    const std::uint32_t height = (std::uint32_t(max_size) * 2 / 3 + 2) & ~1u;
    if (height > 16384) GTEST_SKIP() << "the texture limit " << max_size << " is above the encoder's heights";
    CaptureController c("Pellamore", "pel", settings_path);
    c.settings().height = height;
    c.settings().audio = false;
    const fs::path out = dir / "tall.mp4";
    c.request_recording(out);
    run_frames(c, test_picture(320, 4320, 9), 6);
    ASSERT_TRUE(c.recorder().is_recording()) << c.status();
    EXPECT_FALSE(c.recorder().uses_gpu_path());
    EXPECT_EQ(c.status(), "Recording to " + out.string());
    const RecorderStatus s = c.stop_recording(renderer.context());
    EXPECT_EQ(s.error, "");
    EXPECT_EQ(c.status().rfind("Saved: " + out.string(), 0), 0u) << c.status();
    EXPECT_EQ(probe_one(out, "stream=width,height"), "width=320,height=4320");
}

TEST_F(ControllerTest, ATooSmallWindowIsRefusedOnBothPaths) {
    CaptureController c("Pellamore", "pel", settings_path);
    // A 64 x 15 frame texture.
    GLuint tiny = 0;
    glGenTextures(1, &tiny);
    glBindTexture(GL_TEXTURE_2D, tiny);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 64, 15, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    c.request_recording(dir / "tiny.mp4");
    c.after_render(renderer.context(), tiny);
    EXPECT_EQ(c.status(), "Could not start recording: The window is too small to record");
    EXPECT_FALSE(c.recorder().is_recording());
    EXPECT_FALSE(fs::exists(dir / "tiny.mp4"));
    glDeleteTextures(1, &tiny);
}

TEST_F(ControllerTest, TheTitleCarriesTheSuffixOnlyWhileRecording) {
    if (!test::have_tool("ffprobe")) GTEST_SKIP() << "ffprobe absent";
    CaptureController c("Pellamore", "pel", settings_path);
    c.settings().audio = false;
    platform::set_gl_window_title(render_test::test_window(), "Pellamore - test");
    c.attach_window(&render_test::test_window());
    const Picture p = test_picture(320, 200, 24);
    c.request_recording(dir / "one.mp4");
    run_frames(c, p, 3);
    ASSERT_TRUE(c.recorder().is_recording()) << c.status();
    // The suffix shows the encoded whole seconds (a slow machine may pass a second in three frames).
    const std::string title = platform::gl_window_title(render_test::test_window());
    EXPECT_EQ(title.rfind("Pellamore - test  \u25CF REC 00:0", 0), 0u) << title;
    EXPECT_EQ(title.size(), std::string("Pellamore - test  \u25CF REC 00:00").size()) << title;
    c.stop_recording(renderer.context());
    EXPECT_EQ(platform::gl_window_title(render_test::test_window()), "Pellamore - test");
    EXPECT_TRUE(fs::exists(dir / "one.mp4"));
}

TEST_F(ControllerTest, SettingsThatCannotBeSavedAreReported) {
    CaptureController c("Pellamore", "pel", dir / "missing" / "x.ini");
    c.save_settings();
    EXPECT_EQ(c.status(),
              "Could not save the capture settings to " + (dir / "missing" / "x.ini").string() + ": No such file or directory");
    // A folder where the file should be: the rename over it fails.
    fs::create_directories(dir / "folder.ini");
    CaptureController e("Pellamore", "pel", dir / "folder.ini");
    e.save_settings();
    EXPECT_EQ(e.status(), "Could not save the capture settings to " + (dir / "folder.ini").string() + ": Is a directory");
    CaptureController d("Pellamore", "pel", settings_path);
    EXPECT_EQ(d.settings().folder, dir / "caps");
}

// ImGui without back ends: keys are set in io.KeysDown by the SDL back end's indices.
class HotkeyTest : public ControllerTest {
protected:
    void SetUp() override {
        ControllerTest::SetUp();
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(1280, 720);
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    }
    void TearDown() override {
        ImGui::DestroyContext();
        ControllerTest::TearDown();
    }
    // One frame in which the function key goes down (0: none), with game audio or without.
    void frame(CaptureController& c, int key, bool game_audio = false) {
        ImGuiIO& io = ImGui::GetIO();
        io.DeltaTime = 1.0f / 60;
        for (int k = 1; k <= 12; ++k) io.KeysDown[platform::imgui_function_key(k)] = k == key;
        ImGui::NewFrame();
        c.draw_window(game_audio);
        ImGui::EndFrame();
        for (int k = 1; k <= 12; ++k) io.KeysDown[platform::imgui_function_key(k)] = false;
    }
    // The texts a frame draws, the fields' values among them: ImGui's log, which it hands to the clipboard.
    std::string frame_texts(CaptureController& c) {
        static std::string texts;
        ImGuiIO& io = ImGui::GetIO();
        io.DeltaTime = 1.0f / 60;
        io.SetClipboardTextFn = [](void*, const char* text) { texts = text; };
        ImGui::NewFrame();
        ImGui::LogToClipboard();
        c.draw_window(false);
        ImGui::LogFinish();
        ImGui::EndFrame();
        return texts;
    }
};

// The folder the command line gives the run is the one the window shows.
TEST_F(HotkeyTest, TheWhereFieldShowsTheFolderInUse) {
    CaptureController c("Pellamore", "pel", settings_path);
    c.settings().folder = dir / "from_option";
    frame(c, 11);
    const std::string texts = frame_texts(c);
    EXPECT_NE(texts.find("Where\n{ " + (dir / "from_option").string() + " }"), std::string::npos) << texts;
}

TEST_F(HotkeyTest, F9F11AndF12WorkAlsoWhileTheWindowIsHidden) {
    if (!test::have_tool("ffprobe")) GTEST_SKIP() << "ffprobe absent";
    CaptureController c("Pellamore", "pel", settings_path);
    const FrameSource source = show(test_picture(320, 200, 25));
    frame(c, 11);
    EXPECT_NE(ImGui::FindWindowByName("Capture (F11)"), nullptr);
    frame(c, 0);
    frame(c, 12);
    c.after_render(renderer.context(), source.texture);
    EXPECT_EQ(c.status().rfind("Screenshot saved: " + (dir / "caps").string(), 0), 0u) << c.status();
    frame(c, 0);
    frame(c, 9);
    c.after_render(renderer.context(), source.texture);
    ASSERT_TRUE(c.recorder().is_recording()) << c.status();
    EXPECT_EQ(c.status().rfind("Recording to " + (dir / "caps").string() + "/pel_", 0), 0u) << c.status();
    // Hidden while recording, the window still follows F11 and the keys still work.
    frame(c, 11);
    frame(c, 0);
    frame(c, 12);
    c.after_render(renderer.context(), source.texture);
    EXPECT_EQ(c.status().rfind("Screenshot saved: ", 0), 0u) << c.status();
    // F9's stop and a start request served in one frame: the stop comes first.
    frame(c, 0);
    frame(c, 9);
    c.request_recording(dir / "next.mp4");
    c.after_render(renderer.context(), source.texture);
    EXPECT_TRUE(c.recorder().is_recording());
    EXPECT_EQ(c.status(), "Recording to " + (dir / "next.mp4").string());
    frame(c, 0);
    frame(c, 9);
    c.after_render(renderer.context(), source.texture);
    EXPECT_FALSE(c.recorder().is_recording());
    EXPECT_EQ(c.status().rfind("Saved: " + (dir / "next.mp4").string(), 0), 0u) << c.status();
    std::size_t recordings = 0;
    for (const auto& e : fs::directory_iterator(dir / "caps")) recordings += e.path().extension() == ".mp4";
    EXPECT_EQ(recordings, 1u);
}

// A game that presents four frames a second, its sound mixed on the clock, and
// F9 pressed just before the next frame: the recording's video ends with its audio.
TEST_F(HotkeyTest, AnF9RecordingAtFourFramesASecondEndsItsVideoWithItsAudio) {
    if (!test::have_tool("ffprobe")) GTEST_SKIP() << "ffprobe absent";
    using Clock = std::chrono::steady_clock;
    CaptureController c("Pellamore", "pel", settings_path);
    c.settings().audio = true;
    const FrameSource source = show(test_picture(320, 200, 26));
    frame(c, 9, true);
    const Clock::time_point before_start = Clock::now();
    c.after_render(renderer.context(), source.texture);
    ASSERT_TRUE(c.recorder().is_recording()) << c.status();
    const Clock::time_point start = Clock::now();
    const auto seconds = [](Clock::duration d) { return std::chrono::duration<double>(d).count(); };
    std::atomic<bool> mixing{true};
    std::thread mixer([&] {
        const std::vector<std::int16_t> sound(2 * 480, 2000);
        for (Clock::time_point next = start; mixing; next += std::chrono::milliseconds(10)) {
            std::this_thread::sleep_until(next);
            c.recorder().push_audio(sound.data(), 480);
        }
    });
    for (int i = 1; i < 8; ++i) {
        std::this_thread::sleep_until(start + std::chrono::milliseconds(250 * i));
        frame(c, 0, true);
        c.after_render(renderer.context(), source.texture);
    }
    std::this_thread::sleep_until(start + std::chrono::milliseconds(1995));
    const Clock::time_point pressed = Clock::now();
    frame(c, 9, true);
    c.after_render(renderer.context(), source.texture);
    const Clock::time_point stopped = Clock::now();
    mixing = false;
    mixer.join();
    ASSERT_FALSE(c.recorder().is_recording());
    ASSERT_EQ(c.status().rfind("Saved: ", 0), 0u) << c.status();
    const fs::path out = c.status().substr(7, c.status().rfind(" (") - 7);
    const std::vector<std::string> d = test::probe(out.string(), "stream=duration");
    ASSERT_EQ(d.size(), 2u) << out;
    const double video = std::stod(d[0].substr(9)), audio = std::stod(d[1].substr(9));
    // The recording started and stopped within the frames that F9 went down in.
    EXPECT_GE(video, seconds(pressed - start) - 1 / 60.0);
    EXPECT_LE(video, seconds(stopped - before_start) + 1 / 60.0);
    EXPECT_LE(std::abs(video - audio), 0.2) << "video " << video << " s, audio " << audio << " s";
}

// The capture window on an ImGui context of its own, worked by clicks on its texts.
class CaptureWindowTest : public ControllerTest {
protected:
    // One frame of the window, a function key going down in it (0: none).
    void frame(CaptureController& c, int key = 0) {
        ImGuiIO& io = ImGui::GetIO();
        for (int k = 1; k <= 12; ++k) io.KeysDown[platform::imgui_function_key(k)] = k == key;
        frames.frame(draw(c));
        for (int k = 1; k <= 12; ++k) io.KeysDown[platform::imgui_function_key(k)] = false;
    }
    std::function<void()> draw(CaptureController& c) {
        return [&c] { c.draw_window(false); };
    }
    // A click on the lowest line that shows the text: an open list lies below its box.
    bool click_lowest(CaptureController& c, const std::string& text) {
        frames.frame(draw(c));
        bool found = false;
        ImVec2 at;
        for (const test::ImGuiFrames::DrawnLine& line : test::ImGuiFrames::drawn_lines()) {
            const std::size_t i = line.text.find(text);
            if (i == std::string::npos || (found && line.at.y <= at.y)) continue;
            at = ImVec2(line.xs[i] + 2.0f, line.at.y + 2.0f);
            found = true;
        }
        if (!found) return false;
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = at;
        frames.frame(draw(c));
        io.MouseDown[0] = true;
        frames.frame(draw(c));
        io.MouseDown[0] = false;
        frames.frame(draw(c));
        return true;
    }
    // Opens the combo box that shows `shown` and chooses `item` in its list.
    void choose(CaptureController& c, const std::string& shown, const std::string& item) {
        ASSERT_TRUE(click_lowest(c, shown)) << shown;
        ASSERT_EQ(GImGui->OpenPopupStack.Size, 1) << shown;
        ASSERT_TRUE(click_lowest(c, item)) << item;
        EXPECT_EQ(GImGui->OpenPopupStack.Size, 0) << item;
    }

    test::ImGuiFrames frames{1280.0f, 720.0f};
};

// A height of the command line that none of the items names shows "Window size",
// and choosing it there sets the window's size and saves it.
TEST_F(CaptureWindowTest, WindowSizeCanBeChosenWhateverTheHeight) {
    CaptureController c("Pellamore", "pel", settings_path);
    c.settings().height = 900;
    frame(c, 11);
    choose(c, "Window size", "Window size");
    EXPECT_EQ(c.settings().height, 0u);
    EXPECT_NE(test::read_text(settings_path).find("\nheight=0\n"), std::string::npos) << test::read_text(settings_path);
    // The item shown chosen again changes nothing and saves nothing.
    std::filesystem::remove(settings_path);
    choose(c, "Window size", "Window size");
    EXPECT_FALSE(fs::exists(settings_path));
    choose(c, "Window size", "720p");
    EXPECT_EQ(c.settings().height, 720u);
    EXPECT_NE(test::read_text(settings_path).find("\nheight=720\n"), std::string::npos);
}

// A settings file that cannot be written: the status, with its long path and the
// reason, shows whole inside the window.
TEST_F(CaptureWindowTest, AFailedSaveShowsItsWholeMessage) {
    const fs::path ini = dir / std::string(120, 'm') / "nested" / "pel_pc.capture.ini";
    CaptureController c("Pellamore", "pel", ini);
    frame(c, 11);
    choose(c, "60 fps", "30 fps");
    const std::string message =
        "Could not save the capture settings to " + ini.string() + ": No such file or directory";
    ASSERT_EQ(c.status(), message);
    for (int i = 0; i < 3; ++i) frame(c);
    // Every line of the message within the window, and together the whole message
    // (but for the blanks where it wraps).
    const ImGuiWindow* window = test::ImGuiFrames::shown_window("Capture (F11)");
    ASSERT_NE(window, nullptr);
    const ImRect shown = window->InnerClipRect;
    std::string text;
    for (const test::ImGuiFrames::DrawnLine& line : test::ImGuiFrames::drawn_lines()) {
        if (text.empty() && line.text.rfind("Could not save", 0) != 0) continue;
        if (text.size() >= message.size() - std::count(message.begin(), message.end(), ' ')) break;
        const float font = ImGui::GetFontSize();
        EXPECT_TRUE(shown.Contains(line.at) && shown.Contains(ImVec2(line.xs.back(), line.at.y + font)))
            << line.text << " at (" << line.at.x << ", " << line.at.y << ") outside (" << shown.Min.x << ", "
            << shown.Min.y << ")-(" << shown.Max.x << ", " << shown.Max.y << ")";
        text += line.text;
        std::erase(text, ' ');
    }
    std::string unbroken = message;
    std::erase(unbroken, ' ');
    EXPECT_EQ(text, unbroken);
    EXPECT_EQ(test::ImGuiFrames::clipped_windows(), std::vector<std::string>{});
}

}  // namespace
}  // namespace pel::capture_test
