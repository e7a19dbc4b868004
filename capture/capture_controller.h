#pragma once
// The player's screenshots and recordings of the game window: the hotkeys F9
// (record), F11 (the "Capture (F11)" window) and F12 (screenshot), and the
// recording an automated run names on its command line. Main thread only.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "capture/capture_files.h"
#include "capture/capture_settings.h"
#include "capture/folder_browser.h"
#include "capture/frame_grabber.h"
#include "capture/recorder_sink.h"
#include "capture/video_recorder.h"

namespace pel {

namespace platform {
struct GlWindow;
struct GlContext;
}  // namespace platform

class CaptureController {
public:
    // Reads the settings file; its folder defaults to the videos folder of the game title.
    // With make_settings_folder the file's missing folders are made when it is saved.
    CaptureController(std::string game_title, std::string file_prefix, std::filesystem::path settings_path,
                      bool make_settings_folder = false);
    ~CaptureController();
    CaptureController(const CaptureController&) = delete;
    CaptureController& operator=(const CaptureController&) = delete;

    // Keeps the window (null: none) and its title as the base of the recording suffix.
    void attach_window(const platform::GlWindow* window);
    // Hotkeys and the capture window, right after ImGui's new frame.
    void draw_window(bool game_audio_available);
    // A recording starts at the next after_render; into `path`, or a new name when absent.
    void request_recording(std::optional<std::filesystem::path> path);
    void request_screenshot();
    // Serves the requests and grabs the frame of a running recording, after the
    // frame and ImGui were drawn into the back buffer and before present.
    // Nothing happens (the requests stay) without a context or a back buffer.
    void after_render(const platform::GlContext* context, std::uint32_t back_buffer);
    // Reads the frames still in flight (with a context), stops and returns the final status.
    RecorderStatus stop_recording(const platform::GlContext* context);
    void save_settings();
    void update_window_title();
    // A recording runs with "hide debug panels" on.
    bool overlays_hidden() const;

    // The settings in force; the command line may change them for the run.
    CaptureSettings& settings() { return settings_; }
    VideoRecorder& recorder() { return recorder_; }
    // The latest outcome, for the window and the exit line.
    const std::string& status() const { return status_; }
    // How the latest recording went: none tried (nullopt), saved (empty), or
    // why it did not start or did not finish.
    const std::optional<std::string>& recording_outcome() const { return recording_outcome_; }
    // How many failure messages the status has taken (a screenshot or a recording that
    // failed, a recording that did not start); the driver shows a new one over the game.
    std::uint32_t failures() const { return failures_; }

private:
    void fail(std::string message);
    void take_screenshot(std::uint32_t back_buffer);
    void start_recording(const platform::GlContext* context, std::uint32_t back_buffer);
    void draw_contents();
    // The next free name in the capture folder; false with "<path>: <reason>" when it cannot be checked.
    bool next_capture_name(CaptureNames& names, std::filesystem::path& path, std::string& error) const;
    // A recording into path on the GPU path when it can go there, else on the CPU path;
    // false with the error (after a taken name, without trying the CPU path).
    bool start_recorder(const platform::GlContext* context, const FrameSource& source,
                        const std::filesystem::path& path, bool audio, std::string& error);
    // The folder of the text field, taken when it can be created and written.
    void commit_folder();
    // "Browse...": the desktop's folder chooser, else the browser in the capture window.
    void browse_folder();
    // A chosen folder becomes the settings folder and the field's text, and is saved.
    void take_folder(const std::filesystem::path& folder);

    std::string game_title_;
    std::string file_prefix_;
    std::filesystem::path settings_path_;
    bool make_settings_folder_ = false;
    CaptureSettings settings_;
    VideoRecorder recorder_;
    RecorderSink sink_;
    FrameGrabber grabber_;  // released before the recorder
    const platform::GlWindow* window_ = nullptr;
    std::string base_title_;
    bool window_open_ = false;
    bool game_audio_available_ = false;
    bool start_requested_ = false;
    bool stop_requested_ = false;
    bool screenshot_requested_ = false;
    int record_key_ = 9;  // function key number: F9
    std::optional<std::filesystem::path> record_path_;
    std::chrono::steady_clock::time_point record_start_{};
    std::string status_;
    std::uint32_t failures_ = 0;
    std::optional<std::string> recording_outcome_;
    char folder_buffer_[1024] = {};
    float window_width_ = 470.0f;  // of the capture window
    FolderBrowser browser_;
    int last_title_second_ = -1;
};

}  // namespace pel
