/*
 * Tests IsoImage on disc images built in memory and saved to a temporary file. Well-formed images
 * come from write_iso, while broken or unusual directory layouts are put together byte by byte
 * with record and image_with_root. The fixture's open stores the bytes as disc.iso and opens them,
 * after which a test looks at entries, find, volume_id and the read calls. Cases where the open
 * itself must fail call iso.open directly, so that they can compare the error text.
 */
#include <gtest/gtest.h>

#include "authoring/byte_writer.h"
#include "authoring/iso_writer.h"
#include "formats/iso_image.h"
#include "tests/command_output.h"
#include "tests/formats/iso_test_util.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using pel::authoring::IsoFile;

Bytes text(const std::string& s) { return {s.begin(), s.end()}; }

// A hand-made image: root directory at sector 18 from the given bytes, then
// `extra` sectors of file data, sector k of which is filled with byte k.
Bytes image_with_root(const Bytes& root, std::uint32_t root_length, std::size_t extra = 4) {
    pel::authoring::ByteWriter w;
    w.zeros(16 * 2048);
    w.u8(1);
    w.raw("CD001", 5);
    w.pad_to(16 * 2048 + 40);
    w.fixed_string("HAND MADE", 32);
    w.pad_to(16 * 2048 + 158);
    w.u32(18);
    w.pad_to(16 * 2048 + 166);
    w.u32(root_length);
    w.pad_to(18 * 2048);
    w.raw(root);
    w.align(2048);
    const std::size_t first = w.size() / 2048;
    for (std::size_t k = 0; k < extra; ++k) w.bytes.insert(w.bytes.end(), 2048, static_cast<std::uint8_t>(first + k));
    return w.bytes;
}

// A directory record; `length` 0 means the natural length.
void record(pel::authoring::ByteWriter& w, const std::string& name, std::uint32_t lba, std::uint32_t size,
            bool dir = false, std::size_t length = 0) {
    const std::size_t start = w.size();
    // The fixed fields take 33 bytes and the name follows them; the natural length adds one spare
    // byte, so "A.BIN;1" gives 34 + 7 = 41.
    const std::size_t n = length ? length : 34 + name.size();
    w.u8(static_cast<std::uint8_t>(n));
    w.u8(0);
    w.u32(lba);
    w.u32_be(lba);
    w.u32(size);
    w.u32_be(size);
    w.zeros(7);
    w.u8(dir ? 2 : 0);
    w.zeros(6);
    w.u8(static_cast<std::uint8_t>(name.size()));
    w.raw(name.data(), name.size());
    // Cuts or zero-fills the record to exactly n bytes, so the next one starts where the length
    // byte points. A length of 12 ends inside the size field, and 34 keeps one character of the
    // name.
    w.bytes.resize(start + n);
}

std::vector<std::string> paths(const pel::IsoImage& iso) {
    std::vector<std::string> v;
    for (const pel::IsoEntry& e : iso.entries) v.push_back(e.path);
    return v;
}

class IsoImageTest : public ::testing::Test {
protected:
    pel::test::TempDir tmp;
    pel::IsoImage iso;

    // ASSERT_TRUE needs a void function, and a failure leaves just this helper. A second call in
    // the same test overwrites disc.iso and reopens the same object.
    void open(const Bytes& image) {
        std::string error;
        ASSERT_TRUE(iso.open(tmp.write("disc.iso", image), &error)) << error;
    }
};

}  // namespace

TEST(NormalizeIsoPath, LookupForm) {
    // Backslashes become slashes, the text from the first semicolon on is dropped, ASCII letters
    // are upper-cased and a missing leading slash is added. What is empty after the cut stays
    // empty, so ";1" gives "" and not "/". The byte 0xE4 is above ASCII and stays as it is.
    const std::pair<const char*, const char*> rows[] = {
        {"/WAD/01.WAD", "/WAD/01.WAD"}, {"\\wad\\01.wad;1", "/WAD/01.WAD"}, {"wad/01.WAD", "/WAD/01.WAD"},
        {"/Wad/01.wad;1;2", "/WAD/01.WAD"}, {"", ""}, {";1", ""}, {"\xE4x", "/\xE4X"},
    };
    for (auto [in, out] : rows) EXPECT_EQ(pel::normalize_iso_path(in), out) << in;
}

