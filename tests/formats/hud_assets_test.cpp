/*
 * Loads the HUD layout, icons, typeface, font metrics and weapon values from a demo disc built in
 * memory, and compares the result with the constants and pictures the disc was made from. The
 * other discs are copies of that one with single files removed or replaced, opened as an ISO image
 * through load. The failure cases compare whole messages, including the file they name, and also
 * run through an ArchiveSource that decodes the archives itself. One test hands the same tree to
 * external ISO tools, if installed, so that the reader also meets images it did not get from this
 * writer.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "authoring/byte_writer.h"
#include "authoring/demo_disc.h"
#include "authoring/demo_hud.h"
#include "authoring/demo_typeface.h"
#include "authoring/gim_writer.h"
#include "authoring/hud_writer.h"
#include "authoring/hw3d_writer.h"
#include "authoring/wad_writer.h"
#include "formats/hud_assets.h"
#include "tests/formats/disc_fixture.h"

namespace {

using namespace pel::authoring;

// Built on first use and then shared by all tests in the process. It is const, so a test that
// needs a different disc copies it first.
const DemoDisc& demo() {
    static const DemoDisc disc = build_demo_disc();
    return disc;
}

// Gives an empty vector when the disc has no such path.
std::vector<std::uint8_t> demo_file(const std::string& path) {
    for (const IsoFile& f : demo().files)
        if (f.path == path) return f.data;
    return {};
}

// Builds and opens the image from disc.files and then loads from it. Both steps report through
// err, so a disc that cannot be opened shows up as a message no test expects.
bool load(const DemoDisc& disc, pel::HudAssets& hud, std::string& err) {
    pel::IsoImage iso;
    if (!pel::testing::open_disc(iso, disc.files)) {
        err = "cannot open test disc";
        return false;
    }
    return pel::load_hud_assets(iso, hud, err);
}

// A disc tree written as files under a folder, for an external ISO tool.
std::filesystem::path write_tree(const DemoDisc& disc) {
    const auto root = pel::testing::temp_path("tree");
    for (const IsoFile& f : disc.files) {
        // Disc paths start with a slash. It has to be dropped, because joining an absolute path to
        // root would discard root and write outside the temporary folder.
        const auto path = root / f.path.substr(1);
        std::filesystem::create_directories(path.parent_path());
        pel::testing::write_bytes(path, f.data);
    }
    return root;
}

// command -v is built into the shell, which std::system starts, so the lookup does not run the
// tool itself.
bool have(const char* tool) { return std::system((std::string("command -v ") + tool + " > /dev/null 2>&1").c_str()) == 0; }

// A failed ASSERT returns from this helper only, so the calling test carries on after it.
void expect_demo_hud(const pel::HudAssets& hud) {
    EXPECT_EQ(hud.layout.screens.size(), kDemoHudScreens);
    EXPECT_EQ(hud.layout.elements.size(), kDemoHudElements);
    EXPECT_EQ(hud.icons.size(), kDemoHudIcons);
    EXPECT_EQ(hud.weapon_icon, 94u);
    EXPECT_EQ(hud.ammo, 40);
    EXPECT_EQ(hud.font_metrics, demo_font_metrics());
    ASSERT_EQ(hud.typeface.width, 256u);
    ASSERT_EQ(hud.typeface.height, 256u);
    // Magenta (corners of every icon, the typeface's ground) is transparent black.
    for (const pel::GimImage& icon : hud.icons) {
        ASSERT_EQ(icon.width, 16u);
        // The first four bytes are the top left corner pixel, red, green, blue and alpha.
        for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(icon.rgba[i], 0) << i;
        EXPECT_EQ(icon.rgba[4 + 3], 255);  // the next pixel is opaque
    }
    // The typeface's ground is transparent black; a coverage level is white at its alpha
    // (the disc's 128 is opaque, below it doubled).
    const DemoTypeface& face = demo_typeface();
    // Mismatches are counted and checked once, so a single wrong rule does not print a failure for
    // each texel of a 256 x 256 picture.
    std::size_t mismatched = 0;
    for (std::size_t t = 0; t < face.levels.size(); ++t) {
        const std::uint8_t level = face.levels[t];
        const std::uint8_t a = typeface_level_alpha(level);
        const std::uint8_t c = level == 0 ? 0 : 255;
        // A level whose alpha is 64 becomes white at 128, one at 128 becomes white at 255, and
        // level 0 is zero in all four channels.
        const std::uint8_t want[4] = {c, c, c, static_cast<std::uint8_t>(level == 0 ? 0 : a >= 128 ? 255 : 2 * a)};
        mismatched += std::memcmp(&hud.typeface.rgba[4 * t], want, 4) != 0;
    }
    EXPECT_EQ(mismatched, 0u);
    EXPECT_EQ(hud.layout.elements[72].type, pel::kHudElementBox);
}

}  // namespace

TEST(HudAssets, LoadsDemoDiscWrittenByOurWriter) {
    pel::HudAssets hud;
    EXPECT_EQ(hud.preview_screen, -1);
    hud.preview_screen = 3;  // the host's field survives the load
    std::string err = "stale";
    ASSERT_TRUE(load(demo(), hud, err)) << err;
    EXPECT_EQ(err, "");
    expect_demo_hud(hud);
    EXPECT_EQ(hud.preview_screen, 3);
}

TEST(HudAssets, LoadsDemoDiscWrittenByIsoTools) {
    struct Tool { const char* name; const char* command; };
    // The first %s takes the image to create and the second the folder to read; the snprintf call
    // below passes them in that order.
    const Tool tools[] = {{"xorriso", "xorriso -as mkisofs -quiet -V PEL_DEMO -o '%s' '%s' > /dev/null 2>&1"},
                          {"genisoimage", "genisoimage -quiet -V PEL_DEMO -o '%s' '%s' > /dev/null 2>&1"}};
    const auto tree = write_tree(demo());
    int used = 0;
    for (const Tool& t : tools) {
        // Tools that are not installed are passed over, and the test counts as skipped only when
        // neither one ran.
        if (!have(t.name)) continue;
        SCOPED_TRACE(t.name);
        const auto image = pel::testing::temp_path(std::string(t.name) + ".iso");
        char command[1024];
        std::snprintf(command, sizeof command, t.command, image.c_str(), tree.c_str());
        ASSERT_EQ(std::system(command), 0) << command;
        pel::IsoImage iso;
        std::string err;
        ASSERT_TRUE(iso.open(image.string(), &err)) << err;
        pel::HudAssets hud;
        ASSERT_TRUE(pel::load_hud_assets(iso, hud, err)) << err;
        expect_demo_hud(hud);
        std::filesystem::remove(image);
        ++used;
    }
    std::filesystem::remove_all(tree);
    if (used == 0) GTEST_SKIP() << "neither xorriso nor genisoimage is installed";
}

TEST(HudAssets, WeaponValuesOfTheLevelModule) {
    const std::uint32_t icons = kDemoHudIcons;
    // size is the module's length in bytes, with 0 for no module at all. want_ammo and want_icon
    // are the values after the load, whether it succeeds or not.
    struct Row { const char* what; std::size_t size; std::int32_t ammo; std::uint32_t icon; bool ok; std::int32_t want_ammo; std::uint32_t want_icon; };
    // A module too short for the values is accepted and leaves 40 and 94, while a complete one
    // with bad values is an error. Ammo is accepted at 1 and 10000 and refused at 0 and 10001; the
    // icon number may equal the icon count but not exceed it.
    const Row rows[] = {
        {"module one byte short keeps the defaults", pel::kHudValuesEnd - 1, 12, 3, true, 40, 94},
        {"no module keeps the defaults", 0, 0, 0, true, 40, 94},
        {"values read", pel::kHudValuesEnd, 12, 3, true, 12, 3},
        {"icon equal to the icon count", pel::kHudValuesEnd, 10000, icons, true, 10000, icons},
        {"ammo 1", pel::kHudValuesEnd, 1, 1, true, 1, 1},
        {"ammo 0", pel::kHudValuesEnd, 0, 3, false, 40, 94},
        {"ammo 10001", pel::kHudValuesEnd, 10001, 3, false, 40, 94},
        {"negative ammo", pel::kHudValuesEnd, -5, 3, false, 40, 94},
        {"icon 0", pel::kHudValuesEnd, 12, 0, false, 40, 94},
        {"icon past the icons", pel::kHudValuesEnd, 12, icons + 1, false, 40, 94},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        DemoDisc disc = demo();
        // The module is taken out first, so the disc has either the one built below or none.
        std::erase_if(disc.files, [](const IsoFile& f) { return f.path == "/LVL/LEVEL_01.REL"; });
        if (r.size) {
            ByteWriter rel;
            rel.zeros(r.size);
            rel.put_u32(pel::kHudAmmoAt, static_cast<std::uint32_t>(r.ammo));
            // In the module that is one byte short the icon word is left out, as it does not fit.
            if (r.size >= pel::kHudValuesEnd) rel.put_u32(pel::kHudWeaponIconAt, r.icon);
            rel.bytes.resize(r.size);
            disc.add("/LVL/LEVEL_01.REL", rel.bytes);
        }
        pel::HudAssets hud;
        // 777 is not expected in any row, so the loader must set ammo itself; after a failure too
        // it has to be back at 40.
        hud.ammo = 777;
        std::string err;
        EXPECT_EQ(load(disc, hud, err), r.ok) << err;
        if (!r.ok) {
            EXPECT_EQ(err, "Unsupported retail weapon HUD data (in /LVL/LEVEL_01.REL)");
            // Nothing half-loaded is left behind.
            EXPECT_TRUE(hud.layout.elements.empty());
            EXPECT_TRUE(hud.icons.empty());
            EXPECT_TRUE(hud.typeface.rgba.empty());
        }
        EXPECT_EQ(hud.ammo, r.want_ammo);
        EXPECT_EQ(hud.weapon_icon, r.want_icon);
    }
}

TEST(HudAssets, Failures) {
    // A layout with the given counts and nothing else of interest: all elements are equal boxes
    // and each screen shows element 0.
    auto layout_of = [](std::uint32_t screens, std::uint32_t elements) {
        Hw3dLayout l;
        l.elements.assign(elements, hw3d_box({0, 0}, {4, 4}));
        l.screens.assign(screens, {0});
        return write_hw3d(l);
    };
    // The typeface is the last of the media files in section 0, so dropping the last entry leaves
    // an archive with icons only.
    auto global_with = [](std::vector<std::vector<std::uint8_t>> icons, bool typeface) {
        LevelSections sections;
        sections[0] = hud_media_files(icons, demo_hud_typeface());
        if (!typeface) sections[0].pop_back();
        return write_level_wad(sections, "global");
    };
    auto shared_global = [] {
        // The icon pack's size stretched over the typeface after it.
        LevelSections sections;
        sections[0] = hud_media_files(demo_hud_icons(), demo_hud_typeface());
        LevelPayload p = write_level_payload(sections);
        const std::uint32_t first = p.offsets[0][0];
        ByteWriter w{std::move(p.bytes)};
        // The new size reaches from the first asset's offset to the end of the payload, so the
        // range covers all that follows it.
        w.put_u32(first - 192 + 104, static_cast<std::uint32_t>(w.size() - first));
        return write_wad(p.words, w.bytes, "global");
    };
    auto icons = demo_hud_icons();
    auto broken_icons = icons;
    // Cut to 40 bytes, this icon no longer passes as a GIM, while the other icons stay whole.
    broken_icons[5].resize(40);
    auto exe = demo_file("/ZORQ_512.01");
    // One byte less than the font metrics need, counted from their fixed place in the executable.
    exe.resize(pel::kFontMetricsAt + pel::kFontMetricsSize - 1);
    auto cut_layout = [] {
        // The header alone, its length word saying so: the screen count lies past the end.
        ByteWriter w{demo_file("/HUD/MAINHUD.W3D")};
        w.bytes.resize(16);
        // The length word counts the bytes after the first 16, so 0 is right for this cut. The
        // length check passes and the failure comes from reading the screen count.
        w.put_u32(8, 0);
        return w.bytes;
    };
    // A message about a file's contents names the file.
    const std::string in_layout = " (in /HUD/MAINHUD.W3D)", in_global = " (in /GLOBAL.WAD)";
    const std::string kMissing = "Retail HUD font/icons/USA font metrics are missing";
    const std::string kLacks = "Retail HUD layout lacks the in-game screens/elements";
    struct Row { const char* what; std::string path; std::vector<std::uint8_t> data; std::string message; };  // "": loads
    // Empty data removes the file instead of replacing it. Pairs of rows sit on both sides of a
    // minimum: 17 and 18 screens, 73 and 74 elements, 93 and 94 icons.
    const Row rows[] = {
        {"no layout", "/HUD/MAINHUD.W3D", {}, "Disc image file is missing: /HUD/MAINHUD.W3D"},
        {"no global archive", "/GLOBAL.WAD", {}, "Disc image file is missing: /GLOBAL.WAD"},
        {"layout not HW3D", "/HUD/MAINHUD.W3D", {1, 2, 3, 4}, "Unsupported/truncated HW3D layout" + in_layout},
        {"layout cut after its header", "/HUD/MAINHUD.W3D", cut_layout(), "HUD/media read exceeds asset" + in_layout},
        {"17 screens", "/HUD/MAINHUD.W3D", layout_of(17, kDemoHudElements), kLacks + in_layout},
        {"73 elements", "/HUD/MAINHUD.W3D", layout_of(18, 73), kLacks + in_layout},
        {"18 screens and 74 elements", "/HUD/MAINHUD.W3D", layout_of(18, 74), ""},
        {"no typeface", "/GLOBAL.WAD", global_with(icons, false), kMissing + in_global},
        {"93 icons", "/GLOBAL.WAD", global_with({icons.begin(), icons.begin() + 93}, true), kMissing + in_global},
        {"94 icons", "/GLOBAL.WAD", global_with({icons.begin(), icons.begin() + 94}, true), ""},
        {"broken icon", "/GLOBAL.WAD", global_with(broken_icons, true), "not a GIM" + in_global},
        {"media assets that share bytes", "/GLOBAL.WAD", shared_global(), "Retail HUD media assets overlap" + in_global},
        {"short boot executable", "/ZORQ_512.01", exe, kMissing + " (in /ZORQ_512.01)"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        DemoDisc disc = demo();
        if (r.data.empty()) std::erase_if(disc.files, [&](const IsoFile& f) { return f.path == r.path; });
        else disc.add(r.path, r.data);
        pel::HudAssets hud;
        std::string err;
        EXPECT_EQ(load(disc, hud, err), r.message.empty());
        EXPECT_EQ(err, r.message);
        // The same through an archive source.
        pel::IsoImage iso;
        ASSERT_TRUE(pel::testing::open_disc(iso, disc.files));
        // The source returns a pointer to kept, so kept has to outlive the lambda. Each call
        // decodes into the same object, which replaces the payload handed out before.
        pel::ArchivePayload kept;
        const pel::ArchiveSource source = [&](const std::string& path, std::string* e) -> const pel::ArchivePayload* {
            std::vector<std::uint8_t> file;
            if (!iso.read_file(path, file, e)) return nullptr;
            return pel::read_wad_payload({file.data(), file.size()}, kept.header, kept.bytes, e) ? &kept : nullptr;
        };
        pel::HudAssets through_source;
        // err still has the first load's message, which would hide a missing one here.
        err.clear();
        EXPECT_EQ(pel::load_hud_assets(iso, through_source, err, &source), r.message.empty());
        EXPECT_EQ(err, r.message);
    }
}

TEST(HudAssets, ClearMagentaWhateverTheAlpha) {
    pel::GimImage image;
    image.width = 4;
    image.height = 1;
    // The first two pixels are magenta with alpha 255 and 0, and both are cleared. The others miss
    // it by one step, in green or in red, and must stay as they are.
    image.rgba = {255, 0, 255, 255, 255, 0, 255, 0, 255, 1, 255, 255, 254, 0, 255, 255};
    pel::clear_magenta(image);
    EXPECT_EQ(image.rgba, (std::vector<std::uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 255, 1, 255, 255, 254, 0, 255, 255}));
}
