/*
 * Builds small disc images with the authoring writers, opens them with GameDisc and compares the
 * loaded level, its notes, the error texts and the number of unpacked archives with known values.
 * A disc has to be opened before a level is loaded, and both the level and the archive cache stay
 * in the GameDisc between loads. The tests of failure use this: they load a good level, then a bad
 * one, and check that the first is still there. The last test needs no disc and runs the surface
 * table scan on bytes in memory.
 */
#include <gtest/gtest.h>

#include <functional>

#include "authoring/byte_writer.h"
#include "authoring/col_writer.h"
#include "authoring/demo_disc.h"
#include "authoring/demo_level.h"
#include "authoring/iso_writer.h"
#include "authoring/level_wad_writer.h"
#include "authoring/wad_writer.h"
#include "levels/game_disc.h"
#include "tests/formats/iso_test_util.h"

namespace {

using namespace pel::authoring;
using pel::GameDisc;

// Writes a 12-byte header and then entries of 16 bytes. Entry i has the id first_id + i and the
// value 50 + i, so a test can tell from the first entry which table was read. The 0xEE fields are
// filler that no check expects to see.
std::vector<std::uint8_t> std_table(std::uint32_t version, std::uint32_t count, std::uint32_t first_id) {
    ByteWriter w;
    w.raw("STD ", 4);
    w.u32(version);
    w.u32(count);
    // At most 8 entries are written whatever the header claims: a count of 4097 gives 12 + 8 * 16
    // = 140 bytes, not 64 KiB.
    for (std::uint32_t i = 0; i < count && i < 8; ++i) {
        w.u32(first_id + i);
        w.u16(static_cast<std::uint16_t>(i));
        w.u16(0xEEEE);
        w.u32(50 + i);
        w.u32(0xEEEEEEEE);
    }
    return w.bytes;
}

// The demo level keeps its surface table in section 4. With that section empty, a load has to look
// in the shared archives.
LevelSections without_surfaces() {
    LevelSections s = demo_level_sections();
    s[4].clear();
    return s;
}

// A disc with the boot executable, the demo level (or the given one) and optional shared archives.
struct TestDisc {
    pel::test::TempDir tmp;
    std::vector<IsoFile> files;

    // GameDisc::open refuses a disc without this file. Its three bytes are enough, as the tests
    // never run it.
    TestDisc() { files.push_back({"/ZORQ_512.01", {1, 2, 3}}); }
    void add(const std::string& path, std::vector<std::uint8_t> bytes) { files.push_back({path, std::move(bytes)}); }
    // Builds the image from the list as it stands, so the files have to be added before this is
    // called.
    std::string write() const { return tmp.write("disc.iso", write_iso(files, "TEST")); }
};

// A level archive with a single asset in section 0, used to put a surface table, or bytes that are
// none, into a shared archive.
std::vector<std::uint8_t> archive_with(std::vector<std::uint8_t> asset_data) {
    LevelSections s;
    s[0].push_back({9, "C:\\x\\table.std", std::move(asset_data)});
    return write_level_wad(s, "shared");
}

}  // namespace

TEST(GameDisc, RefusesADiscWithoutTheBootExecutable) {
    pel::test::TempDir tmp;
    const std::string path = tmp.write("other.iso", write_iso({{"/WAD/01.WAD", {1}}}, "OTHER"));
    GameDisc disc;
    std::string err;
    EXPECT_FALSE(disc.open(path, &err));
    EXPECT_EQ(err, "Initial native target is Pellamore PS2 USA (ZORQ-51201)");
    // The image itself could be read, but a refused disc must leave neither an open file nor a
    // directory behind.
    EXPECT_EQ(disc.image.file, nullptr);
    EXPECT_TRUE(disc.image.entries.empty());
    // The same GameDisc is used again after the refusal, and the new error replaces the old text.
    EXPECT_FALSE(disc.open(tmp.path.string() + "/missing.iso", &err));
    EXPECT_EQ(err, "cannot open ISO image " + tmp.path.string() + "/missing.iso: No such file or directory");
}