TEST_F(IsoImageTest, ListsFindsAndReadsWriterImages) {
    Bytes big(70000);
    // i * 13 repeats after 256 bytes and alone would make the sectors identical. The i >> 9 term
    // adds 4 per 2048-byte sector, so the file's 35 sectors differ and a read from the wrong one
    // shows.
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 13 + (i >> 9));
    std::vector<IsoFile> files = {{"/WAD/01.WAD", text("level")}, {"/ZORQ_512.01", big},
                                  {"/lower/mixed.txt", text("case")}, {"/EMPTY.BIN", {}}};
    // These records take at least 33 + 12 = 45 bytes, so at most 45 fit in a sector and the
    // directory needs three or more.
    for (int i = 0; i < 100; ++i) files.push_back({"/MANY/FILE" + std::to_string(1000 + i) + ".BIN", text(std::to_string(i))});
    open(pel::authoring::write_iso(files, "SOME VOLUME"));
    EXPECT_EQ(iso.volume_id, "SOME VOLUME");
    ASSERT_EQ(iso.entries.size(), files.size());
    for (const IsoFile& f : files) {
        const pel::IsoEntry* e = iso.find(f.path);
        ASSERT_NE(e, nullptr) << f.path;
        EXPECT_EQ(e->path, f.path);
        EXPECT_EQ(iso.read_file(f.path), f.data) << f.path;
    }
    // Depth first, in record order.
    EXPECT_EQ(iso.entries.front().path, "/EMPTY.BIN");
    EXPECT_EQ(iso.entries[1].path, "/MANY/FILE1000.BIN");
    EXPECT_EQ(iso.entries.back().path, "/lower/mixed.txt");

    const std::pair<const char*, const char*> queries[] = {
        {"\\wad\\01.wad;1", "/WAD/01.WAD"}, {"wad/01.WAD", "/WAD/01.WAD"}, {"/WAD/01.WAD;1", "/WAD/01.WAD"},
        {"/LOWER/MIXED.TXT", "/lower/mixed.txt"}, {"lower\\Mixed.txt", "/lower/mixed.txt"},
        {"", nullptr}, {"/WAD", nullptr}, {"/WAD/02.WAD", nullptr}, {"/", nullptr},
    };
    for (auto [q, want] : queries) {
        const pel::IsoEntry* e = iso.find(q);
        if (!want) {
            EXPECT_EQ(e, nullptr) << q;
        } else {
            ASSERT_NE(e, nullptr) << q;
            EXPECT_EQ(e->path, want) << q;
        }
    }
}

TEST_F(IsoImageTest, FirstEqualEntryWins) {
    pel::authoring::ByteWriter dir;
    record(dir, std::string(1, '\0'), 18, 2048, true);
    record(dir, std::string(1, '\1'), 18, 2048, true);
    record(dir, "TWIN.BIN;1", 19, 10);
    record(dir, "twin.bin;2", 20, 10);
    open(image_with_root(dir.bytes, 2048));
    ASSERT_EQ(iso.entries.size(), 2u);
    EXPECT_EQ(iso.find("/twin.bin"), &iso.entries[0]);
}

TEST_F(IsoImageTest, ReadRangeAndEntriesOutsideTheImage) {
    Bytes data(5000);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7);
    open(pel::authoring::write_iso({{"/DATA.BIN", data}, {"/ZERO.BIN", {}}}, "V"));
    const pel::IsoEntry e = *iso.find("/DATA.BIN");
    struct Row { std::uint32_t offset, count; std::size_t from, n; };
    // from and n give the expected slice of data: offset 4990 with a count of 100 leaves 5000 -
    // 4990 = 10 bytes. 1 + 0xFFFFFFFF wraps to 0 in 32 bits, yet that read must return the 4999
    // bytes left.
    const Row rows[] = {{0, 10, 0, 10}, {4990, 100, 4990, 10}, {4999, 1, 4999, 1}, {5000, 1, 0, 0},
                        {0xFFFFFFFFu, 0xFFFFFFFFu, 0, 0}, {100, 0, 0, 0}, {1, 0xFFFFFFFFu, 1, 4999}};
    for (const Row& r : rows) {
        const Bytes got = iso.read_range(e, r.offset, r.count);
        EXPECT_EQ(got, Bytes(data.begin() + r.from, data.begin() + r.from + r.n)) << r.offset << " " << r.count;
    }
    EXPECT_TRUE(iso.read_file("/ZERO.BIN").empty());

    // Entries that leave the image read as empty instead of allocating their size.
    const pel::IsoEntry outside[] = {{"/X", 0xFFFFFFF0u, 16}, {"/X", e.lba, 0xFFFFFFFFu}, {"/X", e.lba, 200000}};
    // The first entry starts at a byte offset that needs more than 32 bits; the other two start at
    // DATA.BIN's own sector and run past the end.
    for (const pel::IsoEntry& bad : outside) EXPECT_TRUE(iso.read_entry(bad).empty()) << bad.lba << " " << bad.size;
    EXPECT_TRUE(iso.read_range(outside[0], 0, 16).empty());
}

