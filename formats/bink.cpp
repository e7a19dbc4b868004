/*
 * Screens a movie by its header words before a player gets it: the magic, the revision letter and
 * the stored size come first, then limits on picture size, length, frame rate and audio tracks.
 * The disc variant looks the entry up, reads its head and passes it to the header check, adding
 * the archive path to any error.
 */
#include "formats/bink.h"

#include "formats/decode_error.h"

namespace pel {

namespace {

bool fail(std::string& error, const char* message) {
    error = message;
    return false;
}

}  // namespace

bool probe_bink_header(ByteSpan head, std::uint64_t entry_size, const std::string& entry_path, MovieInfo& out,
                       std::string& error) {
    const char* invalid = "Invalid original Bink movie header";
    // The last word read below sits at offset 40, so 44 bytes cover every field.
    if (head.size < 44 || head.data[0] != 'B' || head.data[1] != 'I' || head.data[2] != 'K') return fail(error, invalid);
    if (head.data[3] < 'f' || head.data[3] > 'i') return fail(error, invalid);
    // The stored size leaves out the first 8 bytes: a 1000-byte entry must say 992.
    if (std::uint64_t{head.u32_at(4)} + 8 != entry_size) return fail(error, invalid);

    MovieInfo info;
    info.frames = head.u32_at(8);
    info.width = head.u32_at(20);
    info.height = head.u32_at(24);
    info.fps_numerator = head.u32_at(28);
    info.fps_denominator = head.u32_at(32);
    info.audio_tracks = head.u32_at(40);

    const char* unbounded = "Unsupported or unbounded Bink dimensions/timing";
    if (info.width < 1 || info.width > 4096 || info.height < 1 || info.height > 2160) return fail(error, unbounded);
    if (info.frames < 1 || info.frames > 200000) return fail(error, unbounded);
    if (info.fps_numerator == 0 || info.fps_denominator == 0) return fail(error, unbounded);
    const double num = info.fps_numerator, den = info.fps_denominator;
    if (num / den > 120.0) return fail(error, unbounded);
    // At 30/1 fps, 54000 frames last exactly 1800 seconds and still pass.
    if (static_cast<double>(info.frames) * den / num > 1800.0) return fail(error, unbounded);
    if (info.audio_tracks > 16) return fail(error, unbounded);
    // Requires three words per track, one per frame and 48 bytes: 2 tracks and 100 frames need at
    // least 472.
    if (entry_size < (3 * std::uint64_t{info.audio_tracks} + info.frames) * 4 + 48) return fail(error, unbounded);

    info.path = entry_path;
    out = std::move(info);
    error.clear();
    return true;
}

bool probe_bink_movie(const IsoImage& iso, const std::string& path, MovieInfo& out, std::string& error) {
    const IsoEntry* entry = iso.find(path);
    if (!entry) {
        error = "Movie is absent from ISO: " + path;
        return false;
    }
    const std::vector<std::uint8_t> head = iso.read_range(*entry, 0, kBinkProbeBytes);
    if (probe_bink_header({head.data(), head.size()}, entry->size, entry->path, out, error)) return true;
    error += in_archive(entry->path);
    return false;
}

}  // namespace pel