TEST(GameDisc, LoadsTheDemoLevelCompletely) {
    pel::test::TempDir tmp;
    DemoDisc demo = build_demo_disc();
    GameDisc disc;
    std::string err;
    ASSERT_TRUE(disc.open(tmp.write("demo.iso", write_iso(demo.files, kDemoVolumeId)), &err)) << err;
    // Lower case and the ISO 9660 version suffix ";1" must find the same file; the level then
    // stores the path as the disc spells it.
    ASSERT_TRUE(disc.load_level("/wad/01.wad;1", &err)) << err;
    const pel::LevelData& level = disc.level;
    EXPECT_EQ(level.wad_path, "/WAD/01.WAD");
    EXPECT_EQ(level.content.name, "demo01");
    ASSERT_EQ(level.content.models.size(), 5u);  // terrain, cube, crate, bolt, shell
    EXPECT_EQ(level.content.models[0].category, "terrain");
    EXPECT_EQ(level.content.models[0].name, "terrain");
    EXPECT_EQ(level.content.models[4].category, "shell");
    std::size_t terrain_triangles = 0;
    for (const auto& mesh : level.content.models[0].meshes) {
        // Three indices make one triangle.
        terrain_triangles += mesh.indices.size() / 3;
        EXPECT_EQ(mesh.texture_index, 0);
    }
    EXPECT_EQ(terrain_triangles, 26u);  // floor, ramp, wall and two step blocks
    ASSERT_EQ(level.content.textures.size(), 2u);  // the checker, shared, and the shell's gradient
    EXPECT_EQ(level.content.textures[0].name, "checker.gim");
    ASSERT_EQ(level.content.collision_assets.size(), 1u);
    EXPECT_EQ(level.world_col.faces.size(), 44u);  // the terrain, the movement course and the ceiling
    EXPECT_FALSE(level.content.instances.empty());
    EXPECT_FALSE(level.content.classes.empty());
    ASSERT_EQ(level.surfaces.size(), 3u);
    const pel::StdEntry* wall = level.find_surface(kDemoWallSurface);
    ASSERT_NE(wall, nullptr);
    EXPECT_EQ(wall->flags & pel::kSurfaceMagnetic, pel::kSurfaceMagnetic);
    EXPECT_EQ(wall->value, 103u);
    // An unknown surface id gives null, so callers have to test the result before using it.
    EXPECT_EQ(level.find_surface(77), nullptr);
    // Warnings of the decoder come before the three fixed notes.
    ASSERT_GE(level.notes.size(), 3u);
    EXPECT_EQ(level.notes.size(), level.content.warnings.size() + 3);
    EXPECT_EQ(level.notes.back(), "Progress saves, full sound sequencing and SPU reverb/envelopes remain pending");
    // The fixed notes are the last three, so this is the first of them. A search by rfind from
    // position 0 that returns 0 means "starts with".
    EXPECT_EQ(level.notes[level.notes.size() - 3].rfind("Original enemies use native combat", 0), 0u);
    // Each archive was unpacked once.
    EXPECT_EQ(disc.archives.unpack_count(), 1u);
}

