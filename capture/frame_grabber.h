#pragma once
// Takes the rendered frame of every frame of a recording and hands the pictures
// to the recorder without making the main thread wait for the GPU: each frame is
// read into one of three pixel-buffer objects and mapped a frame or two later,
// once its fence has signalled. On the GPU path a shader pass first scales the
// frame and converts it to NV12 (BT.709, limited range). GL calls need the
// renderer's context to be current; main thread only.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace pel {

namespace platform {
struct GlContext;
}

// The frame texture to read: a GL texture name with its size and format.
struct FrameSource {
    std::uint32_t texture = 0;
    std::uint32_t width = 0, height = 0;
    std::uint32_t format = 0;      // GL internal format
    std::uint32_t read_order = 0;  // GL_RGBA, or GL_BGRA to read texels as B, G, R, A
};

// The texture's level-0 size and internal format, read in RGBA order; width 0
// when the texture is 0.
FrameSource describe_frame_source(std::uint32_t texture);

// The scaling of the NV12 pass: source pixels per output pixel, and the box
// filter's samples per axis for a luma value (1..4) and a chroma value (1..8).
struct Nv12Scale {
    double ratio_x = 1, ratio_y = 1;
    std::uint32_t luma_taps = 1, chroma_taps = 1;
};
Nv12Scale nv12_scale(std::uint32_t source_width, std::uint32_t source_height, std::uint32_t width,
                     std::uint32_t height);

// The renderer named draws on the processor (Mesa's llvmpipe, softpipe or
// swrast, also under zink): there the NV12 pass takes the rasteriser's time,
// which costs the game more than the CPU path's conversion on the encoder
// thread.
bool is_software_renderer(std::string_view renderer);
// The current context's renderer draws on the processor.
bool renders_in_software();

// Where the pictures go (the recorder). Pictures have rows from the top.
struct FrameSink {
    virtual ~FrameSink() = default;
    virtual bool uses_gpu_path() const = 0;
    // The picture size the recording takes: the frame's size on the CPU path,
    // the output size on the GPU path.
    virtual std::uint32_t input_width() const = 0;
    virtual std::uint32_t input_height() const = 0;
    // `row_pitch`: bytes from the start of a row to the next; negative when
    // the rows lie bottom-up in memory (`pixels` is the top row).
    virtual void push_rgba_frame(const std::uint8_t* rgba, std::ptrdiff_t row_pitch, double seconds) = 0;
    virtual void push_nv12_frame(const std::uint8_t* nv12, std::ptrdiff_t row_pitch, double seconds) = 0;
};

struct FrameGrabber {
    struct Impl;

    FrameGrabber();
    ~FrameGrabber();
    FrameGrabber(const FrameGrabber&) = delete;
    FrameGrabber& operator=(const FrameGrabber&) = delete;

    // One frame of a CPU-path recording (RGBA pictures of the frame's size).
    void grab_cpu(const FrameSource& source, double seconds, FrameSink& sink);
    // One frame of a GPU-path recording; false when the GPU path cannot go on.
    bool grab_gpu(const FrameSource& source, double seconds, FrameSink& sink);
    // Reads the pending slots, oldest first; without wait it stops at the
    // first copy the GPU has not finished.
    void collect(FrameSink& sink, bool wait);
    // Every pending copy is read and handed over.
    void drain(FrameSink& sink);
    // False when the copy is not finished and wait was not asked; a failed
    // read loses the frame and returns true.
    bool map_slot(int slot, bool wait, FrameSink& sink);
    // A fresh, empty state: the ring and the converter are released.
    void reset();
    // The context is not null and the converter could be made.
    bool converter_ready(const platform::GlContext* context);
    bool init_converter();
    bool prepare_converter_targets(const FrameSource& source, std::uint32_t width, std::uint32_t height);
    void run_converter();

    // Picture bytes handed over since construction or reset.
    std::uint64_t bytes_read_back() const;

    std::unique_ptr<Impl> impl;
};

}  // namespace pel
