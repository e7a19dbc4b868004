/*
 * Gives access by path to the files of an ISO 9660 disc image. open checks the volume descriptor,
 * walks the directory tree once into a flat list of entries and indexes it; lookups then go
 * through find, and reads turn an entry's sector into a byte offset. All reads share one file
 * handle and its position, so two reads on one object must not run at the same time. The first
 * directory problem is kept, so a failed lookup can mention it.
 */
#include "formats/iso_image.h"

#include <cstring>
#include <system_error>

#include "formats/byte_span.h"
#include "platform/file_read.h"
#include "platform/memory_usage.h"

namespace pel {

// Brings stored paths and queries to one form: "hud\mainhud.w3d;1" becomes "/HUD/MAINHUD.W3D".
// Only ASCII letters change case. An empty path stays empty, and find treats it as no match.
std::string normalize_iso_path(const std::string& path) {
    std::string out;
    out.reserve(path.size() + 1);
    for (char ch : path) {
        if (ch == ';') break;
        if (ch == '\\') ch = '/';
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
        out.push_back(ch);
    }
    if (!out.empty() && out[0] != '/') out.insert(out.begin(), '/');
    return out;
}

bool IsoImage::open(const std::string& path, std::string* error) {
    close();
    auto fail = [&](const std::string& message) {
        close();
        if (error) *error = message;
        return false;
    };
    // A regular file or a drive: a pipe would block the open, a device would never end.
    const platform::OpenedImage opened = platform::open_image_file(path);
    if (*opened.kind != '\0') return fail("Disc image file cannot be opened: " + path + ": " + opened.kind);
    if (!opened.file)
        return fail("cannot open ISO image " + path + ": " + std::error_code(opened.error, std::generic_category()).message());
    // From here the object owns the handle, so the close() in `fail` releases it on each later
    // error.
    file = opened.file;
    long end = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) end = std::ftell(file);
    // A size that cannot be determined becomes 0; read_at then refuses the descriptor and the open
    // fails.
    image_size_ = end > 0 ? static_cast<std::uint64_t>(end) : 0;

    std::uint8_t pvd[kIsoSectorSize];
    // The primary descriptor is expected in sector 16, with type 1 and the standard's identifier
    // "CD001".
    if (!read_at(16 * kIsoSectorSize, pvd, sizeof pvd) || pvd[0] != 1 || std::memcmp(pvd + 1, "CD001", 5) != 0)
        return fail("no ISO9660 primary volume descriptor (in " + path + ")");
    // The volume name is a fixed field of 32 bytes, so its padding is stripped afterwards.
    volume_id.assign(reinterpret_cast<const char*>(pvd + 40), 32);
    while (!volume_id.empty() && (volume_id.back() == ' ' || volume_id.back() == '\0')) volume_id.pop_back();

    const ByteSpan d{pvd, sizeof pvd};
    entries.clear();
    walked_.clear();
    directory_budget_ = image_size_;
    // Keeps the first problem only. The root is named "/", and the check after the walk recognises
    // it by that text.
    damage_.clear();
    // The descriptor embeds the root's directory record at byte 156, so 158 and 166 are the same
    // fields, at 2 and 10 within a record, that walk_directory reads for children.
    walk_directory(d.u32_at(158), d.u32_at(166), "", 0);
    walked_.clear();
    // A root the image cannot hold leaves nothing to read; a damaged
    // subdirectory only loses its own files, which a later lookup reports.
    if (damage_.rfind("directory / ", 0) == 0) return fail("damaged ISO image " + path + ": " + damage_);
    build_index();
    return true;
}

IsoImage& IsoImage::operator=(IsoImage&& other) noexcept {
    if (this == &other) return *this;
    close();
    // Taking the handle out of `other` first matters: the other.close() below would otherwise
    // close the file this object now uses.
    file = std::exchange(other.file, nullptr);
    volume_id = std::move(other.volume_id);
    entries = std::move(other.entries);
    image_size_ = other.image_size_;
    index_ = std::move(other.index_);
    indexed_count_ = other.indexed_count_;
    other.close();
    return *this;
}

