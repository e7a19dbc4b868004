#pragma once
// Where the window run meets the capture controller: its settings path and the
// command line's overrides at set-up, the --record request and the frame's
// grab in the loop, and the recording's lines at the end of the run.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "capture/capture_controller.h"
#include "host/command_line.h"

namespace pel {

struct Audio;
struct Renderer;

inline constexpr const char* kCaptureGameTitle = "Pellamore";
inline constexpr const char* kCaptureFilePrefix = "pel";
inline constexpr const char* kRecordNeedsFramesMessage =
    "--record needs a bounded --frames run; use F9 to record live play";

inline constexpr const char* kCaptureSettingsName = "pel_pc.capture.ini";

// Where the capture settings file is: the --capture-settings file; else
// "pel_pc.capture.ini" in the executable's folder when that folder can be
// written or the file is there already; else that name in the settings folder,
// whose missing folders are made when the file is saved.
struct CaptureSettingsPlace {
    std::filesystem::path path;
    bool make_folder = false;
};
CaptureSettingsPlace capture_settings_place(const OptionValues& options, const std::filesystem::path& exe_folder,
                                            const std::filesystem::path& settings_folder);

// --capture-folder, --record-fps, --record-height, --record-no-audio and
// --record-quality change the loaded settings for this run only.
void apply_capture_options(const OptionValues& options, CaptureSettings& settings);

// The set-up after the window exists: the controller is attached to it and
// takes the overrides; a --record without --frames is refused (after the
// settings file was read), and so are the paths check_new_capture_paths refuses.
void set_up_capture(CaptureController& capture, const OptionValues& options, const platform::GlWindow* window);

// --capture, --photo-shot and --record must name nothing yet, not even a dangling
// link: "Capture file already exists: <path>" or "Recording failed: <path>: File
// exists", each followed by what is there when it is not a file (" (a folder)");
// a path that cannot be checked is refused with the system's reason, and so is a
// --capture or --photo-shot whose folder is missing or cannot be written.
void check_new_capture_paths(const OptionValues& options);

// The audio engine's capture sink feeding the recorder from the output thread,
// removed again on destruction: declare it after the controller, so that the
// output thread never calls into a recorder that is gone.
class CaptureAudioSink {
public:
    CaptureAudioSink(Audio& audio, VideoRecorder& recorder);
    ~CaptureAudioSink();
    CaptureAudioSink(const CaptureAudioSink&) = delete;
    CaptureAudioSink& operator=(const CaptureAudioSink&) = delete;

private:
    Audio& audio_;
};

// Frame step after ImGui's new frame: the capture window and hotkeys, and the
// --record request on the frame --record-start names.
void capture_frame_begin(CaptureController& capture, const OptionValues& options, std::uint32_t frames_presented,
                         bool audio_started);

// After the scene and ImGui are drawn into the back buffer, before present.
void capture_frame_end(CaptureController& capture, const Renderer& renderer);

inline constexpr std::uint32_t kCaptureNoticeColour = 0xFF4D59FFu;  // ImGui colours: (255, 89, 77)
inline constexpr std::uint32_t kCaptureNoticeGround = 0xC0000000u;
inline constexpr float kCaptureNoticeMargin = 16.0f;  // pixels from the window's left and bottom edges

// The latest capture failure over the game, for a few seconds of frame time: the
// player sees it without the capture window.
struct CaptureNotice {
    static constexpr float kSeconds = 4.0f;
    std::string text;
    std::uint32_t failures_seen = 0;
    float seconds_left = 0.0f;

    // Takes the status of a failure the controller has counted since the last call,
    // then counts the frame's seconds down; true while the notice shows.
    bool update(std::uint32_t failures, const std::string& status, float dt);
};

// Once per frame before ImGui renders: the notice at the foot of the window, over everything.
void draw_capture_notice(CaptureNotice& notice, const CaptureController& capture, float dt);

// The run's capture, made at set-up and gone before the renderer; the audio
// sink goes first.
struct CaptureState {
    std::unique_ptr<CaptureController> controller;
    std::unique_ptr<CaptureAudioSink> audio_sink;
    CaptureNotice notice;
};

// At the end of the window run: stops a running recording and prints
// "Recording: <status>" (throwing "Recording failed: <error>" when the stop
// failed), else "Capture: <status>" when there is a status. In a --record run
// (`record_run`) a recording that did not start or did not finish throws
// "Recording failed: <reason>".
void finish_capture(CaptureController& capture, const Renderer& renderer, bool record_run);

}  // namespace pel
