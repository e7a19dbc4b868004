#include "capture/video_recorder.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <variant>
#include <vector>

#include "capture/capture_error.h"
#include "capture/frame_scaler.h"
#include "capture/nv12_converter.h"
#include "platform/file_replace.h"
#include "platform/mp4_writer.h"

namespace pel {

struct RecorderFrame {
    std::vector<std::uint8_t> bytes;  // packed rows: RGBA of the input size, or NV12 of the output size
    std::int64_t index = 0;
};

struct RecorderAudio {
    std::vector<std::int16_t> samples;  // interleaved stereo, 48 kHz
    std::int64_t position = 0;          // the stereo frame it was mixed at, from the recording's start
};

namespace {

using EncoderItem = std::variant<RecorderFrame, RecorderAudio>;

// Buffers kept for reuse, so that pushing a frame does not allocate: the
// queue's and two more (the encoder's held frame and the one it writes).
constexpr std::size_t kSpareFramesBeyondQueue = 2;
constexpr std::size_t kSpareChunks = 64;
constexpr std::size_t kQueueBytes = std::size_t{128} << 20;
constexpr std::uint64_t kMostQueuedFrames = 60;

constexpr std::int64_t kAudioRate = 48000;
// The audio output thread mixes a few buffers ahead and wakes late now and
// then; a chunk later than this is taken as a gap in the mix, and audio further
// ahead of the clock than this (a device that takes it faster than real time)
// as a run ahead: both are put back at their time.
constexpr std::int64_t kAudioJitterFrames = kAudioRate / 10;

std::string media_message(const std::string& step, int code) {
    return hresult_message(step, static_cast<std::uint32_t>(code), platform::media_error_words(code));
}

std::uint32_t even(std::uint32_t v) { return v & ~1u; }

// An error of the file that does not name it gets its name.
std::string naming_file(const std::string& text, const std::filesystem::path& path) {
    return text.find(path.string()) == std::string::npos ? text + " (in " + path.string() + ")" : text;
}

// Creates the folders up to `folder`; returns those that were made, deepest first,
// and in `error` why the rest could not be.
std::vector<std::filesystem::path> make_folders(const std::filesystem::path& folder, std::error_code& error) {
    std::vector<std::filesystem::path> made;
    std::error_code ec;
    for (std::filesystem::path f = folder; !f.empty(); f = f.parent_path()) {
        const std::filesystem::file_status st = std::filesystem::symlink_status(f, ec);
        if (std::filesystem::exists(st) || (ec && ec != std::errc::no_such_file_or_directory)) break;
        made.push_back(f);
        if (f == f.parent_path()) break;
    }
    std::filesystem::create_directories(folder, error);
    return made;
}

// Removes the folders a recording made, when nothing else is in them.
void remove_folders(std::vector<std::filesystem::path>& made) {
    std::error_code ignored;
    for (const std::filesystem::path& f : made) std::filesystem::remove(f, ignored);
    made.clear();
}

// The frame slot of a time: fps x seconds to the nearest (ties to even), 0 when
// not positive, at most a bound that leaves room for the index after it.
std::int64_t frame_slot(std::uint32_t fps, double seconds) {
    const double periods = std::nearbyint(fps * seconds);
    constexpr double kLast = 4.0e18;
    return periods > 0.0 ? static_cast<std::int64_t>(std::min(periods, kLast)) : 0;
}

std::int64_t steady_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

struct VideoRecorder::Impl {
    CaptureSettings settings;
    std::uint32_t fps = 60;
    std::uint32_t input_width = 0;
    std::uint32_t input_height = 0;
    std::uint32_t output_width = 0;
    std::uint32_t output_height = 0;
    std::atomic<bool> audio{false};  // read by the audio thread
    bool gpu_path = false;
    bool shared_cores = false;
    bool name_taken = false;  // set by the encoder thread before it answers the start
    std::optional<ResampleTable> horizontal;
    std::optional<ResampleTable> vertical;

    mutable std::mutex queue_mutex;
    std::condition_variable queue_condition;
    std::deque<EncoderItem> queue;  // queue_mutex
    std::uint64_t queued_frames = 0;  // queue_mutex
    std::uint64_t queue_limit = kRecorderQueueFrames;  // set at start
    bool stop = false;                // queue_mutex
    std::int64_t stop_index = 0;      // queue_mutex: the frame slot of the stop
    std::vector<std::vector<std::uint8_t>> spare_frames;  // queue_mutex
    std::vector<std::vector<std::int16_t>> spare_chunks;  // queue_mutex