TEST_F(IsoImageTest, VolumeIdPadding) {
    // Each field is exactly 32 characters, so the copy below replaces the whole label. Trailing
    // spaces and zero bytes go in any mixture, the space inside "MY DISC" stays, and the row of Zs
    // has no padding to stop at.
    const std::pair<std::string, const char*> rows[] = {
        {"MY DISC" + std::string(25, ' '), "MY DISC"},
        {"MY DISC" + std::string(25, '\0'), "MY DISC"},
        {"MY DISC " + std::string("\0 \0 ", 4) + std::string(20, ' '), "MY DISC"},
        {std::string(32, ' '), ""},
        {std::string(32, 'Z'), "ZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZ"},
    };
    for (const auto& [field, want] : rows) {
        Bytes image = pel::authoring::write_iso({{"/A", text("a")}}, "");
        std::copy(field.begin(), field.end(), image.begin() + 16 * 2048 + 40);
        open(image);
        EXPECT_EQ(iso.volume_id, want);
    }
}

TEST_F(IsoImageTest, DirectoryScanRules) {
    // Sector 0: self, parent, A, a zero length byte, then a record the scan must
    // not see; sector 1: records too short for their fields or their name, B.
    pel::authoring::ByteWriter dir;
    record(dir, std::string(1, '\0'), 18, 4096, true);
    record(dir, std::string(1, '\1'), 18, 4096, true);
    record(dir, "A.BIN;1", 20, 3);
    // A length of 0 ends the sector: the scan goes on at the next 2048-byte boundary, so
    // HIDDEN.BIN is passed over although its record is whole.
    dir.u8(0);
    record(dir, "HIDDEN.BIN;1", 20, 3);
    dir.pad_to(2048);
    record(dir, "", 20, 3, false, 12);          // shorter than the fixed fields
    record(dir, "LONGNAME.BIN", 20, 3, false, 34);  // name runs past the record
    record(dir, "EMPTY", 20, 3, false, 40);
    // The record starts 40 bytes before the end and keeps its name length at offset 32: 2134 - 40
    // + 32 = 2126.
    dir.bytes[dir.size() - 40 + 32] = 0;          // name length 0
    record(dir, "B.BIN;1", 21, 2048);
    open(image_with_root(dir.bytes, 4096));
    // B.BIN follows the three malformed records, so listing it shows that they are stepped over
    // and do not end the scan.
    EXPECT_EQ(paths(iso), (std::vector<std::string>{"/A.BIN", "/B.BIN"}));
    EXPECT_EQ(iso.read_file("/A.BIN"), Bytes(3, 20));
    EXPECT_EQ(iso.read_file("b.bin"), Bytes(2048, 21));
}