TEST(GameDisc, FailedLoadsKeepThePreviousLevel) {
    struct Row {
        const char* what;
        // Adds the faulty second level to a disc that already holds the good first one.
        std::function<void(TestDisc&)> build;
        const char* message;
    };
    auto level_wad = [](LevelSections s) { return write_level_wad(s, "C:\\pel\\wad\\demo01.wad"); };
    const Row rows[] = {
        {"absent", [](TestDisc&) {}, "Level WAD is absent from ISO: /WAD/02.WAD"},
        {"crc mismatch",
         [&](TestDisc& d) {
             auto wad = level_wad(demo_level_sections());
             // One flipped bit leaves the file recognisable as an archive, so the load gets as far
             // as the checksum.
             wad[52] ^= 1;
             d.add("/WAD/02.WAD", wad);
         },
         "WAD checksum mismatch (in /WAD/02.WAD)"},
        {"not an archive", [](TestDisc& d) { d.add("/WAD/02.WAD", std::vector<std::uint8_t>(300, 7)); },
         "not a QVX! wad (in /WAD/02.WAD)"},
        {"empty", [](TestDisc& d) { d.add("/WAD/02.WAD", {}); }, "Disc image file is empty: /WAD/02.WAD"},
        {"no models",
         [&](TestDisc& d) {
             LevelSections s = demo_level_sections();
             // Both sections have to be emptied to leave the level without a model.
             s[0].clear();
             s[1].clear();
             d.add("/WAD/02.WAD", level_wad(s));
         },
         "no renderable GDE models found (in /WAD/02.WAD)"},
        {"bad terrain COL",
         [&](TestDisc& d) {
             LevelSections s = demo_level_sections();
             pel::ColModel col = make_col_model({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {{0, 1, 2, 1}});
             // The model has one triangle, so 0 is the only valid index and 5 points outside the
             // table.
             col.cell_refs[0] = 5;
             s[2][0].data = write_col(col);
             d.add("/WAD/02.WAD", level_wad(s));
         },
         "COL grid index outside triangle table (in /WAD/02.WAD)"},
    };
    for (const Row& r : rows) {
        TestDisc d;
        d.add("/WAD/01.WAD", level_wad(demo_level_sections()));
        r.build(d);
        GameDisc disc;
        std::string err;
        ASSERT_TRUE(disc.open(d.write(), &err)) << err;
        // The good level goes first so that there is something to lose: a failing load must not
        // change disc.level before everything has been decoded.
        ASSERT_TRUE(disc.load_level("/WAD/01.WAD", &err)) << err;
        EXPECT_FALSE(disc.load_level("/WAD/02.WAD", &err)) << r.what;
        EXPECT_EQ(err, r.message) << r.what;
        EXPECT_EQ(disc.level.wad_path, "/WAD/01.WAD") << r.what;
        // The path alone would not reveal a half replaced level, so the models and the collision
        // faces are counted too.
        EXPECT_EQ(disc.level.content.models.size(), 5u) << r.what;
        EXPECT_EQ(disc.level.world_col.faces.size(), 44u) << r.what;
    }
}

// Archives that unpack to far more than their files: the cache holds at most its
// budget, refuses the archive that would pass it before unpacking it, and the
// previous level stays. A later load that fits still works.
TEST(GameDisc, UnpackedArchivesStayWithinTheBudget) {
    // 300 MiB: one such archive fits into the 512 MiB budget, two make 600 and do not.
    const std::uint64_t big = 300ull << 20;
    TestDisc d;
    d.add("/WAD/01.WAD", write_level_wad(demo_level_sections(), "small"));
    d.add("/WAD/02.WAD", pel::authoring::inflate_wad(write_level_wad(demo_level_sections(), "big"), big));
    d.add("/SP.WAD", pel::authoring::inflate_wad(archive_with(std_table(3, 2, 500)), big));
    GameDisc disc;
    std::string err;
    ASSERT_TRUE(disc.open(d.write(), &err)) << err;
    ASSERT_TRUE(disc.load_level("/WAD/01.WAD", &err)) << err;
    // Fetched by hand, because the demo level has its own surface table and its load would not ask
    // for this archive.
    ASSERT_NE(disc.archives.get(disc.image, "/SP.WAD", &err), nullptr) << err;  // a run-long archive
    EXPECT_GE(disc.archives.held_bytes(), big);

    // The run-long archive stays in the cache across level loads, so 300 MiB are already taken
    // when the second 300 are asked for.
    EXPECT_FALSE(disc.load_level("/WAD/02.WAD", &err));
    EXPECT_EQ(err, "Archive /WAD/02.WAD would pass the 512 MiB budget of unpacked archives");
    EXPECT_EQ(disc.level.wad_path, "/WAD/01.WAD");
    EXPECT_EQ(disc.level.content.models.size(), 5u);
    EXPECT_LE(disc.archives.held_bytes(), pel::kArchiveBudgetBytes);
    EXPECT_LT(disc.archives.held_bytes(), 2 * big);

    // The small level still fits beside the big shared archive, so the refusal has not spoiled the
    // cache.
    ASSERT_TRUE(disc.load_level("/WAD/01.WAD", &err)) << err;
    // Without the run-long archive the big level fits.
    disc.archives.clear();
    EXPECT_TRUE(disc.load_level("/WAD/02.WAD", &err)) << err;
    EXPECT_EQ(disc.level.wad_path, "/WAD/02.WAD");
}

TEST(GameDisc, LevelWithoutTerrainColLoadsWithANote) {
    TestDisc d;
    LevelSections s = demo_level_sections();
    // The copy has to be made before section 2 is cleared, or the COL would be gone from both.
    s[5] = s[2];  // the COL no longer starts at word 2's offset
    s[2].clear();
    d.add("/WAD/01.WAD", write_level_wad(s, "x"));
    GameDisc disc;
    std::string err;
    ASSERT_TRUE(disc.open(d.write(), &err));
    ASSERT_TRUE(disc.load_level("/WAD/01.WAD", &err)) << err;
    EXPECT_TRUE(disc.level.world_col.faces.empty());
    // The empty collision model keeps a cell size of 10 and not zero.
    EXPECT_EQ(disc.level.world_col.cell_size[1], 10.0f);
    ASSERT_FALSE(disc.level.notes.empty());
    EXPECT_EQ(disc.level.notes[0], "No decoded world terrain COL");
}

TEST(GameDisc, SurfaceTableFallsBackToSharedArchivesInOrder) {
    struct Row {
        bool sp_has, global_has;
        std::uint32_t expected_first;  // 0: no table
        std::size_t unpacks;
    };
    // The level counts as one unpacking, "/SP.WAD" as the second and "/GLOBAL.WAD" as the third.
    // Finding no table anywhere is no error: the level loads with an empty one.
    const Row rows[] = {
        {true, true, 500, 2},   // "/SP.WAD" wins; "/GLOBAL.WAD" is not read
        {false, true, 600, 3},
        {false, false, 0, 3},
    };
    for (const Row& r : rows) {
        TestDisc d;
        d.add("/WAD/01.WAD", write_level_wad(without_surfaces(), "x"));
        // When it should not count, the table is present but has version 2, which the scan passes
        // over.
        d.add("/SP.WAD", archive_with(r.sp_has ? std_table(3, 2, 500) : std_table(2, 2, 500)));
        d.add("/GLOBAL.WAD", archive_with(r.global_has ? std_table(3, 1, 600) : std::vector<std::uint8_t>(64)));
        GameDisc disc;
        std::string err;
        ASSERT_TRUE(disc.open(d.write(), &err));
        ASSERT_TRUE(disc.load_level("/WAD/01.WAD", &err)) << err;
        if (r.expected_first == 0) {
            EXPECT_TRUE(disc.level.surfaces.empty());
        } else {
            ASSERT_FALSE(disc.level.surfaces.empty());
            // The first id names the source: 500 comes from "/SP.WAD", 600 from "/GLOBAL.WAD".
            EXPECT_EQ(disc.level.surfaces[0].surface, r.expected_first);
        }
        EXPECT_EQ(disc.archives.unpack_count(), r.unpacks);
    }
}

TEST(LevelData, StdTableScan) {
    struct Row {
        const char* what;
        std::vector<std::uint8_t> bytes;
        std::size_t count;
        std::uint32_t first;
    };
    auto join = [](std::initializer_list<std::vector<std::uint8_t>> parts) {
        std::vector<std::uint8_t> out;
        for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    // Four bytes keep the next table on a 4-byte boundary, two bytes push it off.
    const std::vector<std::uint8_t> pad4(4), pad2(2);
    // The scan finds tables at offsets 12, 28 and 144, but not one at 2. A table it rejects does
    // not end the search, and one cut short by a single byte (43 of 44) yields nothing, not its
    // first entry.
    const Row rows[] = {
        {"plain", std_table(3, 2, 10), 2, 10},
        {"short", std::vector<std::uint8_t>(11), 0, 0},
        {"version 2 then valid", join({std_table(2, 1, 10), std_table(3, 1, 20)}), 1, 20},
        {"count 0 skipped", join({std_table(3, 0, 10), std_table(3, 1, 30)}), 1, 30},
        {"count 4097 skipped", join({std_table(3, 4097, 10), pad4, std_table(3, 1, 40)}), 1, 40},
        {"entries past the end", [&] { auto t = std_table(3, 2, 10); t.resize(t.size() - 1); return t; }(), 0, 0},
        {"unaligned", join({pad2, std_table(3, 1, 10)}), 0, 0},
        {"first wins", join({std_table(3, 1, 10), std_table(3, 1, 20)}), 1, 10},
    };
    for (const Row& r : rows) {
        // A fresh level for each row, so entries of an earlier row cannot count.
        pel::LevelData level;
        const bool found = level.scan_std_table({r.bytes.data(), r.bytes.size()});
        EXPECT_EQ(found, r.count > 0) << r.what;
        // Has to stop the test on failure, as the next checks read the first element.
        ASSERT_EQ(level.surfaces.size(), r.count) << r.what;
        if (r.count) {
            EXPECT_EQ(level.surfaces[0].surface, r.first) << r.what;
            EXPECT_EQ(level.surfaces[0].value, 50u) << r.what;
        }
    }
}