    std::thread encoder;
    std::atomic<bool> recording{false};
    std::atomic<std::int64_t> start_ns{0};  // steady clock at the start; read by the audio thread
    std::int64_t last_queued_index = -1;  // main thread

    mutable std::mutex stats_mutex;
    double seconds = 0.0;
    std::uint64_t frames = 0;
    std::uint64_t dropped = 0;
    std::filesystem::path output_path;
    std::string error;
    std::vector<std::filesystem::path> made_folders;  // main thread: made for this recording, deepest first

    // Encoder thread.
    platform::Mp4Writer writer;
    std::function<void()> before_write;  // tests: set before the start, run by the encoder thread
    std::optional<RecorderFrame> held;
    std::int64_t audio_written = 0;  // stereo frames given to the writer, silence included
    bool audio_ahead = false;        // the mix ran ahead of the clock: cut until back at its time
    std::vector<std::uint8_t> bgrx;
    ScalerBuffers scale_buffers;
    Nv12Scratch nv12_scratch;

    // Puts an emptied item's buffer back for reuse; queue_mutex held.
    void recycle(EncoderItem& item) {
        if (auto* f = std::get_if<RecorderFrame>(&item)) {
            if (spare_frames.size() < queue_limit + kSpareFramesBeyondQueue && f->bytes.capacity() > 0) {
                spare_frames.push_back(std::move(f->bytes));
            }
        } else if (auto* a = std::get_if<RecorderAudio>(&item)) {
            if (spare_chunks.size() < kSpareChunks && a->samples.capacity() > 0) {
                spare_chunks.push_back(std::move(a->samples));
            }
        }
    }
};

std::uint64_t recorder_queue_frames(std::size_t frame_bytes) {
    const std::uint64_t fit = frame_bytes == 0 ? kMostQueuedFrames : kQueueBytes / frame_bytes;
    return std::clamp<std::uint64_t>(fit, kRecorderQueueFrames, kMostQueuedFrames);
}

std::uint32_t encoder_threads_for(std::uint32_t width, std::uint32_t height, std::uint32_t fps) {
    const double share = static_cast<double>(width) * height * fps / (1920.0 * 1080 * 60);
    return static_cast<std::uint32_t>(std::clamp(std::ceil(share), 1.0, 64.0));
}

std::int64_t recording_bitrate(std::uint32_t width, std::uint32_t height, std::uint32_t fps, std::uint32_t quality) {
    const double factor = quality == 0 ? 0.045 : quality == 1 ? 0.075 : quality == 2 ? 0.11 : 0.18;
    const double bits = static_cast<double>(height) * width * fps * factor;
    return static_cast<std::int64_t>(std::clamp(bits, 1500000.0, 80000000.0));
}

VideoRecorder::VideoRecorder() : impl_(std::make_unique<Impl>()) {}

VideoRecorder::~VideoRecorder() {
    if (impl_->encoder.joinable()) stop();
}

bool VideoRecorder::start_cpu(const std::filesystem::path& path, const CaptureSettings& settings, std::uint32_t width,
                              std::uint32_t height, bool audio, std::string* error) {
    return start(path, settings, width, height, audio, false, error);
}

bool VideoRecorder::start_gpu(const std::filesystem::path& path, const CaptureSettings& settings, std::uint32_t width,
                              std::uint32_t height, bool audio, std::string* error) {
    return start(path, settings, even(width), even(height), audio, true, error);
}

bool VideoRecorder::start(const std::filesystem::path& path, const CaptureSettings& settings, std::uint32_t width,
                          std::uint32_t height, bool audio, bool gpu_path, std::string* error) {
    Impl& m = *impl_;
    if (m.recording) {
        if (error) *error = "Already recording";
        return false;
    }
    m.gpu_path = gpu_path;
    m.name_taken = false;
    if (width < 16 || height < 16) {
        if (error) *error = "The window is too small to record";
        return false;
    }
    if (m.encoder.joinable()) m.encoder.join();
    {
        // The audio thread may still be pushing into the last recording's queue.
        std::lock_guard lock(m.queue_mutex);
        for (auto& item : m.queue) m.recycle(item);
        m.queue.clear();
        m.queued_frames = 0;
        m.stop = false;
        m.stop_index = 0;
    }
    m.last_queued_index = -1;
    m.audio_written = 0;
    m.audio_ahead = false;
    m.horizontal.reset();
    m.vertical.reset();
    m.held.reset();
    {
        std::lock_guard lock(m.stats_mutex);
        m.seconds = 0.0;
        m.frames = 0;
        m.dropped = 0;
        m.output_path.clear();
        m.error.clear();
    }
    m.settings = settings;
    m.fps = settings.fps == 30 ? 30 : 60;
    m.input_width = width;
    m.input_height = height;
    m.audio = audio;
    if (!gpu_path && settings.height != 0 && settings.height < height) {
        m.output_height = even(settings.height);
        m.output_width = even(static_cast<std::uint32_t>(
            std::round(static_cast<double>(width) * m.output_height / height)));
        m.horizontal = build_resample_table(m.input_width, m.output_width);
        m.vertical = build_resample_table(m.input_height, m.output_height);
    } else {
        m.output_width = even(width);
        m.output_height = even(height);
    }
    {
        const std::size_t frame_bytes = gpu_path ? std::size_t{m.output_width} * (m.output_height + m.output_height / 2)
                                                 : std::size_t{m.input_width} * m.input_height * 4;
        std::lock_guard lock(m.queue_mutex);
        m.queue_limit = recorder_queue_frames(frame_bytes);
    }
    m.made_folders.clear();
    std::error_code folder_error;
    if (path.has_parent_path()) m.made_folders = make_folders(path.parent_path(), folder_error);
    if (folder_error) {
        // The media library's code of a system error is the error number negated.
        remove_folders(m.made_folders);
        if (error) *error = naming_file(media_message("Opening the H.264 recorder", -folder_error.value()), path);
        return false;
    }
    {
        std::lock_guard lock(m.stats_mutex);
        m.output_path = path;
    }
    std::promise<std::string> started;
    std::future<std::string> result = started.get_future();
    m.encoder = std::thread(&VideoRecorder::encoder_thread, this, path, std::move(started));
    const std::string text = result.get();
    if (!text.empty()) {
        m.encoder.join();
        remove_folders(m.made_folders);
        if (error) *error = text;
        return false;
    }
    m.start_ns = steady_ns();
    m.recording = true;
    return true;
}

// A picture of the other path's layout would be read with the wrong size: ignored.
void VideoRecorder::push_rgba_frame(const std::uint8_t* rgba, std::ptrdiff_t row_pitch, double seconds) {
    if (!impl_->gpu_path) push_frame(rgba, row_pitch, seconds);
}

void VideoRecorder::push_nv12_frame(const std::uint8_t* nv12, std::ptrdiff_t row_pitch, double seconds) {
    if (impl_->gpu_path) push_frame(nv12, row_pitch, seconds);
}

void VideoRecorder::push_frame(const std::uint8_t* bytes, std::ptrdiff_t row_pitch, double seconds) {
    Impl& m = *impl_;
    if (!m.recording) return;
    const std::int64_t index = m.last_queued_index >= 0 ? frame_slot(m.fps, seconds) : 0;
    if (index <= m.last_queued_index) return;

    std::size_t row_bytes = 0;
    std::size_t rows = 0;
    if (m.gpu_path) {
        row_bytes = m.output_width;
        rows = m.output_height + m.output_height / 2;
    } else {
        row_bytes = static_cast<std::size_t>(m.input_width) * 4;
        rows = m.input_height;
    }
    RecorderFrame frame;
    frame.index = index;
    {
        std::lock_guard lock(m.queue_mutex);
        if (!m.spare_frames.empty()) {
            frame.bytes = std::move(m.spare_frames.back());
            m.spare_frames.pop_back();
        }
    }
    frame.bytes.resize(row_bytes * rows);
    if (row_pitch == static_cast<std::ptrdiff_t>(row_bytes)) {
        std::memcpy(frame.bytes.data(), bytes, row_bytes * rows);
    } else {
        for (std::size_t y = 0; y < rows; ++y) {
            std::memcpy(frame.bytes.data() + y * row_bytes, bytes + static_cast<std::ptrdiff_t>(y) * row_pitch,
                        row_bytes);
        }
    }

    std::unique_lock lock(m.queue_mutex);
    if (m.queued_frames < m.queue_limit) {
        m.queue.emplace_back(std::move(frame));
        ++m.queued_frames;
        lock.unlock();
        m.last_queued_index = index;
        m.queue_condition.notify_one();
    } else {
        {
            std::lock_guard stats(m.stats_mutex);
            ++m.dropped;
        }
        if (m.spare_frames.size() < m.queue_limit + kSpareFramesBeyondQueue)
            m.spare_frames.push_back(std::move(frame.bytes));
    }
}

void VideoRecorder::push_audio(const std::int16_t* samples, std::size_t frames) {
    push_audio_at(samples, frames, double(steady_ns() - impl_->start_ns) / 1e9);
}

void VideoRecorder::push_audio_at(const std::int16_t* samples, std::size_t frames, double seconds) {
    Impl& m = *impl_;
    if (!m.recording || !m.audio || frames == 0) return;
    RecorderAudio chunk;
    // Where the chunk begins when its last frame was mixed just now.
    const double at = std::isfinite(seconds) ? std::clamp(seconds * kAudioRate, 0.0, 4.0e18) : 0.0;
    chunk.position = std::max<std::int64_t>(std::int64_t(at) - std::int64_t(frames), 0);
    {
        std::lock_guard lock(m.queue_mutex);
        if (!m.spare_chunks.empty()) {
            chunk.samples = std::move(m.spare_chunks.back());
            m.spare_chunks.pop_back();
        }
    }
    chunk.samples.assign(samples, samples + 2 * frames);
    {
        std::lock_guard lock(m.queue_mutex);
        m.queue.emplace_back(std::move(chunk));
    }
    m.queue_condition.notify_one();
}

RecorderStatus VideoRecorder::status() const {
    const Impl& m = *impl_;
    std::lock_guard lock(m.stats_mutex);
    return RecorderStatus{m.seconds, m.frames, m.dropped, m.output_path, m.error};
}

RecorderStatus VideoRecorder::stop() { return stop_at(double(steady_ns() - impl_->start_ns) / 1e9); }

RecorderStatus VideoRecorder::stop_at(double seconds) {
    Impl& m = *impl_;
    if (m.encoder.joinable()) {
        m.recording = false;
        {
            std::lock_guard lock(m.queue_mutex);
            m.stop = true;
            m.stop_index = frame_slot(m.fps, seconds);
        }
        m.queue_condition.notify_one();
        m.encoder.join();
        {
            std::lock_guard lock(m.queue_mutex);
            m.spare_frames.clear();
            m.spare_chunks.clear();
        }
        // A recording that failed before its first fragment left no file, nor its folders.
        const RecorderStatus s = status();
        std::error_code ec;
        const std::filesystem::file_status file = std::filesystem::symlink_status(s.output_path, ec);
        if (!s.error.empty() && file.type() == std::filesystem::file_type::not_found) remove_folders(m.made_folders);
        m.made_folders.clear();
    }
    return status();
}

void VideoRecorder::share_cores_with_renderer(bool shared) { impl_->shared_cores = shared; }

bool VideoRecorder::is_recording() const { return impl_->recording; }

bool VideoRecorder::uses_gpu_path() const { return impl_->gpu_path; }

bool VideoRecorder::name_taken() const { return impl_->name_taken; }

void VideoRecorder::before_each_write(std::function<void()> hook) { impl_->before_write = std::move(hook); }

void VideoRecorder::encoder_thread(std::filesystem::path path, std::promise<std::string> started) {
    Impl& m = *impl_;
    int r = open_sink_writer(path);
    if (r < 0) {
        m.writer.close();
        m.name_taken = r == platform::kMp4NameTaken;
        // Taken since the checks before the start: said as they say it, with what is there now.
        started.set_value(m.name_taken ? path.string() + ": " +
                                             std::make_error_code(std::errc::file_exists).message() +
                                             platform::kind_suffix(platform::name_in_use(path.string()))
                                       : naming_file(media_message("Opening the H.264 recorder", r), path));
        return;
    }
    started.set_value(std::string());
    bool ok = true;
    EncoderItem done;  // the last item written, its buffer to be reused
    std::int64_t stop_index = 0;
    for (;;) {
        EncoderItem item;
        {
            std::unique_lock lock(m.queue_mutex);
            m.recycle(done);
            m.queue_condition.wait(lock, [&m] { return m.stop || !m.queue.empty(); });
            if (m.stop && m.queue.empty()) {
                stop_index = m.stop_index;
                break;
            }
            item = std::move(m.queue.front());
            m.queue.pop_front();
            if (std::holds_alternative<RecorderFrame>(item)) --m.queued_frames;
        }
        if (m.before_write) m.before_write();
        done = RecorderAudio{};
        if (!ok) {
            done = std::move(item);
            continue;
        }
        if (auto* chunk = std::get_if<RecorderAudio>(&item)) {
            r = write_audio_sample(*chunk);
            done = std::move(item);
        } else {
            RecorderFrame& frame = std::get<RecorderFrame>(item);
            r = 0;
            if (m.held) {
                r = write_video_sample(*m.held, frame.index);
                done = std::move(*m.held);
            }
            m.held = std::move(frame);
        }
        if (r < 0) {
            set_error(media_message("Encoding the recording", r));
            ok = false;
        }
    }
    if (ok && m.held) {
        // The last picture shows until the stop, and at least for its own frame period.
        const std::int64_t end = std::max(m.held->index + 1, stop_index);
        r = write_video_sample(*m.held, end);
        if (r < 0) set_error(media_message("Encoding the last frame", r));
        // Audio that stopped coming before the end is silent up to the video's end.
        if (r >= 0 && m.audio) r = write_silence_to(end * kAudioRate / m.fps);
        if (r < 0) set_error(media_message("Encoding the recording", r));
    }
    m.held.reset();
    r = m.writer.finish();
    if (r == platform::kMp4FileLost) {
        set_error("The recording was lost: " + path.string() + " was deleted or replaced before the stop");
    } else if (r < 0) {
        set_error(media_message("Finishing the MP4", r));
    }
}

int VideoRecorder::write_silence_to(std::int64_t position) {
    Impl& m = *impl_;
    if (position - m.audio_written <= kAudioJitterFrames) return 0;
    const int r = m.writer.write_silence(position - m.audio_written);
    m.audio_written = position;
    return r;
}

int VideoRecorder::open_sink_writer(const std::filesystem::path& path) {
    const Impl& m = *impl_;
    platform::Mp4Format format;
    format.width = m.output_width;
    format.height = m.output_height;
    format.fps = m.fps;
    format.bitrate = recording_bitrate(m.output_width, m.output_height, m.fps, m.settings.quality);
    format.audio = m.audio;
    if (m.shared_cores) format.threads = encoder_threads_for(m.output_width, m.output_height, m.fps);
    return impl_->writer.open(path, format);
}

int VideoRecorder::write_video_sample(RecorderFrame& frame, std::int64_t next_index) {
    Impl& m = *impl_;
    const std::int64_t periods = next_index - frame.index;
    int r = 0;
    if (m.gpu_path) {
        r = m.writer.write_video(frame.bytes.data(), m.output_width, frame.index, periods);
    } else {
        platform::Mp4Picture planes;
        r = m.writer.picture(planes);
        if (r >= 0) {
            // Unscaled, the RGBA rows go to the converter as they are: an odd last
            // column or row is left out, and the alpha is not read.
            const std::uint8_t* pixels = frame.bytes.data();
            std::ptrdiff_t pitch = std::ptrdiff_t{m.input_width} * 4;
            PixelOrder order = PixelOrder::rgbx;
            if (m.horizontal && m.vertical) {
                m.bgrx.resize(static_cast<std::size_t>(m.output_width) * m.output_height * 4);
                convert_frame_cpu(frame.bytes.data(), m.input_width, m.input_height, *m.horizontal, *m.vertical,
                                  m.output_width, m.output_height, m.bgrx.data(), &m.scale_buffers);
                pixels = m.bgrx.data();
                pitch = std::ptrdiff_t{m.output_width} * 4;
                order = PixelOrder::bgrx;
            }
            rgb_to_nv12(pixels, pitch, order, m.output_width, m.output_height, planes.luma, planes.luma_pitch,
                        planes.chroma, planes.chroma_pitch, m.nv12_scratch);
            r = m.writer.write_picture(frame.index, periods);
        }
    }
    if (r >= 0) {
        std::lock_guard lock(m.stats_mutex);
        m.frames += static_cast<std::uint64_t>(periods);
        m.seconds = static_cast<double>(next_index) / m.fps;
    }
    return r;
}

int VideoRecorder::write_audio_sample(const RecorderAudio& chunk) {
    Impl& m = *impl_;
    // A gap in the mix becomes silence at its place, so that what follows keeps its time.
    const int r = write_silence_to(chunk.position);
    if (r < 0) return r;
    // Audio ahead of its time is cut, from the run's start until it is back at its
    // time, so that what follows keeps its time too.
    const std::int64_t ahead = m.audio_written - chunk.position;
    if (ahead > kAudioJitterFrames) m.audio_ahead = true;
    std::size_t skip = 0;
    if (m.audio_ahead) {
        skip = std::size_t(std::clamp<std::int64_t>(ahead, 0, std::int64_t(chunk.samples.size() / 2)));
        m.audio_ahead = ahead > std::int64_t(skip);
    }
    const std::size_t n = chunk.samples.size() / 2 - skip;
    if (n == 0) return 0;
    m.audio_written += std::int64_t(n);
    return m.writer.write_audio(chunk.samples.data() + 2 * skip, n);
}

void VideoRecorder::set_error(const std::string& text) {
    Impl& m = *impl_;
    std::lock_guard lock(m.stats_mutex);
    if (m.error.empty()) m.error = naming_file(text, m.output_path);
}

}  // namespace pel