// Works on an object that is already closed, so open, `fail` and the move assignment can call it
// without asking.
void IsoImage::close() {
    if (file) std::fclose(file);
    file = nullptr;
    volume_id.clear();
    entries.clear();
    image_size_ = 0;
    directory_budget_ = 0;
    walked_.clear();
    damage_.clear();
    index_.clear();
    indexed_count_ = 0;
}

bool IsoImage::read_at(std::uint64_t offset, std::uint8_t* dst, std::uint64_t count) const {
    if (!file) return false;
    // Subtracting instead of adding offset and count avoids overflow. In an image of 1000 bytes,
    // 200 bytes at 900 are refused because only 100 remain.
    if (offset > image_size_ || count > image_size_ - offset) return false;
    if (std::fseek(file, static_cast<long>(offset), SEEK_SET) != 0) return false;
    // A short read counts as failure, though `dst` may already be partly written.
    return std::fread(dst, 1, count, file) == count;
}

// Appends the files below one directory to `entries`, recursing into subdirectories as their
// records come up. `parent` is empty for the root, so children get paths such as "/HUD". Damage
// here ends this directory only; the callers carry on with their next record.
void IsoImage::walk_directory(std::uint32_t extent, std::uint32_t length, const std::string& parent, int depth) {
    if (depth > kIsoMaxDepth || !file || length == 0) return;
    const std::uint64_t offset = std::uint64_t{extent} * kIsoSectorSize;
    // A directory must lie inside the image, and all directories together
    // cannot hold more bytes than the image; each extent is walked once.
    const std::string name = parent.empty() ? "/" : parent;
    if (offset > image_size_ || length > image_size_ - offset) {
        if (damage_.empty()) damage_ = "directory " + name + " lies past the image's end";
        return;
    }
    if (length > directory_budget_) {
        if (damage_.empty()) damage_ = "directory " + name + " makes the tree larger than the image";
        return;
    }
    // A repeated extent, such as a directory that contains itself, ends here without being noted
    // as damage or charged to the budget.
    if (!walked_.insert(extent).second) return;
    directory_budget_ -= length;

    std::vector<std::uint8_t> buffer(length);
    if (!read_at(offset, buffer.data(), length)) {
        if (damage_.empty()) damage_ = "directory " + name + " cannot be read";
        return;
    }
    const ByteSpan dir{buffer.data(), buffer.size()};

    std::uint64_t pos = 0;
    while (pos < length) {
        const std::uint64_t record = buffer[pos];
        if (record == 0) {
            // Records do not cross sector boundaries, so a zero length means the rest of the
            // sector is filler. With 2048-byte sectors, position 2000 moves on to 2048.
            pos = pos / kIsoSectorSize * kIsoSectorSize + kIsoSectorSize;
            continue;
        }
        // A record running past the directory's end stops the walk; files found before it stay
        // listed.
        if (pos + record > length) break;
        const std::uint64_t name_length = dir.u8_at(pos + 32);
        // Records too short for their fixed fields or their name are skipped.
        if (record < 34 || name_length == 0 || 33 + name_length > record) {
            pos += record;
            continue;
        }
        const char* name = reinterpret_cast<const char*>(buffer.data() + pos + 33);
        // The one-byte names 0 and 1 stand for the directory itself and its parent, which are not
        // children.
        if (name_length == 1 && (name[0] == 0 || name[0] == 1)) {
            pos += record;
            continue;
        }
        // Drops the version suffix, so "MAINHUD.W3D;1" is listed without ";1".
        std::size_t cut = 0;
        while (cut < name_length && name[cut] != ';') ++cut;
        std::string child = parent;
        child.push_back('/');
        child.append(name, cut);
        const std::uint32_t child_extent = dir.u32_at(pos + 2);
        const std::uint32_t child_length = dir.u32_at(pos + 10);
        // Bit 1 of the flags byte marks a directory.
        if (buffer[pos + 25] & 2)
            walk_directory(child_extent, child_length, child, depth + 1);
        else
            entries.push_back(IsoEntry{std::move(child), child_extent, child_length});
        pos += record;
    }
}

void IsoImage::build_index() {
    index_.clear();
    index_.reserve(entries.size());
    // emplace keeps the first of two entries with the same normalized path, which is also the one
    // the scan in find would return.
    for (std::size_t i = 0; i < entries.size(); ++i) index_.emplace(normalize_iso_path(entries[i].path), i);
    indexed_count_ = entries.size();
}

