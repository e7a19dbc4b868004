/*
 * Runs screenshots and video recordings from hotkeys, an ImGui window and outside requests. The
 * keys, buttons and request methods set flags; after_render acts on them once a frame is in the
 * back buffer, taking the screenshot first, then the stop, then the start, and then feeding the
 * frame to the recorder. The frame grabber passes frames through sink_ to recorder_, by a GPU path
 * or a CPU path chosen at each start. Settings are saved as they change, and results and failures
 * end up in status_ for the window to show.
 */
#include "capture/capture_controller.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <utility>

#include "capture/capture_files.h"
#include "capture/folder_picker.h"
#include "capture/screenshot.h"
#include "platform/file_replace.h"
#include "platform/gl_window.h"
#include "platform/image_file.h"
#include "platform/imgui_backend.h"
#include "platform/user_folders.h"

namespace pel {
namespace {

std::filesystem::path path_of_utf8(const char* text) {
    // Going through u8string makes the path read the bytes as UTF-8 on every platform; a plain
    // char string would be taken in the native encoding.
    const std::string s(text);
    return std::filesystem::path(std::u8string(s.begin(), s.end()));
}

// The UTF-8 text of the path into the buffer, cut to its size - 1 bytes.
void fill_buffer(char (&buffer)[1024], const std::filesystem::path& path) {
    const std::string text = utf8_of(path);
    const std::size_t n = std::min(text.size(), sizeof buffer - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

bool key_pressed(int function_key) {
    // A negative index counts as not pressed. Passing false turns off key repeat, so a held key
    // acts once.
    const int index = platform::imgui_function_key(function_key);
    return index >= 0 && ImGui::IsKeyPressed(index, false);
}

// A combo box over fixed labels showing `shown`; the item chosen this frame, or -1.
// The shown item can be chosen too: it may stand for values it does not hold.
int combo(const char* label, int shown, const char* const* items, int count) {
    int chosen = -1;
    if (ImGui::BeginCombo(label, items[shown])) {
        for (int i = 0; i < count; ++i) {
            if (ImGui::Selectable(items[i], i == shown)) chosen = i;
            if (i == shown) ImGui::SetItemDefaultFocus();
        }
        ImGui::EndCombo();
    }
    return chosen;
}

// Sets the value when it differs; true when it did.
template <typename T, typename U>
bool assign(T& value, const U& chosen) {
    if (value == chosen) return false;
    value = chosen;
    return true;
}

void section(const char* title) {
    ImGui::Separator();
    ImGui::TextDisabled("%s", title);
}

// The folder exists or can be made, and a file can be written in it; else the system's reason.
std::string folder_unwritable(const std::filesystem::path& folder) {
    // Asked before create_directories, which makes every missing parent, so that a folder whose
    // home is missing is refused and not created.
    if (!missing_home_of(folder).empty()) return std::make_error_code(std::errc::no_such_file_or_directory).message();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return ec.message();
    if (!std::filesystem::is_directory(folder, ec)) return std::make_error_code(std::errc::not_a_directory).message();
    const int error_number = platform::folder_write_error(folder.string());
    return error_number != 0 ? platform::system_reason(error_number) : std::string();
}

}  // namespace

// settings_ is loaded from the members, since the parameters have been moved from by then; this
// needs settings_path_ and game_title_ declared before settings_, as members are initialised in
// declaration order.
CaptureController::CaptureController(std::string game_title, std::string file_prefix,
                                     std::filesystem::path settings_path, bool make_settings_folder)
    : game_title_(std::move(game_title)),
      file_prefix_(std::move(file_prefix)),
      settings_path_(std::move(settings_path)),
      make_settings_folder_(make_settings_folder),
      settings_(load_capture_settings(settings_path_, game_title_)) {
    // sink_ points into this object, so a moved or copied controller would need the pointer set
    // again.
    sink_.recorder = &recorder_;
    fill_buffer(folder_buffer_, settings_.folder);
}

CaptureController::~CaptureController() = default;

void CaptureController::attach_window(const platform::GlWindow* window) {
    window_ = window;
    if (window_ != nullptr) {
        // The title as it stands now becomes the base that update_window_title adds its recording
        // mark to and later restores, so attach before any mark is shown. The pointer is kept, and
        // the window must outlive its use here.
        base_title_ = platform::gl_window_title(*window_);
        if (base_title_.size() > 511) base_title_.resize(511);
    }
}

void CaptureController::request_recording(std::optional<std::filesystem::path> path) {
    // Only notes the request; after_render does the start. An absent path means a generated name,
    // and a second request before the start replaces the first one's path.
    start_requested_ = true;
    record_path_ = std::move(path);
}

void CaptureController::request_screenshot() { screenshot_requested_ = true; }

bool CaptureController::overlays_hidden() const { return recorder_.is_recording() && settings_.hide_overlays; }

void CaptureController::draw_window(bool game_audio_available) {
    game_audio_available_ = game_audio_available;
    // Keys are read before the early return below, so recording can still be stopped while the
    // window is closed or hidden.
    if (key_pressed(record_key_)) {
        if (recorder_.is_recording())
            stop_requested_ = true;
        else
            request_recording(std::nullopt);
    }
    if (key_pressed(11)) {
        window_open_ = !window_open_;
        // The run may have changed the folder since the field was filled.
        if (window_open_) fill_buffer(folder_buffer_, settings_.folder);
    }
    if (key_pressed(12)) request_screenshot();
    if (!window_open_ || overlays_hidden()) return;

    // The height fits the contents every frame, so that a status that comes below them
    // shows whole; the width is the player's, 470 to begin with.
    ImGui::SetNextWindowSize(ImVec2(window_width_, 0.0f), ImGuiCond_Always);
    const bool visible = ImGui::Begin("Capture (F11)", &window_open_, ImGuiWindowFlags_NoCollapse);
    // Remembers a width the player dragged, which the forced size of the next frame would
    // otherwise undo.
    window_width_ = ImGui::GetWindowWidth();
    if (visible) draw_contents();
    ImGui::End();
}

void CaptureController::draw_contents() {
    const bool recording = recorder_.is_recording();
    const std::string key_name = "F" + std::to_string(record_key_);
    if (recording) {
        const RecorderStatus s = recorder_.status();
        ImGui::TextColored(ImVec4(1.0f, 0.35f, 0.3f, 1.0f), "Recording %s", format_minutes_seconds(s.seconds).c_str());
        ImGui::SameLine();
        ImGui::TextDisabled("%llu frames, %llu dropped", static_cast<unsigned long long>(s.frames),
                            static_cast<unsigned long long>(s.dropped));
        if (ImGui::Button(("Stop recording (" + key_name + ")").c_str())) stop_requested_ = true;
    } else if (ImGui::Button(("Start recording (" + key_name + ")").c_str())) {
        request_recording(std::nullopt);
    }
    ImGui::SameLine();
    if (ImGui::Button("Screenshot (F12)")) request_screenshot();
    ImGui::SameLine();
    if (ImGui::Button("Open folder")) {
        std::error_code ec;
        if (missing_home_of(settings_.folder).empty()) std::filesystem::create_directories(settings_.folder, ec);
        platform::open_folder_in_desktop(settings_.folder);
    }

    section("Where");
    // Leaves 80 pixels for the Browse button. The floor of 1 matters in a narrow window, since
    // ImGui gives zero and negative widths a meaning of their own.
    ImGui::SetNextItemWidth(std::max(ImGui::GetContentRegionAvail().x - 80.0f, 1.0f));
    const bool entered =
        ImGui::InputText("##folder", folder_buffer_, sizeof folder_buffer_, ImGuiInputTextFlags_EnterReturnsTrue);
    if (entered || ImGui::IsItemDeactivatedAfterEdit()) commit_folder();
    ImGui::SameLine();
    if (ImGui::Button("Browse...")) browse_folder();
    if (const std::optional<std::filesystem::path> chosen = browser_.draw()) take_folder(*chosen);

    bool changed = false;
    ImGui::BeginDisabled(recording);
    section("Video");
    static const char* const kQualities[] = {"Low", "Medium", "High", "Ultra"};
    // The clamp is for display: a stored 7 shows as Ultra and stays 7 until an item is picked,
    // when picking Ultra stores 3.
    if (const int q = combo("Quality", int(std::min<std::uint32_t>(settings_.quality, 3)), kQualities, 4); q >= 0)
        changed |= assign(settings_.quality, std::uint32_t(q));
    static const char* const kRates[] = {"30 fps", "60 fps"};
    if (const int r = combo("Frame rate", settings_.fps == 30 ? 0 : 1, kRates, 2); r >= 0)
        changed |= assign(settings_.fps, r == 0 ? 30u : 60u);
    static const char* const kSizes[] = {"Window size", "1440p", "1080p", "720p"};
    static const std::uint32_t kHeights[] = {0, 1440, 1080, 720};
    // A height outside the list, such as 900, shows as Window size but is kept until the player
    // picks an entry.
    int size = 0;
    for (int i = 1; i < 4; ++i)
        if (settings_.height == kHeights[i]) size = i;
    if (const int h = combo("Resolution", size, kSizes, 4); h >= 0) changed |= assign(settings_.height, kHeights[h]);
    ImGui::BeginDisabled(!game_audio_available_);
    changed |= ImGui::Checkbox(game_audio_available_ ? "Record game audio" : "Record game audio (not available here)",
                               &settings_.audio);
    ImGui::EndDisabled();
    changed |= ImGui::Checkbox("Hide debug panels while recording", &settings_.hide_overlays);
    ImGui::EndDisabled();

    section("Screenshots");
    static const char* const kFormats[] = {"PNG (lossless)", "JPEG"};
    if (const int f = combo("Format", settings_.screenshot_format == "jpg" ? 1 : 0, kFormats, 2); f >= 0)
        changed |= assign(settings_.screenshot_format, f == 1 ? "jpg" : "png");
    if (settings_.screenshot_format == "jpg") {
        int q = int(std::min<std::uint32_t>(settings_.jpeg_quality, 100));
        if (ImGui::SliderInt("JPEG quality", &q, 50, 100, "%d")) {
            // Clamped again because ImGui lets a value typed into a slider go past its ends.
            settings_.jpeg_quality = std::uint32_t(std::clamp(q, 50, 100));
            changed = true;
        }
    }
    if (changed) save_settings();
    if (!status_.empty()) {
        ImGui::Separator();
        ImGui::TextWrapped("%s", status_.c_str());
    }
}

void CaptureController::commit_folder() {
    const std::filesystem::path folder = path_of_utf8(folder_buffer_);
    const std::string reason =
        folder.empty() ? std::make_error_code(std::errc::no_such_file_or_directory).message() : folder_unwritable(folder);
    if (!reason.empty()) {
        // The message quotes the typed text, so it is built before the field goes back to the last
        // accepted folder.
        status_ = "Cannot write to the capture folder " + std::string(folder_buffer_) + ": " + reason;
        fill_buffer(folder_buffer_, settings_.folder);
        return;
    }
    settings_.folder = folder;
    save_settings();
}

void CaptureController::browse_folder() {
    // A chosen folder is taken at once. An unavailable picker opens browser_ instead, whose answer
    // arrives through draw_contents in this or a later frame. Anything else changes nothing.
    const platform::FolderChoice choice = pick_folder(window_, settings_.folder);
    if (choice.outcome == platform::FolderChoice::Outcome::chosen && !choice.folder.empty())
        take_folder(choice.folder);
    else if (choice.outcome == platform::FolderChoice::Outcome::unavailable)
        browser_.open(settings_.folder);
}

void CaptureController::take_folder(const std::filesystem::path& folder) {
    settings_.folder = folder;
    fill_buffer(folder_buffer_, folder);
    save_settings();
}

void CaptureController::save_settings() {
    if (make_settings_folder_ && settings_path_.has_parent_path()) {
        std::error_code ignored;  // a folder that cannot be made fails the save with its reason
        std::filesystem::create_directories(settings_path_.parent_path(), ignored);
    }
    std::string reason;
    // A failed save is only reported: the new settings stay in force for this run, and failures_
    // is not raised.
    if (!save_capture_settings(settings_path_, settings_, &reason))
        status_ = "Could not save the capture settings to " + utf8_of(settings_path_) + ": " + reason;
}

void CaptureController::fail(std::string message) {
    status_ = std::move(message);
    ++failures_;
}

void CaptureController::take_screenshot(std::uint32_t back_buffer) {
    const std::string extension = settings_.screenshot_format == "jpg" ? "jpg" : "png";
    CaptureNames names(settings_.folder, file_prefix_, extension);
    std::filesystem::path path;
    std::string error;
    if (!next_capture_name(names, path, error)) {
        fail("Screenshot failed: " + error);
        return;
    }
    std::vector<std::uint8_t> rgba;
    std::uint32_t w = 0, h = 0;
    if (read_back_buffer(back_buffer, rgba, w, h, &error)) {
        // Another process may take the name first: the file then goes under the next one.
        for (;;) {
            bool taken = false;
            // Rows are w * 4 bytes, four per RGBA pixel. The cap of 1000 keeps a huge stored
            // quality from turning negative as an int, and keep makes an existing file come back
            // as taken instead of being overwritten.
            if (platform::write_image_file(path, rgba.data(), w, h, w * 4, settings_.screenshot_format,
                                           int(std::min<std::uint32_t>(settings_.jpeg_quality, 1000)), &error,
                                           platform::ExistingName::keep, &taken)) {
                status_ = "Screenshot saved: " + utf8_of(path);
                return;
            }
            // Only a taken name is worth another try; other write errors, or a failed search for a
            // name, end the loop with the reason in error.
            if (!taken || !next_capture_name(names, path, error)) break;
        }
    }
    fail("Screenshot failed: " + error);
}

bool CaptureController::next_capture_name(CaptureNames& names, std::filesystem::path& path,
                                          std::string& error) const {
    if (const std::filesystem::path home = missing_home_of(settings_.folder); !home.empty()) {
        error = utf8_of(home) + ": " + std::make_error_code(std::errc::no_such_file_or_directory).message();
        return false;
    }
    try {
        path = names.next();
        return true;
    } catch (const std::filesystem::filesystem_error& e) {
        error = utf8_of(e.path1()) + ": " + e.code().message();
        return false;
    }
}

bool CaptureController::start_recorder(const platform::GlContext* context, const FrameSource& source,
                                       const std::filesystem::path& path, bool audio, std::string& error) {
    const std::uint32_t W = source.width, H = source.height;
    // Zero stands for the window's own height. Clearing the lowest bit makes the height even: 1081
    // becomes 1080.
    const std::uint32_t h = (settings_.height != 0 ? settings_.height : H) & ~1u;
    // A renderer that draws on the processor takes the GPU path only to scale
    // up, which the CPU path does not do: its pass costs the game more. There
    // the encoder's threads share the renderer's cores.
    const bool software = context != nullptr && renders_in_software();
    recorder_.share_cores_with_renderer(software);
    // H > 0 guards the division below. With software rendering, a 720 window recorded at 1080 goes
    // this way, but 1440 recorded at 1080 takes the CPU path. converter_ready comes last, so it is
    // asked only when the other tests pass.
    if (context != nullptr && H > 0 && (h > H || !software) && grabber_.converter_ready(context)) {
        // Keeps the aspect ratio, in double so that the product cannot overflow: 1366x768 at
        // height 720 gives 1280.6, rounded to 1281 and made even as 1280 for the targets.
        const auto w = std::uint32_t(std::llround(double(W) * h / H));
        // A size whose targets the GL cannot make (above its texture limit) goes the CPU path.
        if (grabber_.prepare_converter_targets(source, w & ~1u, h)) {
            if (recorder_.start_gpu(path, settings_, w, h, audio, &error)) {
                sink_.width = w & ~1u;
                sink_.height = h;
                return true;
            }
            // The CPU path would meet the same taken name, so the caller gets to pick another. Any
            // other GPU failure falls through to the CPU attempt.
            if (recorder_.name_taken()) return false;
        }
    }
    error.clear();
    sink_.width = W;
    sink_.height = H;
    return recorder_.start_cpu(path, settings_, W, H, audio, &error);
}

void CaptureController::start_recording(const platform::GlContext* context, std::uint32_t back_buffer) {
    // Cleared first, so a start that fails is not tried again every frame.
    start_requested_ = false;
    const FrameSource source = describe_frame_source(back_buffer);
    std::optional<CaptureNames> names;  // absent for the path of the command line
    std::filesystem::path path;
    std::string error;
    if (record_path_) {
        path = std::move(*record_path_);
        // A given path serves one recording; later ones get generated names. If it is in use, the
        // start is refused instead of moving to another name.
        record_path_.reset();
        const platform::NameInUse use = platform::name_in_use(path.string());
        if (use.error != 0)
            error = utf8_of(path) + ": " + platform::system_reason(use.error);
        else if (use.taken)
            error = utf8_of(path) + ": " + std::make_error_code(std::errc::file_exists).message() +
                    platform::kind_suffix(use);
    } else {
        names.emplace(settings_.folder, file_prefix_, "mp4");
        next_capture_name(*names, path, error);
    }
    if (!error.empty()) {
        fail("Could not start recording: " + error);
        recording_outcome_ = error;
        return;
    }
    // Must come before start_recorder, which prepares the converter targets in the grabber.
    grabber_.reset();
    const bool audio = settings_.audio && game_audio_available_;
    bool started = start_recorder(context, source, path, audio, error);
    // Another process may take the generated name first: the recording then goes under the next one.
    while (!started && names && recorder_.name_taken() && next_capture_name(*names, path, error))
        started = start_recorder(context, source, path, audio, error);
    if (started) {
        // Taken after the recorder has started, so the time spent starting does not count in the
        // frame times.
        record_start_ = std::chrono::steady_clock::now();
        status_ = "Recording to " + utf8_of(path);
        recording_outcome_ = std::string();
    } else {
        fail("Could not start recording: " + error);
        recording_outcome_ = error;
    }
}

void CaptureController::after_render(const platform::GlContext* context, std::uint32_t back_buffer) {
    // Requests stay pending until a call has both a context and a back buffer.
    if (context == nullptr || back_buffer == 0) return;
    if (screenshot_requested_) {
        screenshot_requested_ = false;
        take_screenshot(back_buffer);
    }
    if (stop_requested_) {
        stop_requested_ = false;
        stop_recording(context);
    }
    // Coming after the stop, this lets a stop and a start asked in one frame close one file and
    // open the next.
    if (start_requested_ && !recorder_.is_recording()) start_recording(context, back_buffer);
    if (!recorder_.is_recording()) {
        update_window_title();
        return;
    }
    const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - record_start_).count();
    const FrameSource source = describe_frame_source(back_buffer);
    if (recorder_.uses_gpu_path()) {
        if (!grabber_.grab_gpu(source, t, sink_)) {
            // The stop writes its own status and outcome, so the failure is set after it to have
            // the last word.
            stop_recording(context);
            fail("Recording stopped: the GPU frame converter failed");
            recording_outcome_ = "the GPU frame converter failed";
        }
    } else {
        grabber_.grab_cpu(source, t, sink_);
    }
    const RecorderStatus s = recorder_.status();
    if (!s.error.empty()) {
        fail(s.error);
        stop_recording(context);
    }
    update_window_title();
}

RecorderStatus CaptureController::stop_recording(const platform::GlContext* context) {
    if (!recorder_.is_recording()) return recorder_.status();
    // Frames still held by the grabber must reach the recorder before it stops; without a context
    // this step is skipped.
    if (context != nullptr) grabber_.drain(sink_);
    RecorderStatus s = recorder_.stop();
    recording_outcome_ = s.error;
    if (!s.error.empty()) {
        fail("Recording failed: " + s.error);
    } else {
        char counts[128];
        std::snprintf(counts, sizeof counts, " (%s, %llu frames, %llu dropped)",
                      format_minutes_seconds(s.seconds).c_str(), static_cast<unsigned long long>(s.frames),
                      static_cast<unsigned long long>(s.dropped));
        status_ = "Saved: " + utf8_of(s.output_path) + counts;
    }
    update_window_title();
    return s;
}

void CaptureController::update_window_title() {
    if (window_ == nullptr) return;
    // -1 stands for not recording. The title is set only when the whole second changes, not every
    // frame, and going back to -1 restores the plain title.
    int s = -1;
    if (recorder_.is_recording()) {
        const double seconds = recorder_.status().seconds;
        // Converting NaN or a value beyond int's range would be undefined, so those show as 0;
        // 61.9 shows as 61.
        s = std::isfinite(seconds) && seconds >= 0 && seconds < 2147483647.0 ? int(seconds) : 0;
    }
    if (s == last_title_second_) return;
    last_title_second_ = s;
    std::string title = base_title_;
    if (s >= 0) title += "  \u25CF REC " + format_minutes_seconds(s);
    platform::set_gl_window_title(*window_, title);
}

}  // namespace pel
