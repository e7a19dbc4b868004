#pragma once
// MP4 recordings of the game window: H.264 video and, when asked, AAC audio,
// written by one encoder thread that a bounded queue feeds. Pictures come from
// the main thread (RGBA of the window's size, or NV12 already scaled), audio
// from the audio output thread.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <string>

#include "capture/capture_settings.h"

namespace pel {

struct RecorderStatus {
    double seconds = 0.0;      // encoded video time
    std::uint64_t frames = 0;  // frame periods encoded
    std::uint64_t dropped = 0; // video frames refused because the queue was full
    std::filesystem::path output_path;
    std::string error;         // the first encoder error; empty = none
};

// Video frames that may wait for the encoder, a further frame being dropped:
// as many as fit in 128 MiB, so that the encoder's bursts (its start, a slow
// stretch of the machine) lose no frame, but at least 8 and at most a
// second's worth at 60 fps.
inline constexpr std::uint64_t kRecorderQueueFrames = 8;
std::uint64_t recorder_queue_frames(std::size_t frame_bytes);

// Encoder threads for a recording that shares the processor with the
// renderer: one per 1920 x 1080 pixels at 60 fps, 1 to 64.
std::uint32_t encoder_threads_for(std::uint32_t width, std::uint32_t height, std::uint32_t fps);

struct RecorderFrame;  // a queued picture and its frame index
struct RecorderAudio;  // a queued chunk of samples

class VideoRecorder {
public:
    VideoRecorder();
    ~VideoRecorder();
    VideoRecorder(const VideoRecorder&) = delete;
    VideoRecorder& operator=(const VideoRecorder&) = delete;

    // A recording of RGBA frames of width x height (the back buffer's size).
    bool start_cpu(const std::filesystem::path& path, const CaptureSettings& settings, std::uint32_t width,
                   std::uint32_t height, bool audio, std::string* error);
    // A recording of NV12 frames of width x height, both made even first.
    bool start_gpu(const std::filesystem::path& path, const CaptureSettings& settings, std::uint32_t width,
                   std::uint32_t height, bool audio, std::string* error);

    // Main thread. `seconds` counts from the start of the recording; rows are
    // `row_pitch` bytes apart, a negative pitch walking up through memory.
    void push_rgba_frame(const std::uint8_t* rgba, std::ptrdiff_t row_pitch, double seconds);
    void push_nv12_frame(const std::uint8_t* nv12, std::ptrdiff_t row_pitch, double seconds);
    // Audio output thread: interleaved stereo 16-bit samples at 48 kHz, mixed
    // just now. A chunk that comes late after a gap in the mix is placed at its
    // time, the gap written as silence.
    void push_audio(const std::int16_t* samples, std::size_t frames);
    // The same with the time of the mix, in seconds since the start.
    void push_audio_at(const std::int16_t* samples, std::size_t frames, double seconds);

    // From the next start: the game's renderer draws on the same processor,
    // so the encoder takes as few threads as its output needs (one per
    // 1920 x 1080 pixels at 60 fps), each of which would delay the
    // renderer's frame when it took a core from it.
    void share_cores_with_renderer(bool shared);

    RecorderStatus status() const;
    // Writes everything queued, finishes the file and returns the final status.
    // The last picture lasts until the stop, as the audio does.
    RecorderStatus stop();
    // The same with the time of the stop, in seconds since the start.
    RecorderStatus stop_at(double seconds);
    bool is_recording() const;
    bool uses_gpu_path() const;
    // Tests: `hook` runs in the encoder thread before it writes each item taken from the queue.
    void before_each_write(std::function<void()> hook);
    // The latest start failed because something (a file, a link, a pipe, a device) already had the name.
    bool name_taken() const;

private:
    struct Impl;
    bool start(const std::filesystem::path& path, const CaptureSettings& settings, std::uint32_t width,
               std::uint32_t height, bool audio, bool gpu_path, std::string* error);
    void push_frame(const std::uint8_t* bytes, std::ptrdiff_t row_pitch, double seconds);
    // Encoder thread.
    void encoder_thread(std::filesystem::path path, std::promise<std::string> started);
    int open_sink_writer(const std::filesystem::path& path);
    int write_video_sample(RecorderFrame& frame, std::int64_t next_index);
    int write_audio_sample(const RecorderAudio& chunk);
    // Silence up to the stereo frame `position`, unless the audio is within its jitter of it.
    int write_silence_to(std::int64_t position);
    void set_error(const std::string& text);

    std::unique_ptr<Impl> impl_;
};

// Bits per second of a recording: width x height x fps x the quality's factor,
// held to 1,500,000 .. 80,000,000.
std::int64_t recording_bitrate(std::uint32_t width, std::uint32_t height, std::uint32_t fps, std::uint32_t quality);

}  // namespace pel
