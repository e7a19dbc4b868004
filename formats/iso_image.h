#pragma once
// ISO9660 disc image: the flat file list of the tree and reads by path.
#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace pel {

struct IsoEntry {
    std::string path;        // "/DIR/NAME" in the disc's case, version suffix removed
    std::uint32_t lba = 0;   // first 2048-byte sector
    std::uint32_t size = 0;  // bytes
};

inline constexpr std::uint64_t kIsoSectorSize = 2048;
inline constexpr int kIsoMaxDepth = 8;

// Lookup form: "\" -> "/", ASCII upper case, cut at the first ";", one leading "/".
std::string normalize_iso_path(const std::string& path);

struct IsoImage {
    std::FILE* file = nullptr;
    std::string volume_id;
    std::vector<IsoEntry> entries;

    IsoImage() = default;
    IsoImage(const IsoImage&) = delete;
    IsoImage& operator=(const IsoImage&) = delete;
    IsoImage(IsoImage&& other) noexcept { *this = std::move(other); }
    IsoImage& operator=(IsoImage&& other) noexcept;
    ~IsoImage() { close(); }

    // Fails with "cannot open ISO image <path>: <reason>", "Disc image file cannot
    // be opened: <path>: a pipe" (or a folder, device, socket: only a regular
    // file or a block device is read), "no ISO9660 primary
    // volume descriptor", or "damaged ISO image <path>: ..." for a root directory
    // that the image cannot hold. A damaged subdirectory is skipped; a file that
    // is then missing is reported with the damage.
    bool open(const std::string& path, std::string* error = nullptr);
    void close();

    // First entry whose normalised path equals the normalised query; null when none.
    const IsoEntry* find(const std::string& path) const;
    // Whole file; empty when absent, unreadable or outside the image.
    std::vector<std::uint8_t> read_entry(const IsoEntry& entry) const;
    std::vector<std::uint8_t> read_file(const std::string& path) const;
    // Whole file, or false with a message that names it: "Disc image file is
    // missing: ", "... is empty: ", "... lies past the image's end: " or
    // "... cannot be read: " followed by the path (a missing file of a damaged
    // image also names the damage). For files a loader needs.
    bool read_entry(const IsoEntry& entry, std::vector<std::uint8_t>& out, std::string* error) const;
    // Whether the whole entry lies in the open image and is not empty; false with
    // read_entry's message otherwise. For files read piece by piece.
    bool check_entry(const IsoEntry& entry, std::string* error) const;
    bool read_file(const std::string& path, std::vector<std::uint8_t>& out, std::string* error) const;
    // Bytes from offset on, at most count of them; empty on failure.
    std::vector<std::uint8_t> read_range(const IsoEntry& entry, std::uint32_t offset, std::uint32_t count) const;

    // Appends the files of one directory and of its subdirectories.
    void walk_directory(std::uint32_t extent, std::uint32_t length, const std::string& parent, int depth);

private:
    bool read_at(std::uint64_t offset, std::uint8_t* dst, std::uint64_t count) const;
    void build_index();

    std::uint64_t image_size_ = 0;
    std::uint64_t directory_budget_ = 0;
    std::string damage_;                            // the first directory the image cannot hold            // directory bytes the walk may still read
    std::unordered_set<std::uint32_t> walked_;      // directory extents already walked
    std::unordered_map<std::string, std::size_t> index_;  // normalised path -> first entry
    std::size_t indexed_count_ = 0;
};

}  // namespace pel
