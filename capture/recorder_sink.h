#pragma once
// The recorder as the frame grabber's sink, with the picture size of the
// running recording.
#include <cstddef>
#include <cstdint>

#include "capture/frame_grabber.h"
#include "capture/video_recorder.h"

namespace pel {

struct RecorderSink : FrameSink {
    VideoRecorder* recorder = nullptr;
    std::uint32_t width = 0, height = 0;

    bool uses_gpu_path() const override { return recorder->uses_gpu_path(); }
    std::uint32_t input_width() const override { return width; }
    std::uint32_t input_height() const override { return height; }
    void push_rgba_frame(const std::uint8_t* rgba, std::ptrdiff_t pitch, double seconds) override {
        recorder->push_rgba_frame(rgba, pitch, seconds);
    }
    void push_nv12_frame(const std::uint8_t* nv12, std::ptrdiff_t pitch, double seconds) override {
        recorder->push_nv12_frame(nv12, pitch, seconds);
    }
};

}  // namespace pel