const IsoEntry* IsoImage::find(const std::string& path) const {
    const std::string query = normalize_iso_path(path);
    if (query.empty()) return nullptr;
    // The index is used only while the entry count matches the one it was built for. A miss is
    // then final, but a hit whose path no longer agrees falls through to the scan. The returned
    // pointer refers into `entries` and is lost when that vector changes.
    if (indexed_count_ == entries.size() && !entries.empty()) {
        auto it = index_.find(query);
        if (it == index_.end()) return nullptr;
        if (it->second < entries.size() && normalize_iso_path(entries[it->second].path) == query)
            return &entries[it->second];
    }
    for (const IsoEntry& e : entries)
        if (normalize_iso_path(e.path) == query) return &e;
    return nullptr;
}

// Returns an empty vector both for an empty file and for a failure; the overload with an error
// string tells them apart.
std::vector<std::uint8_t> IsoImage::read_entry(const IsoEntry& entry) const {
    const std::uint64_t offset = std::uint64_t{entry.lba} * kIsoSectorSize;
    if (!file || offset > image_size_ || entry.size > image_size_ - offset) return {};
    std::vector<std::uint8_t> out(entry.size);
    if (entry.size != 0 && !read_at(offset, out.data(), out.size())) out.clear();
    return out;
}

namespace {

bool file_fails(const IsoEntry& entry, const char* what, std::string* error) {
    if (error) *error = std::string("Disc image file ") + what + ": " + entry.path;
    return false;
}

}  // namespace

// The order of the tests decides which message the caller gets. An empty file counts as an error
// here.
bool IsoImage::check_entry(const IsoEntry& entry, std::string* error) const {
    const std::uint64_t offset = std::uint64_t{entry.lba} * kIsoSectorSize;
    if (!file) return file_fails(entry, "cannot be read", error);
    if (entry.size == 0) return file_fails(entry, "is empty", error);
    if (offset > image_size_ || entry.size > image_size_ - offset)
        return file_fails(entry, "lies past the image's end", error);
    return true;
}

bool IsoImage::read_entry(const IsoEntry& entry, std::vector<std::uint8_t>& out, std::string* error) const {
    out.clear();
    if (!check_entry(entry, error)) return false;
    if (out.capacity() < entry.size) {  // else into the storage the vector has
        out.reserve(entry.size);
        // Asked for between reserve and resize, because resize is the first to write to the new
        // storage.
        platform::prefer_huge_pages(out.data(), out.capacity());
    }
    out.resize(entry.size);
    if (!read_at(std::uint64_t{entry.lba} * kIsoSectorSize, out.data(), out.size())) {
        out.clear();
        return file_fails(entry, "cannot be read", error);
    }
    return true;
}

// `out` is emptied before the lookup, so a missing file leaves no old bytes behind.
bool IsoImage::read_file(const std::string& path, std::vector<std::uint8_t>& out, std::string* error) const {
    out.clear();
    const IsoEntry* e = find(path);
    if (!e) {
        if (error) {
            *error = "Disc image file is missing: " + path;
            if (!damage_.empty()) *error += " (damaged ISO image: " + damage_ + ")";
        }
        return false;
    }
    return read_entry(*e, out, error);
}

std::vector<std::uint8_t> IsoImage::read_file(const std::string& path) const {
    const IsoEntry* e = find(path);
    return e ? read_entry(*e) : std::vector<std::uint8_t>{};
}

std::vector<std::uint8_t> IsoImage::read_range(const IsoEntry& entry, std::uint32_t offset,
                                               std::uint32_t count) const {
    // Refusing an offset at or past the end also keeps entry.size - offset below from wrapping.
    if (!file || offset >= entry.size) return {};
    // Clips the count to the file: 50 bytes at offset 90 of a 100-byte file become 10.
    const std::uint64_t n = count < entry.size - offset ? count : entry.size - offset;
    const std::uint64_t at = std::uint64_t{entry.lba} * kIsoSectorSize + offset;
    // Only the requested range has to lie inside the image, so the front of a file cut off by the
    // image's end can still be read.
    if (at > image_size_ || n > image_size_ - at) return {};
    std::vector<std::uint8_t> out(n);
    if (!read_at(at, out.data(), n)) out.clear();
    return out;
}

}  // namespace pel
