/*
 * Builds an ISO9660 image in memory from a flat list of paths. The paths become a Dir tree, then
 * one pass gives each directory its sectors and a second places the file data behind them. Bytes
 * are written only after that, because the descriptor needs the total sector count and directory
 * records need the positions of parents and children. The writing passes walk the tree in layout
 * order, so output only moves forward.
 */
#include "authoring/iso_writer.h"

#include <map>

#include "authoring/byte_writer.h"

namespace pel::authoring {
namespace {

constexpr std::size_t kSector = 2048;

// A directory node. Its file pointers borrow from the caller's vector; lba and size (in bytes) are
// zero until layout_dirs runs.
struct Dir {
    std::map<std::string, Dir> dirs;
    std::map<std::string, const IsoFile*> files;
    std::uint32_t lba = 0;
    std::uint32_t size = 0;
};

// One directory child, in identifier order (files carry ";1").
struct Child {
    std::string id;
    const Dir* dir = nullptr;
    const IsoFile* file = nullptr;
};

std::vector<Child> children(const Dir& d) {
    std::map<std::string, Child> sorted;
    for (const auto& [name, sub] : d.dirs) sorted[name] = Child{name, &sub, nullptr};
    for (const auto& [name, f] : d.files) sorted[name + ";1"] = Child{name + ";1", nullptr, f};
    std::vector<Child> out;
    for (auto& [id, c] : sorted) out.push_back(c);
    return out;
}

// 33 fixed bytes plus the name, padded to an even length: "01.WAD;1" has 8 characters, so 33 + 8 +
// 1 = 42.
std::size_t record_length(std::size_t name_length) { return 33 + name_length + (name_length % 2 == 0 ? 1 : 0); }

// Directory bytes: whole sectors; records never straddle a sector.
std::uint32_t directory_size(const Dir& d) {
    std::size_t pos = 2 * record_length(1);
    for (const Child& c : children(d)) {
        const std::size_t n = record_length(c.id.size());
        // A 42-byte record at position 2030 would cross 2048, so it starts at 2048 instead and the
        // directory grows to 4096 bytes.
        if (pos % kSector + n > kSector) pos = (pos / kSector + 1) * kSector;
        pos += n;
    }
    return static_cast<std::uint32_t>((pos + kSector - 1) / kSector * kSector);
}

void both16(ByteWriter& w, std::uint16_t v) { w.u16(v); w.u16_be(v); }
void both32(ByteWriter& w, std::uint32_t v) { w.u32(v); w.u32_be(v); }

void put_record(ByteWriter& w, const std::string& id, std::uint32_t lba, std::uint32_t size, bool dir) {
    const std::size_t start = w.size();
    w.u8(static_cast<std::uint8_t>(record_length(id.size())));
    w.u8(0);
    both32(w, lba);
    both32(w, size);
    w.zeros(7);  // recording date
    w.u8(dir ? 2 : 0);
    w.u8(0);
    w.u8(0);
    both16(w, 1);
    w.u8(static_cast<std::uint8_t>(id.size()));
    w.raw(id.data(), id.size());
    w.pad_to(start + record_length(id.size()));
}

// Parents are placed before children. The size depends only on child names, so it can be computed
// before the children have positions.
void layout_dirs(Dir& d, std::uint32_t& next) {
    d.size = directory_size(d);
    d.lba = next;
    next += d.size / kSector;
    for (auto& [name, sub] : d.dirs) layout_dirs(sub, next);
}

void layout_files(const Dir& d, std::uint32_t& next, std::map<const IsoFile*, std::uint32_t>& lba) {
    for (const auto& [name, f] : d.files) {
        lba[f] = next;
        // Rounds up to whole sectors: 2049 bytes take 2, while an empty file takes none and shares
        // its start with whatever follows.
        next += static_cast<std::uint32_t>((f->data.size() + kSector - 1) / kSector);
    }
    for (const auto& [name, sub] : d.dirs) layout_files(sub, next, lba);
}

void write_dirs(ByteWriter& w, const Dir& d, const Dir& parent, const std::map<const IsoFile*, std::uint32_t>& lba) {
    w.pad_to(std::size_t{d.lba} * kSector);
    const std::size_t start = w.size();
    put_record(w, std::string(1, '\0'), d.lba, d.size, true);
    put_record(w, std::string(1, '\1'), parent.lba, parent.size, true);
    for (const Child& c : children(d)) {
        const std::size_t n = record_length(c.id.size());
        // Must repeat the skip rule of directory_size, or the records would not fit the size
        // already laid out.
        if ((w.size() - start) % kSector + n > kSector) w.pad_to(start + ((w.size() - start) / kSector + 1) * kSector);
        if (c.dir)
            put_record(w, c.id, c.dir->lba, c.dir->size, true);
        else
            put_record(w, c.id, lba.at(c.file), static_cast<std::uint32_t>(c.file->data.size()), false);
    }
    w.pad_to(start + d.size);
    for (const auto& [name, sub] : d.dirs) write_dirs(w, sub, d, lba);
}

void write_files(ByteWriter& w, const Dir& d, const std::map<const IsoFile*, std::uint32_t>& lba) {
    for (const auto& [name, f] : d.files) {
        w.pad_to(std::size_t{lba.at(f)} * kSector);
        w.raw(f->data);
    }
    for (const auto& [name, sub] : d.dirs) write_files(w, sub, lba);
}

void padded(ByteWriter& w, const std::string& s, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) w.u8(i < s.size() ? static_cast<std::uint8_t>(s[i]) : ' ');
}

}  // namespace

