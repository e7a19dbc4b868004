#include "audio/capture_wav.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "formats/decode_error.h"

namespace pel {

namespace {

void put_u16(std::vector<unsigned char>& out, std::uint32_t v) {
    out.push_back(static_cast<unsigned char>(v));
    out.push_back(static_cast<unsigned char>(v >> 8));
}

void put_u32(std::vector<unsigned char>& out, std::uint32_t v) {
    put_u16(out, v & 0xFFFF);
    put_u16(out, v >> 16);
}

void put_text(std::vector<unsigned char>& out, const char* s) {
    while (*s) out.push_back(static_cast<unsigned char>(*s++));
}

std::vector<unsigned char> wav_header(std::uint32_t data_bytes) {
    std::vector<unsigned char> bytes;
    bytes.reserve(44);
    put_text(bytes, "RIFF");
    put_u32(bytes, data_bytes + 36);
    put_text(bytes, "WAVEfmt ");
    put_u32(bytes, 16);
    put_u16(bytes, 1);
    put_u16(bytes, 2);
    put_u32(bytes, 48000);
    put_u32(bytes, 192000);
    put_u16(bytes, 4);
    put_u16(bytes, 16);
    put_text(bytes, "data");
    put_u32(bytes, data_bytes);
    return bytes;
}

constexpr std::size_t kHeaderBytes = 44;

// After a failed write: the file keeps the whole frames that reached it and a
// header that says so. Rewriting the header takes no new space.
void describe_written_frames(std::FILE* f, const std::string& path, std::uint64_t written) {
    if (written < kHeaderBytes) return;  // not even the header: nothing to describe
    const std::uint64_t data_bytes = (written - kHeaderBytes) & ~std::uint64_t{3};
    const std::vector<unsigned char> header = wav_header(static_cast<std::uint32_t>(data_bytes));
    if (std::fseek(f, 0, SEEK_SET) == 0) (void)std::fwrite(header.data(), 1, header.size(), f);
    std::fflush(f);
    std::error_code ec;
    std::filesystem::resize_file(path, kHeaderBytes + data_bytes, ec);
}

}  // namespace

bool capture_path_taken(const std::string& path) {
    // symlink_status: a dangling link is something at the path too.
    return std::filesystem::exists(std::filesystem::symlink_status(path));
}

bool write_capture_wav(const std::string& path, std::span<const std::int16_t> samples, std::string* error) {
    constexpr const char* kNotNew = "Audio capture must be a new, bounded WAV";
    if (capture_path_taken(path)) return decode_fail(error, kNotNew);
    if (samples.size() > kMaxCaptureSamples) return decode_fail(error, kNotNew);
    const std::size_t n = samples.size() & ~std::size_t{1};  // whole stereo frames

    // "x": the file is created here or the open fails; nothing is replaced.
    // The file and the system's reason follow the words, as they do for a disc file.
    const auto failed = [&](int error_number) {
        return decode_fail(error, "Audio capture write failed" + in_archive(path) + ": " +
                                      std::generic_category().message(error_number != 0 ? error_number : EIO));
    };
    errno = 0;
    std::FILE* f = std::fopen(path.c_str(), "wbx");
    if (!f) return failed(errno);
    // Unbuffered, so that each write's count is what reached the file.
    std::setvbuf(f, nullptr, _IONBF, 0);

    std::vector<unsigned char> bytes = wav_header(static_cast<std::uint32_t>(n * 2));
    errno = 0;
    std::uint64_t written = std::fwrite(bytes.data(), 1, bytes.size(), f);
    bool ok = written == bytes.size();
    int reason = ok ? 0 : errno;

    constexpr std::size_t kChunk = 32768;
    bytes.resize(2 * kChunk);
    for (std::size_t first = 0; ok && first < n; first += kChunk) {
        const std::size_t count = std::min(kChunk, n - first);
        for (std::size_t k = 0; k < count; ++k) {
            const auto v = static_cast<std::uint16_t>(samples[first + k]);
            bytes[2 * k] = static_cast<unsigned char>(v);
            bytes[2 * k + 1] = static_cast<unsigned char>(v >> 8);
        }
        errno = 0;
        const std::size_t put = std::fwrite(bytes.data(), 1, 2 * count, f);
        written += put;
        ok = put == 2 * count;
        if (!ok) reason = errno;
    }
    if (!ok) describe_written_frames(f, path, written);
    errno = 0;
    if (std::fclose(f) != 0 && ok) {
        ok = false;
        reason = errno;
    }
    if (!ok) return failed(reason);
    return true;
}

}  // namespace pel