TEST_F(IsoImageTest, DamagedDirectories) {
    // Subdirectories that point back at the root or at themselves, past the
    // end of the image, or claim 4 GB: the walk lists the rest once and ends.
    pel::authoring::ByteWriter dir;
    record(dir, std::string(1, '\0'), 18, 2048, true);
    record(dir, std::string(1, '\1'), 18, 2048, true);
    record(dir, "BACK", 18, 2048, true);
    record(dir, "FAR", 0x00FFFFFFu, 2048, true);
    // HUGE shares sector 19 with SUB, which comes after it. Refusing HUGE must not mark that
    // sector as already walked, or /SUB/IN.BIN would be lost.
    record(dir, "HUGE", 19, 0xFFFFFFFFu, true);
    record(dir, "SUB", 19, 2048, true);
    record(dir, "Z.BIN;1", 20, 1);
    dir.pad_to(2048);
    record(dir, std::string(1, '\0'), 19, 2048, true);
    record(dir, std::string(1, '\1'), 18, 2048, true);
    record(dir, "SELF", 19, 2048, true);
    record(dir, "ROOT", 18, 2048, true);
    record(dir, "IN.BIN;1", 20, 1);
    // The root claims just the first sector of dir; the second lands at sector 19, where SUB
    // points, and file data starts at 20.
    const Bytes image = image_with_root(dir.bytes, 2048);
    open(image);
    EXPECT_EQ(paths(iso), (std::vector<std::string>{"/SUB/IN.BIN", "/Z.BIN"}));
    // A file that is not found names the damage.
    Bytes out;
    std::string error;
    EXPECT_FALSE(iso.read_file("/FAR/X.BIN", out, &error));
    EXPECT_EQ(error, "Disc image file is missing: /FAR/X.BIN (damaged ISO image: directory /FAR lies past the image's end)");
}

TEST_F(IsoImageTest, DepthLimit) {
    std::string path;
    std::vector<IsoFile> files;
    for (int depth = 1; depth <= 10; ++depth) {
        path += "/D" + std::to_string(depth);
        files.push_back({path + "/F.BIN", text(std::to_string(depth))});
    }
    open(pel::authoring::write_iso(files, "DEEP"));
    // The root is depth 0: files of directories down to depth 8 are listed.
    ASSERT_EQ(iso.entries.size(), 8u);
    EXPECT_EQ(iso.read_file("/D1/D2/D3/D4/D5/D6/D7/D8/F.BIN"), text("8"));
    EXPECT_EQ(iso.find("/D1/D2/D3/D4/D5/D6/D7/D8/D9/F.BIN"), nullptr);
}

TEST_F(IsoImageTest, ReopenMoveAndFailures) {
    open(pel::authoring::write_iso({{"/B", text("b")}, {"/C", text("c")}}, "ZERO"));
    open(pel::authoring::write_iso({{"/A", text("a")}}, "FIRST"));
    EXPECT_EQ(paths(iso), (std::vector<std::string>{"/A"}));  // the first image's entries are gone
    // A move must leave the source closed and empty, and the target able to look up and read by
    // itself.
    pel::IsoImage moved = std::move(iso);
    EXPECT_EQ(moved.read_file("a"), text("a"));
    EXPECT_EQ(iso.file, nullptr);
    EXPECT_TRUE(iso.entries.empty());
    iso = std::move(moved);
    EXPECT_EQ(iso.volume_id, "FIRST");
    EXPECT_EQ(iso.find("/A"), &iso.entries[0]);

    std::string error;
    // 40000 bytes reach past the end of sector 16 (34816), so the descriptor can be read in full
    // but is all zeros and lacks its CD001 mark.
    const std::string small = tmp.write("small.iso", Bytes(40000, 0));
    // iso still has FIRST open here, and a failed open must drop that image's file, entries and
    // label.
    EXPECT_FALSE(iso.open(small, &error));
    EXPECT_EQ(error, "no ISO9660 primary volume descriptor (in " + small + ")");
    EXPECT_EQ(iso.file, nullptr);
    EXPECT_TRUE(iso.entries.empty());
    EXPECT_EQ(iso.volume_id, "");
    EXPECT_TRUE(iso.read_file("/A").empty());
    EXPECT_EQ(iso.find("/A"), nullptr);

    const std::string absent = (tmp.path / "absent.iso").string();
    EXPECT_FALSE(iso.open(absent, &error));
    EXPECT_EQ(error, "cannot open ISO image " + absent + ": No such file or directory");
    EXPECT_FALSE(iso.open((tmp.path / "absent.iso").string()));  // no error string
    Bytes pvd_cut = pel::authoring::write_iso({{"/A", text("a")}}, "CUT");
    // Leaves 100 bytes of the descriptor: the mark and the label are there, the root record at 156
    // is not.
    pvd_cut.resize(16 * 2048 + 100);
    const std::string cut = tmp.write("cut.iso", pvd_cut);
    EXPECT_FALSE(iso.open(cut, &error));
    EXPECT_EQ(error, "no ISO9660 primary volume descriptor (in " + cut + ")");
}