std::vector<std::uint8_t> write_iso(const std::vector<IsoFile>& files, const std::string& volume_id) {
    Dir root;
    for (const IsoFile& f : files) {
        Dir* d = &root;
        std::string name;
        std::size_t pos = 0;
        // name holds the latest component until another one follows and shows it to be a
        // directory: "/WAD/01.WAD" descends into WAD and keeps 01.WAD as the file. Empty
        // components are skipped, and a repeated path replaces the earlier file.
        while (pos <= f.path.size()) {
            std::size_t slash = f.path.find('/', pos);
            if (slash == std::string::npos) slash = f.path.size();
            std::string part = f.path.substr(pos, slash - pos);
            pos = slash + 1;
            if (part.empty()) continue;
            if (!name.empty()) d = &d->dirs[name];
            name = part;
        }
        if (!name.empty()) d->files[name] = &f;
    }
    std::uint32_t next = 18;  // after the volume descriptor and its terminator
    // With only "/WAD/01.WAD" of 3000 bytes, the root gets sector 18, WAD 19 and the file 20 and
    // 21, leaving next at 22, the image's total.
    layout_dirs(root, next);
    std::map<const IsoFile*, std::uint32_t> lba;
    layout_files(root, next, lba);

    ByteWriter w;
    w.zeros(16 * kSector);
    w.u8(1);
    w.raw("CD001", 5);
    w.u8(1);
    w.u8(0);
    padded(w, "", 32);         // system id
    padded(w, volume_id, 32);  // volume id
    w.zeros(8);
    both32(w, next);  // volume space size
    w.zeros(32);
    both16(w, 1);  // volume set size
    both16(w, 1);  // volume sequence number
    both16(w, kSector);
    both32(w, 0);  // no path tables
    w.zeros(16);
    put_record(w, std::string(1, '\0'), root.lba, root.size, true);
    padded(w, "", 128 * 4 + 37 * 3);  // set, publisher, preparer, application, file ids
    // Four volume dates, each sixteen '0' digits and a zero offset byte, which means not
    // specified.
    for (int i = 0; i < 4; ++i) {
        padded(w, std::string(16, '0'), 16);
        w.u8(0);
    }
    w.u8(1);  // file structure version
    w.pad_to(17 * kSector);
    w.u8(255);
    w.raw("CD001", 5);
    w.u8(1);
    // The root is passed as its own parent, as ISO9660 requires for its second record.
    write_dirs(w, root, root, lba);
    write_files(w, root, lba);
    w.pad_to(std::size_t{next} * kSector);
    return std::move(w.bytes);
}

}  // namespace pel::authoring
