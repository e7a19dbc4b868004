#pragma once
// MP4 files of H.264 video (libx264, High profile) and optional AAC audio,
// fragmented at least once a second of recording time so that a file cut off
// stays playable; a finished file's header carries its length.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pel::platform {

struct Mp4Format {
    std::uint32_t width = 0;   // even
    std::uint32_t height = 0;  // even
    std::uint32_t fps = 60;
    std::int64_t bitrate = 0;  // bits per second
    bool audio = false;        // an AAC stream fed 48 kHz interleaved stereo 16-bit samples
    std::uint32_t threads = 0; // the video encoder's threads; 0: its own choice
};

// The writable planes of the next picture: NV12, BT.709 limited range.
struct Mp4Picture {
    std::uint8_t* luma = nullptr;
    std::ptrdiff_t luma_pitch = 0;
    std::uint8_t* chroma = nullptr;  // interleaved U, V at half height
    std::ptrdiff_t chroma_pitch = 0;
};

// Every call returns 0 or the media library's negative error code.
class Mp4Writer {
public:
    Mp4Writer();
    ~Mp4Writer();
    Mp4Writer(const Mp4Writer&) = delete;
    Mp4Writer& operator=(const Mp4Writer&) = delete;

    // A failed open removes the file it made (never one that was there); whatever
    // has the name already (a file, a link, a pipe, a device) is never opened
    // (kMp4NameTaken).
    // The file is opened once: everything, the header's durations at the end
    // included, is written through that one descriptor, never by name again.
    int open(const std::filesystem::path& path, const Mp4Format& format);
    // The picture that write_picture sends, to be filled.
    int picture(Mp4Picture& planes);
    // The picture filled since picture(), shown from frame `index` for
    // `periods` frame periods.
    int write_picture(std::int64_t index, std::int64_t periods);
    // An NV12 picture of width x height whose rows (both planes') are
    // `row_pitch` bytes apart, sent as write_picture sends.
    int write_video(const std::uint8_t* nv12, std::size_t row_pitch, std::int64_t index, std::int64_t periods);
    // Stereo frames continuing the audio track.
    int write_audio(const std::int16_t* samples, std::size_t frames);
    // Silent stereo frames continuing the audio track.
    int write_silence(std::int64_t frames);
    // Flushes the encoders, writes the file's end and closes it (also after an
    // error, when a file without a whole fragment is removed); kMp4FileLost when
    // the path no longer names the file written (a link there does not);
    // kMp4ShortRead or kMp4NoHeader when its header cannot be given its durations.
    int finish();
    // Closes without finishing.
    void close();
    // Tests: `hook` runs in each open once the file is made, before anything is written to it.
    void on_file_made(std::function<void()> hook);

private:
    int open_new(const std::filesystem::path& path, const Mp4Format& format);

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// finish(): the file was deleted or replaced while it was written.
inline constexpr int kMp4FileLost = -0x4C4F5354;
// finish(): the file ended before its header could be read back.
inline constexpr int kMp4ShortRead = -0x53485254;
// finish(): the header read back has no movie box, or its time scale is 0.
inline constexpr int kMp4NoHeader = -0x4E4F4D56;
// open(): something (a file, a link, a pipe, a device) already has the name.
inline constexpr int kMp4NameTaken = -0x54414B4E;

// Gives the header of a finished fragmented file, read and written through `fd`, its
// durations, so that a reader of the header alone sees the length: the movie's, and each
// track's (video first, audio second), in seconds. 0, the code of a failed read or write,
// kMp4ShortRead when the read meets the file's end before the bytes its size gives, or
// kMp4NoHeader when the bytes read hold no movie box or its time scale is 0.
int write_header_durations(int fd, const std::vector<double>& track_seconds);

// The library's own words for an error code.
std::string media_error_words(int code);

}  // namespace pel::platform
