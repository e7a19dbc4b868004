// Damaged demo discs at start-up and through a level load: each failure names the file, the archive
// or the asset it comes from, and a load never holds more unpacked bytes than its budget.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "authoring/demo_hero.h"
#include "authoring/pakk_writer.h"
#include "authoring/wad_writer.h"
#include "demo_disc_file.h"
#include "formats/byte_span.h"
#include "formats/iso_image.h"
#include "host_test_support.h"
#include "level_loop/level_loop.h"
#include "run_host.h"

namespace pel {
namespace {

using test::damage_asset;
using test::file_of;
using test::run_host;
using Change = std::function<void(authoring::DemoDisc&)>;

// The path is captured by copy. A row passes a literal, whose temporary string is gone by the time
// check() applies the change.
Change remove(const std::string& path) {
    return [=](authoring::DemoDisc& demo) { test::remove_file(demo, path); };
}

// The file stays in the disc's list with no bytes, which the host reports in other words than a
// file that is not listed.
Change empty(const std::string& path) {
    return [=](authoring::DemoDisc& demo) { file_of(demo, path).clear(); };
}

// The closure keeps its own bytes and copies them into the disc, so it can be applied more than
// once.
Change replace(const std::string& path, std::vector<std::uint8_t> bytes) {
    return [=](authoring::DemoDisc& demo) { file_of(demo, path) = bytes; };
}

// Word 14 of the header (the unpacked size) grown: the stream ends short of it.
Change claim_more(const std::string& archive, std::uint32_t more) {
    return [=](authoring::DemoDisc& demo) {
        // A reference into the disc, so the edit below changes the disc itself.
        std::vector<std::uint8_t>& file = file_of(demo, archive);
        // Bytes 60 to 63, lowest first. The top byte is made unsigned before the shift, because a
        // byte of 128 or more promoted to int would be shifted into the sign bit.
        std::uint32_t size = file[60] | file[61] << 8 | file[62] << 16 | std::uint32_t{file[63]} << 24;
        size += more;
        // Written back in the same order: 0x01020304 becomes 04 03 02 01. The packed stream is
        // untouched, so with 100 more claimed it ends exactly 100 bytes short.
        for (int k = 0; k < 4; ++k) file[60 + k] = static_cast<std::uint8_t>(size >> (8 * k));
    };
}

// The little-endian word at `at` of the file set to `value`.
void put_word(std::vector<std::uint8_t>& file, std::size_t at, std::uint32_t value) {
    // Keeps the write inside the file. A failed ASSERT returns from put_word only: the test is
    // marked as failed, the file stays as it was and the caller goes on.
    ASSERT_LE(at + 4, file.size());
    for (int k = 0; k < 4; ++k) file[at + k] = static_cast<std::uint8_t>(value >> (8 * k));
}

// For fields that are compared with an expected value: one changed word gives a wrong revision
// while the file keeps its size.
Change set_word(const std::string& path, std::size_t at, std::uint32_t value) {
    return [=](authoring::DemoDisc& demo) { put_word(file_of(demo, path), at, value); };
}

// The hero skin archive of the demo disc with its entries changed.
Change hero_skins(const std::function<void(std::vector<std::vector<std::uint8_t>>&)>& change) {
    return [=](authoring::DemoDisc& demo) {
        // The entries are built anew and not unpacked from the disc, so a change starts from
        // intact ones whatever happened to the archive.
        std::vector<std::vector<std::uint8_t>> entries = authoring::demo_hero_skin_entries();
        change(entries);
        // The whole container is written again, which keeps its directory in step with entries
        // that were dropped or changed in size.
        file_of(demo, "/ART/HEROSKIN.PAK") = authoring::write_pakk(entries);
    };
}

// One damaged disc, the level to load from it and how the run must end.
struct Row {
    const char* what;
    Change change;
    const char* level;
    std::string err;  // the last line of standard error
    // A failed load is the usual case; rows in which the host carries on without the damaged file
    // set 0.
    int code = 1;
};

// The last line, with its line feed; the lines before it are the load's fallbacks.
std::string last_line(const std::string& err) {
    // The search starts before the closing line feed, otherwise it would find that one. For
    // "a\nb\n" it begins at index 2, finds the feed at 1 and the result is "b\n". Texts shorter
    // than two characters are kept out, since size() - 2 would wrap around.
    const std::size_t start = err.size() < 2 ? std::string::npos : err.rfind('\n', err.size() - 2);
    // No earlier line feed means a single line, and the text is returned whole.
    return start == std::string::npos ? err : err.substr(start + 1);
}

// Builds a disc for each row, runs the host on it and compares the exit code and the last error
// line. Both are EXPECTs, so one bad row does not hide the ones after it.
void check(const std::vector<Row>& rows) {
    test::TempFolder dir;
    // Points LOCALAPPDATA at the temporary folder while the rows run, so the host does not see the
    // user's own folder there.
    test::ScopedEnv env("LOCALAPPDATA", dir.path().string());
    for (const Row& r : rows) {
        // The image has the same name each time and overwrites the one before. The change works on
        // a copy of the demo disc, so damage does not add up from row to row.
        const std::string disc = test::write_demo_disc(dir, r.change);
        const test::RunResult res = run_host({"pel_pc", disc, "--level", r.level, "--inspect"});
        EXPECT_EQ(res.code, r.code) << r.what;
        EXPECT_EQ(last_line(res.err), r.err) << r.what;
    }
}

// Starts the message of a run that ends with code 1. The rows about audio leave it out, because
// there the load continues.
const std::string kEngine = "Native engine: ";

// Missing and empty have texts of their own and are tried in pairs. The levels vary on purpose:
// /WAD/03.WAD fails without /LVL/LEVEL_01.REL, so the first level's module is needed for other
// levels as well.
TEST(DamagedDisc, AFileOfTheLevelLoadThatIsMissingOrEmptyIsNamed) {
    check({
        {"no hero skins", remove("/ART/HEROSKIN.PAK"), "/WAD/01.WAD",
         kEngine + "Disc image file is missing: /ART/HEROSKIN.PAK\n"},
        {"empty hero skins", empty("/ART/HEROSKIN.PAK"), "/WAD/01.WAD",
         kEngine + "Disc image file is empty: /ART/HEROSKIN.PAK\n"},
        {"no first level module", remove("/LVL/LEVEL_01.REL"), "/WAD/03.WAD",
         kEngine + "Disc image file is missing: /LVL/LEVEL_01.REL\n"},
        {"empty first level module", empty("/LVL/LEVEL_01.REL"), "/WAD/01.WAD",
         kEngine + "Disc image file is empty: /LVL/LEVEL_01.REL\n"},
        {"no help desk", remove("/HUD/HELPDAT.BIN"), "/WAD/01.WAD",
         kEngine + "Disc image file is missing: /HUD/HELPDAT.BIN\n"},
        {"empty help desk", empty("/HUD/HELPDAT.BIN"), "/WAD/02.WAD",
         kEngine + "Disc image file is empty: /HUD/HELPDAT.BIN\n"},
        {"no shared archive", remove("/SP.WAD"), "/WAD/01.WAD", kEngine + "Disc image file is missing: /SP.WAD\n"},
        {"empty shared archive", empty("/SP.WAD"), "/WAD/04.WAD", kEngine + "Disc image file is empty: /SP.WAD\n"},
        {"empty level archive", empty("/WAD/03.WAD"), "/WAD/03.WAD",
         kEngine + "Disc image file is empty: /WAD/03.WAD\n"},
        // The music is not needed: the load goes on in silence.
        {"no streamed music", remove("/VAGS.WAD"), "/WAD/01.WAD",
         "Audio unavailable: Missing streamed audio archive: /VAGS.WAD\n", 0},
        {"empty streamed music", empty("/VAGS.WAD"), "/WAD/01.WAD",
         "Audio unavailable: Disc image file is empty: /VAGS.WAD\n", 0},
    });
}

// The archive is listed with its full size but the image stops one byte too early, so the message
// must come from comparing the entry with the image's length.
TEST(DamagedDisc, ALevelArchivePastTheImagesEndIsNamed) {
    test::TempFolder dir;
    test::ScopedEnv env("LOCALAPPDATA", dir.path().string());
    // Without the archives after it /WAD/05.WAD is the image's last file; the image is cut inside it.
    const std::string disc = test::write_demo_disc(dir, [](authoring::DemoDisc& demo) {
        // rfind with position 0 tests for the prefix. Names of two digits sort as text in the
        // order of their numbers, so "greater than" removes the archives after 05 and nothing
        // outside /WAD/.
        std::erase_if(demo.files, [](const authoring::IsoFile& f) {
            return f.path.rfind("/WAD/", 0) == 0 && f.path > std::string("/WAD/05.WAD");
        });
    });
    std::uint64_t end = 0;
    {
        // The inner block destroys the image object before the file is resized, so the cut does
        // not happen under an open reader.
        IsoImage image;
        ASSERT_TRUE(image.open(disc));
        const IsoEntry* entry = image.find("/WAD/05.WAD");
        ASSERT_NE(entry, nullptr);
        // Offset just past the archive's last byte. The sector number is widened first so that the
        // product is computed in 64 bits. With sectors of 2048, sector 100 and 3000 bytes give
        // 207800.
        end = std::uint64_t{entry->lba} * kIsoSectorSize + entry->size;
        // Proves that the archive really is the last file: the image must end where its last
        // sector does. An end of 207800 rounds up to 208896. With another file behind it, the cut
        // below would remove that one as well.
        ASSERT_EQ(std::filesystem::file_size(disc), (end + kIsoSectorSize - 1) / kIsoSectorSize * kIsoSectorSize);
    }
    // Drops the padding and a single byte of the archive, the smallest cut that can be noticed.
    std::filesystem::resize_file(disc, end - 1);
    const test::RunResult res = run_host({"pel_pc", disc, "--level", "/WAD/05.WAD", "--inspect"});
    EXPECT_EQ(res.code, 1);
    EXPECT_EQ(last_line(res.err), kEngine + "Disc image file lies past the image's end: /WAD/05.WAD\n");
}

// The damage is graded to reach different checks: replaced bytes fail the header, a larger claimed
// size fails the unpacking, a flipped bit fails the checksum, and a zeroed asset reaches its own
// decoder. The archive stands at the end in brackets, while the asset's name comes before the text
// or inside the brackets, depending on who reports it.
TEST(DamagedDisc, AnArchivesMessageNamesTheArchiveAndItsAsset) {
    check({
        // Damage the unpacker finds: the same texts from every archive.
        {"shared archive not a WAD", replace("/SP.WAD", std::vector<std::uint8_t>(300, 7)), "/WAD/01.WAD",
         kEngine + "not a QVX! wad (in /SP.WAD)\n"},
        {"shared archive stream short", claim_more("/SP.WAD", 100), "/WAD/01.WAD",
         kEngine + "wozip: stream ended 100 bytes short (in /SP.WAD)\n"},
        {"level archive stream short", claim_more("/WAD/01.WAD", 100), "/WAD/01.WAD",
         kEngine + "wozip: stream ended 100 bytes short (in /WAD/01.WAD)\n"},
        {"global archive stream short", claim_more("/GLOBAL.WAD", 100), "/WAD/01.WAD",
         kEngine + "wozip: stream ended 100 bytes short (in /GLOBAL.WAD)\n"},  // at start-up
        {"shared archive checksum", [](auto& d) { file_of(d, "/SP.WAD")[52] ^= 1; }, "/WAD/01.WAD",
         kEngine + "Player WAD checksum mismatch (in /SP.WAD)\n"},
        // Damaged payloads behind a valid CRC: the asset and its archive follow the decoder's text.
        {"hero clips", damage_asset("/GLOBAL.WAD", "VandrelStdMaster.mb.anim"), "/WAD/01.WAD",
         kEngine + "Unsupported animation header (VandrelStdMaster.mb.anim in /GLOBAL.WAD)\n"},
        {"blaster model", damage_asset("/GLOBAL.WAD", "BlasterMaster.mb.ps2.gde"), "/WAD/01.WAD",
         kEngine + "BlasterMaster.mb.ps2.gde: Unsupported skinned GDE (in /GLOBAL.WAD)\n"},
        {"hero texture", damage_asset("/GLOBAL.WAD", "tex_2114584577.gim"), "/WAD/01.WAD",
         kEngine + "not a GIM (tex_2114584577.gim in /GLOBAL.WAD)\n"},
        {"effect texture", damage_asset("/GLOBAL.WAD", "fx_0.gim"), "/WAD/01.WAD",
         kEngine + "not a GIM (fx_0.gim in /GLOBAL.WAD)\n"},
        {"vendor clips", damage_asset("/SP.WAD", "VendorMaster.mb.anim"), "/WAD/01.WAD",
         kEngine + "Vendor: Unsupported animation header (in /SP.WAD)\n"},
        {"enemy model", damage_asset("/WAD/01.WAD", "CrabMaster.mb.ps2.gde"), "/WAD/01.WAD",
         kEngine + "Crab: Unsupported skinned GDE (in /WAD/01.WAD)\n"},
        {"guide model", damage_asset("/SP.WAD", "DemoGuide.mb.ps2.gde"), "/WAD/01.WAD",
         kEngine + "Unsupported skinned GDE (DemoGuide.mb.ps2.gde in /SP.WAD)\n"},
        {"level models", damage_asset("/WAD/02.WAD", "terrain.mb.gde"), "/WAD/02.WAD",
         kEngine + "no renderable GDE models found (in /WAD/02.WAD)\n"},
        {"help desk table", replace("/HUD/HELPDAT.BIN", {1, 2, 3, 4}), "/WAD/01.WAD",
         kEngine + "Not a supported LOC_DATA container (in /HUD/HELPDAT.BIN)\n"},
        {"hero skin directory", replace("/ART/HEROSKIN.PAK", {1, 2, 3, 4}), "/WAD/01.WAD",
         kEngine + "not a PAKK container (in /ART/HEROSKIN.PAK)\n"},
    });
}

// Here the unpacked or raw contents are readable but not what the program expects, so the texts
// come from the code that uses the data, and the file's name has to be added to them.
TEST(DamagedDisc, AMessageAboutAFilesContentsNamesTheFile) {
    check({
        // At start-up.
        {"HUD layout not HW3D", replace("/HUD/MAINHUD.W3D", {1, 2, 3, 4}), "/WAD/01.WAD",
         kEngine + "Unsupported/truncated HW3D layout (in /HUD/MAINHUD.W3D)\n"},
        {"HUD layout cut after its header",
         [](authoring::DemoDisc& d) {
             std::vector<std::uint8_t>& layout = file_of(d, "/HUD/MAINHUD.W3D");
             // The first 16 bytes survive, so the layout gets past the test that the row above
             // fails and breaks at a later read.
             layout.resize(16);
             put_word(layout, 8, 0);  // the length word agrees: the screen count lies past the end
         },
         "/WAD/01.WAD", kEngine + "HUD/media read exceeds asset (in /HUD/MAINHUD.W3D)\n"},
        {"title menu of another build", set_word("/LVL/FRONTEND.REL", 106396, 0), "/WAD/01.WAD",
         kEngine + "Frontend menu profile does not match this program (in /LVL/FRONTEND.REL)\n"},
        {"title menu label without a text",
         [](authoring::DemoDisc& d) {
             std::vector<std::uint8_t>& module = file_of(d, "/LVL/FRONTEND.REL");
             // A view of the module's own bytes. It stays usable because put_word changes bytes in
             // place and never resizes the vector.
             const ByteSpan bytes{module.data(), module.size()};
             // Two words are followed as offsets: the one at 199152 leads to a second, and that
             // one leads to the word to overwrite. Both are read before the write takes place.
             put_word(module, bytes.u32_at(bytes.u32_at(199152)), 0x7FFFFFF0u);  // the first item's label
         },
         "/WAD/01.WAD", kEngine + "Frontend menu label is absent from localization (in /LVL/FRONTEND.REL)\n"},
        {"New Game profile of another build", set_word("/LVL/FRONTEND.REL", 12336, 0), "/WAD/01.WAD",
         kEngine + "New Game reset profile does not match this frontend (in /LVL/FRONTEND.REL)\n"},
        // In a level load.
        {"level archive checksum", [](auto& d) { file_of(d, "/WAD/02.WAD")[52] ^= 1; }, "/WAD/02.WAD",
         kEngine + "WAD checksum mismatch (in /WAD/02.WAD)\n"},
        {"terrain model", damage_asset("/WAD/01.WAD", "terrain.mb.gde"), "/WAD/01.WAD",
         kEngine + "No decoded playable terrain in this WAD (in /WAD/01.WAD)\n"},
        {"crank model", damage_asset("/WAD/01.WAD", "crate.mb.gde"), "/WAD/01.WAD",
         kEngine + "Missing decoded mechanism rigid model (in /WAD/01.WAD)\n"},
        {"hero skin directory of 55 entries", hero_skins([](auto& entries) { entries.pop_back(); }), "/WAD/01.WAD",
         kEngine + "Unsupported hero skin directory (in /ART/HEROSKIN.PAK)\n"},
        {"hero of 111 bones",
         hero_skins([](auto& entries) {
             // Only this entry is exchanged and the number of entries stays the same, so the
             // directory is accepted and the complaint is about the model.
             entries[29] = authoring::demo_skinned_model(authoring::demo_hero_mesh_textures(), 111);
         }),
         "/WAD/01.WAD", kEngine + "Unexpected Vandrel model/animation revision (in /ART/HEROSKIN.PAK)\n"},
        {"weapon effects of another build", set_word("/LVL/LEVEL_01.REL", 595584, 0), "/WAD/02.WAD",
         kEngine + "Unsupported Pellamore weapon-effect table revision (in /LVL/LEVEL_01.REL)\n"},
        {"vendor price", set_word("/LVL/LEVEL_01.REL", kVendorAmmoPriceOffset, 0), "/WAD/01.WAD",
         kEngine + "Unsupported vendor ammo definition (in /LVL/LEVEL_01.REL)\n"},
        {"streamed music directory", replace("/VAGS.WAD", {1, 2, 3}), "/WAD/01.WAD",
         "Audio unavailable: Audio read exceeds asset (in /VAGS.WAD)\n", 0},
    });
}

// About 40 KB of packed zeros per archive that unpack to 300 MiB each: the run-long
// archive and the level's together would pass the budget, so the level's is refused
// before it is unpacked.
TEST(DamagedDisc, ALevelLoadStaysWithinItsUnpackedBudget) {
    test::TempFolder dir;
    test::ScopedEnv env("LOCALAPPDATA", dir.path().string());
    // Either archive alone stays below 512 MiB, but the two together need 600 MiB.
    const std::uint64_t big = 300ull << 20;
    const std::string disc = test::write_demo_disc(dir, [&](authoring::DemoDisc& demo) {
        for (const char* archive : {"/GLOBAL.WAD", "/WAD/01.WAD"}) {
            std::vector<std::uint8_t>& file = file_of(demo, archive);
            // The inflated archive is made from the current one and then takes its place on the
            // disc.
            file = authoring::inflate_wad(file, big);
        }
    });
    // A second folder is needed because both discs are written under the same file name; in the
    // first one the plain disc would overwrite the inflated one.
    test::TempFolder plain;
    // The image grows by less than 200 KiB although 600 MiB are claimed, so a limit on the packed
    // size could not catch it.
    EXPECT_LT(std::filesystem::file_size(disc), std::filesystem::file_size(test::write_demo_disc(plain)) + (200u << 10));
    const test::RunResult res = run_host({"pel_pc", disc, "--level", "/WAD/01.WAD", "--inspect"});
    EXPECT_EQ(res.code, 1);
    // The complete error output is compared, not just its last line, so no fallback may be
    // reported before the refusal.
    EXPECT_EQ(res.err, "Native engine: Archive /WAD/01.WAD would pass the 512 MiB budget of unpacked archives\n");
    // Another level fits beside the run-long archive.
    const test::RunResult other = run_host({"pel_pc", disc, "--level", "/WAD/02.WAD", "--inspect"});
    // Only /GLOBAL.WAD is inflated in this run, which leaves 212 MiB for the rest. It shows that
    // the budget looks at the sum and does not refuse a large archive as such.
    EXPECT_EQ(other.code, 0) << other.err;
}

}  // namespace
}  // namespace pel