// Only a regular file or a drive is opened: a pipe would block the open and a
// device would never end, so each is refused with what it is.
TEST_F(IsoImageTest, OnlyAFileOrADriveIsOpened) {
    const std::filesystem::path fifo = tmp.path / "d.iso";
    ASSERT_EQ(pel::test::run_command("mkfifo '" + fifo.string() + "' && echo ok"), "ok\n");
    // The target of a link decides its kind, since this one is reported as a device.
    std::filesystem::create_symlink("/dev/zero", tmp.path / "zero.iso");
    struct Case {
        std::filesystem::path path;
        const char* kind;
    };
    for (const Case& c : {Case{fifo, "a pipe"}, Case{tmp.path / "zero.iso", "a device"}, Case{tmp.path, "a folder"}}) {
        std::string error;
        EXPECT_FALSE(iso.open(c.path.string(), &error));
        EXPECT_EQ(error, "Disc image file cannot be opened: " + c.path.string() + ": " + c.kind);
        EXPECT_EQ(iso.file, nullptr);
    }

    // A block device, as a drive is: a read-only loop device over an image file.
    const std::string image = tmp.write("drive.iso", pel::authoring::write_iso({{"/A", text("on a drive")}}, "DRIVE"));
    if (pel::test::run_command("id -u") != "0\n") GTEST_SKIP() << "a loop device needs root";
    std::string device = pel::test::run_command("losetup -f --show -r '" + image + "' 2>/dev/null");
    if (device.empty()) GTEST_SKIP() << "no loop device";
    device.pop_back();
    std::string error;
    const bool opened = iso.open(device, &error);
    const Bytes a = iso.read_file("/A");
    // The device is closed before it is detached, since losetup -d cannot free a loop device that
    // is still in use.
    iso.close();
    pel::test::run_command("losetup -d '" + device + "'");
    EXPECT_TRUE(opened) << error;
    EXPECT_EQ(a, text("on a drive"));
}

TEST_F(IsoImageTest, DamagedRootAndFilesTheLookupCannotFind) {
    std::string error;
    // Cut after the volume descriptor, and a root extent past the end.
    Bytes cut = pel::authoring::write_iso({{"/A", text("a")}}, "CUT");
    // Sectors 0 to 16 remain, so the descriptor is whole but the root directory it points to is
    // gone.
    cut.resize(17 * 2048);
    const std::string cut_path = tmp.write("cut.iso", cut);
    EXPECT_FALSE(iso.open(cut_path, &error));
    EXPECT_EQ(error, "damaged ISO image " + cut_path + ": directory / lies past the image's end");
    Bytes far = pel::authoring::write_iso({{"/A", text("a")}}, "FAR");
    // The big-endian copy at 162 is left alone, so the expected failure depends on the
    // little-endian half being used.
    far[16 * 2048 + 161] = 0x7F;  // top byte of the root extent (little-endian at 158)
    const std::string far_path = tmp.write("far.iso", far);
    EXPECT_FALSE(iso.open(far_path, &error));
    EXPECT_EQ(error, "damaged ISO image " + far_path + ": directory / lies past the image's end");

    // Files a loader needs: missing, empty, past the end.
    open(pel::authoring::write_iso({{"/A.BIN", text("abc")}, {"/EMPTY.BIN", {}}}, "OK"));
    Bytes out = {9};
    EXPECT_TRUE(iso.read_file("/a.bin", out, &error));
    EXPECT_EQ(out, text("abc"));
    EXPECT_FALSE(iso.read_file("/GLOBAL.WAD", out, &error));
    EXPECT_EQ(error, "Disc image file is missing: /GLOBAL.WAD");
    EXPECT_TRUE(out.empty());
    // An empty file is an error for this form, while read_file without an error string returns no
    // bytes.
    EXPECT_FALSE(iso.read_file("/EMPTY.BIN", out, &error));
    EXPECT_EQ(error, "Disc image file is empty: /EMPTY.BIN");
    // The copy keeps its path for the message, and sector 1000000 would lie about 2 GB in.
    pel::IsoEntry beyond = iso.entries[0];
    beyond.lba = 1000000;
    EXPECT_FALSE(iso.read_entry(beyond, out, &error));
    EXPECT_EQ(error, "Disc image file lies past the image's end: /A.BIN");
}
