/*
 * Ties a window run to a CaptureController through free functions that keep no state of their own.
 * Set-up attaches the window, lays the command line over the settings and refuses unusable paths
 * by throwing. In the loop, capture_frame_begin may request the recording and capture_frame_end
 * hands over the drawn back buffer; finish_capture then stops the recorder and turns a failed
 * recording into an exception. CaptureAudioSink feeds sound to the recorder for as long as it
 * lives, and the notice follows the controller's failure count.
 */
#include "host/capture_places.h"

#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <system_error>

#include "audio/audio.h"
#include "platform/file_replace.h"
#include "render/renderer.h"

namespace pel {

CaptureSettingsPlace capture_settings_place(const OptionValues& options, const std::filesystem::path& exe_folder,
                                            const std::filesystem::path& settings_folder) {
    if (!options.capture_settings.empty()) return {options.capture_settings, false};
    // An empty exe_folder goes straight to the settings folder, the one result that sets
    // make_folder.
    if (!exe_folder.empty()) {
        const std::filesystem::path beside = exe_folder / kCaptureSettingsName;
        if (platform::name_in_use(beside.string()).taken || platform::folder_write_error(exe_folder.string()) == 0)
            return {beside, false};
    }
    return {settings_folder / kCaptureSettingsName, true};
}

void apply_capture_options(const OptionValues& options, CaptureSettings& settings) {
    if (!options.capture_folder.empty()) settings.folder = options.capture_folder;
    // Any rate other than 30 becomes 60, so --record-fps 24 records at 60.
    if (options.record_fps) settings.fps = *options.record_fps == 30 ? 30 : 60;
    if (options.record_height) settings.height = *options.record_height;
    if (options.record_no_audio) settings.audio = false;
    if (!options.record_quality.empty()) {
        const std::string& q = options.record_quality;
        // The names map to 0, 1 and 3; any other word, a misspelling included, gives 2.
        settings.quality = q == "low" ? 0 : q == "medium" ? 1 : q == "ultra" ? 3 : 2;
    }
}

void set_up_capture(CaptureController& capture, const OptionValues& options, const platform::GlWindow* window) {
    capture.attach_window(window);
    apply_capture_options(options, capture.settings());
    if (!options.record.empty() && options.frames == 0) throw std::runtime_error(kRecordNeedsFramesMessage);
    check_new_capture_paths(options);
}

void check_new_capture_paths(const OptionValues& options) {
    // Throws only when the check itself fails. A taken name is returned, because pictures and
    // recordings word that refusal differently.
    const auto in_use = [](const std::filesystem::path& path, const std::string& cannot) {
        const platform::NameInUse use = platform::name_in_use(path.string());
        if (use.error != 0) throw std::runtime_error(cannot + path.string() + ": " + platform::system_reason(use.error));
        return use;
    };
    for (const std::filesystem::path* image : {&options.capture, &options.photo_shot}) {
        if (image->empty()) continue;
        const std::string cannot = "Cannot write native frame capture: ";
        const platform::NameInUse use = in_use(*image, cannot);
        if (use.taken)
            throw std::runtime_error("Capture file already exists: " + image->string() + platform::kind_suffix(use));
        // The picture is written at the end of the run, into a folder that must be there.
        const std::filesystem::path folder = image->has_parent_path() ? image->parent_path() : ".";
        // A bare name such as shot.png has no parent path, so the current folder is the one
        // tested.
        if (const int error_number = platform::folder_write_error(folder.string()); error_number != 0)
            throw std::runtime_error(cannot + image->string() + ": " + platform::system_reason(error_number));
    }
    if (options.record.empty()) return;
    const platform::NameInUse use = in_use(options.record, "Recording failed: ");
    if (use.taken)
        throw std::runtime_error("Recording failed: " + options.record.string() + ": " +
                                 std::make_error_code(std::errc::file_exists).message() + platform::kind_suffix(use));
}

CaptureAudioSink::CaptureAudioSink(Audio& audio, VideoRecorder& recorder) : audio_(audio) {
    // The lambda keeps a reference to recorder, so the recorder must outlive this object.
    audio_.set_capture_sink(
        [&recorder](const std::int16_t* samples, std::size_t frames) { recorder.push_audio(samples, frames); });
}

CaptureAudioSink::~CaptureAudioSink() { audio_.set_capture_sink(nullptr); }

void capture_frame_begin(CaptureController& capture, const OptionValues& options, std::uint32_t frames_presented,
                         bool audio_started) {
    capture.draw_window(audio_started);
    // The frame being built is one more than those presented, so a record_start of 1 matches when
    // frames_presented is 0. The 64-bit sum cannot wrap round to 0.
    if (!options.record.empty() && std::uint64_t{frames_presented} + 1 == options.record_start)
        capture.request_recording(options.record);
}

void capture_frame_end(CaptureController& capture, const Renderer& renderer) {
    capture.after_render(renderer.context(), renderer.back_buffer());
}

void finish_capture(CaptureController& capture, const Renderer& renderer, bool record_run) {
    // A recording still running is settled here and returns, so the outcome checks below see only
    // one that ended earlier or never began.
    if (capture.recorder().is_recording()) {
        const RecorderStatus s = capture.stop_recording(renderer.context());
        std::printf("Recording: %s\n", capture.status().c_str());
        if (!s.error.empty()) throw std::runtime_error("Recording failed: " + s.error);
        return;
    }
    if (!capture.status().empty()) std::printf("Capture: %s\n", capture.status().c_str());
    // A --record run whose recording did not start or did not finish has failed.
    const std::optional<std::string>& outcome = capture.recording_outcome();
    if (record_run && !outcome) throw std::runtime_error("Recording failed: the recording did not start");
    // An empty outcome means the recording finished, and a text is the reason it did not. The line
    // above has already thrown for a missing outcome, so the dereference is valid.
    if (record_run && !outcome->empty()) throw std::runtime_error("Recording failed: " + *outcome);
}

bool CaptureNotice::update(std::uint32_t failures, const std::string& status, float dt) {
    // Counts are compared rather than texts, so the same failure happening again restarts the
    // notice. Several failures between two calls show only the latest status, and dt is not taken
    // off on the frame that starts the notice.
    if (failures != failures_seen) {
        failures_seen = failures;
        text.assign(status);
        seconds_left = kSeconds;
        return true;
    }
    seconds_left = std::max(seconds_left - dt, 0.0f);
    return seconds_left > 0.0f;
}

void draw_capture_notice(CaptureNotice& notice, const CaptureController& capture, float dt) {
    // This call also counts the time down, so skipping it on some frames would keep the notice up
    // longer.
    if (!notice.update(capture.failures(), capture.status(), dt)) return;
    constexpr float kMargin = kCaptureNoticeMargin, kPad = 6.0f;
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    // ImGui takes a wrap width of zero or less as no wrapping, so a window 32 pixels wide or
    // narrower still gets a width of 1.
    const float wrap = std::max(display.x - 2.0f * kMargin, 1.0f);
    const char* begin = notice.text.c_str();
    const char* end = begin + notice.text.size();
    const ImVec2 size = ImGui::CalcTextSize(begin, end, false, wrap);
    // Placed by its measured height from the bottom edge, so a longer message grows upwards.
    const ImVec2 at(kMargin, display.y - kMargin - size.y);
    ImDrawList* list = ImGui::GetForegroundDrawList();
    list->AddRectFilled(ImVec2(at.x - kPad, at.y - kPad), ImVec2(at.x + size.x + kPad, at.y + size.y + kPad),
                        kCaptureNoticeGround);
    // A null font and size 0 select ImGui's current ones. The wrap must be the one used for
    // measuring, or the text would not fit its rectangle.
    list->AddText(nullptr, 0.0f, at, kCaptureNoticeColour, begin, end, wrap);
}

}  // namespace pel
