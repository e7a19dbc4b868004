/*
 * Reads the generated demo disc back through the format readers and checks that its pieces fit
 * together. Two tests open a finished ISO image, one fills a DemoDisc by hand to see that
 * add_demo_hud keeps what is already there, and one examines the typeface tables directly. Links
 * between files matter as much as their contents: menu labels must exist in the text table, the
 * new-game profile must name a WAD on the disc, and HUD elements must resolve to vertices through
 * the layout.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>

#include "authoring/demo_disc.h"
#include "authoring/demo_hud.h"
#include "authoring/demo_text_rel.h"
#include "authoring/demo_typeface.h"
#include "authoring/hud_writer.h"
#include "formats/bink.h"
#include "formats/frontend_images.h"
#include "formats/frontend_menu.h"
#include "formats/hud_assets.h"
#include "formats/hw3d.h"
#include "formats/loc_data.h"
#include "formats/media_chain.h"
#include "formats/wad.h"
#include "formats/menu_item_runs.h"
#include "tests/formats/disc_fixture.h"

// The front end, pause-menu runs and movie of the demo disc, read back from its image.
TEST(DemoHud, FrontEndMenusAndMovieReadBack) {
    pel::IsoImage iso;
    ASSERT_TRUE(pel::testing::open_disc(iso, pel::authoring::build_demo_disc().files));
    std::string err;

    const auto module = iso.read_file("/LVL/FRONTEND.REL");
    // A view into module, which has to stay alive while the menu, profile and picture readers
    // below use it.
    const pel::ByteSpan frontend{module.data(), module.size()};
    pel::MenuList menu;
    ASSERT_TRUE(pel::read_frontend_menu(frontend, menu, &err)) << err;
    ASSERT_EQ(menu.items.size(), 4u);
    const auto localdat = iso.read_file("/HUD/LOCALDAT.BIN");
    pel::LocTable texts;
    ASSERT_TRUE(pel::read_loc_data({localdat.data(), localdat.size()}, texts, &err)) << err;
    // The menu holds text ids rather than strings, so a label missing from LOCALDAT.BIN would
    // leave an item without words.
    for (const pel::MenuItem& item : menu.items) EXPECT_NE(texts.find(item.label), nullptr) << item.label;
    EXPECT_EQ(texts.find(menu.items[0].label)->text, "NEW GAME");
    EXPECT_EQ(menu.items[0].action, 98u);

    pel::NewGameProfile profile;
    ASSERT_TRUE(pel::read_new_game_profile(frontend, profile, &err)) << err;
    char level[32];
    // The level number is padded to two digits to form the path: level 1 gives /WAD/01.WAD.
    std::snprintf(level, sizeof level, "/WAD/%02u.WAD", profile.level);
    EXPECT_NE(iso.find(level), nullptr) << level;
    EXPECT_STREQ(level, "/WAD/01.WAD");

    std::vector<pel::NamedImage> pictures;
    ASSERT_TRUE(pel::read_frontend_images(frontend, pictures, &err)) << err;
    ASSERT_EQ(pictures.size(), 4u);
    EXPECT_EQ(pictures[0].name, "title_logo.gim");
    EXPECT_EQ(pictures[0].image.width, 64u);
    // The title background's halves, found by their names.
    EXPECT_EQ(pictures[2].name, "title_l_hiresfrontend.gim");
    EXPECT_EQ(pictures[3].name, "title_r_hiresfrontend.gim");
    // Four bytes make one RGBA pixel, so this compares the first pixel of the right half with its
    // authored colour.
    EXPECT_EQ(std::vector<std::uint8_t>(pictures[3].image.rgba.begin(), pictures[3].image.rgba.begin() + 4),
              std::vector<std::uint8_t>(pel::authoring::kDemoTitleRight.begin(), pel::authoring::kDemoTitleRight.end()));

    const auto w3d = iso.read_file("/HUD/MAINHUD.W3D");
    pel::HudLayout layout;
    ASSERT_TRUE(pel::read_hw3d({w3d.data(), w3d.size()}, layout, &err)) << err;

    const auto rel = iso.read_file("/LVL/LEVEL_01.REL");
    std::vector<pel::MenuList> runs;
    // The scan takes the decoded layout as well as the module bytes, so MAINHUD.W3D has to be read
    // first.
    ASSERT_TRUE(pel::scan_menu_item_runs({rel.data(), rel.size()}, layout, runs));
    const auto want = pel::authoring::demo_pause_menu_runs();
    // Stops the test on a different number of runs, since the loops index both lists by the same r
    // and i.
    ASSERT_EQ(runs.size(), want.size());
    for (std::size_t r = 0; r < runs.size(); ++r) {
        ASSERT_EQ(runs[r].items.size(), want[r].size());
        for (std::size_t i = 0; i < want[r].size(); ++i) {
            EXPECT_EQ(runs[r].items[i].key, want[r][i].id);
            EXPECT_NE(texts.find(runs[r].items[i].key), nullptr);
        }
    }

    pel::MovieInfo movie;
    ASSERT_TRUE(pel::probe_bink_movie(iso, pel::authoring::kDemoMoviePath, movie, err)) << err;
    EXPECT_EQ(movie.width, 480u);
    EXPECT_EQ(movie.frames, 150u);
}

// The extent of an element's shape where its screen draws it: x0, y0, x1, y1.
struct Extent {
    // Starts inside out so that the first vertex replaces all four sides. Vertices (3, 4) and (10,
    // 2) give 3, 4, 3, 4 and then 3, 2, 10, 4.
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
};

// Resolves the element to its placed vertices and grows a box round them. A failed or empty result
// is reported but does not stop the caller, which then gets the inside-out box.
Extent extent_of(const pel::HudLayout& layout, std::uint32_t element) {
    std::vector<pel::HudVertex> v;
    std::string err;
    EXPECT_TRUE(layout.resolve_reference(element, v, &err)) << element << ": " << err;
    EXPECT_FALSE(v.empty()) << "element " << element << " draws nothing";
    Extent e;
    for (const pel::HudVertex& p : v)
        e = {std::min(e.x0, p.x), std::min(e.y0, p.y), std::max(e.x1, p.x), std::max(e.y1, p.y)};
    return e;
}

// The in-game HUD's screens as the demo disc holds them. Screen 7 is the top band the HUD's
// icons, counters and bars stand in, with the plates behind them: every piece of it lies in the
// band. Screen 15 frames the two icons: each of its pieces, placed through its reference chain,
// stands round the weapon icon (22 x 22 at (22, 18)) or the bolt icon (28 x 22 at (458, 18)).
TEST(DemoHud, HudScreensHoldOnlyPiecesOfTheirOwn) {
    pel::IsoImage iso;
    ASSERT_TRUE(pel::testing::open_disc(iso, pel::authoring::build_demo_disc().files));
    const auto w3d = iso.read_file("/HUD/MAINHUD.W3D");
    pel::HudLayout layout;
    std::string err;
    ASSERT_TRUE(pel::read_hw3d({w3d.data(), w3d.size()}, layout, &err)) << err;
    // Makes the indexing of screens 7 and 15 below valid.
    ASSERT_GT(layout.screens.size(), 17u);

    const std::vector<std::uint32_t>& band_screen = layout.screens[7];
    ASSERT_FALSE(band_screen.empty());
    // The first element of screen 7 serves as the band itself, and the rest of the screen is
    // measured against it. The loop below includes it too, which passes because those comparisons
    // allow equality.
    const Extent band = extent_of(layout, band_screen[0]);
    EXPECT_EQ(band.x0, 0.0f);
    EXPECT_EQ(band.y0, 0.0f);
    EXPECT_EQ(band.x1, 480.0f);
    EXPECT_LE(band.y1, 40.0f);  // the counters and bars end at y 32
    for (const std::uint32_t element : band_screen) {
        const Extent e = extent_of(layout, element);
        EXPECT_GE(e.x0, band.x0) << element;
        EXPECT_GE(e.y0, band.y0) << element;
        EXPECT_LE(e.x1, band.x1) << element;
        EXPECT_LE(e.y1, band.y1) << element;
    }

    struct Icon { float cx, cy, w, h; int framed; };
    // Centre, size and a tally of frames found. The weapon icon covers x 11 to 33 and y 7 to 29,
    // the bolt icon x 444 to 472 and y 7 to 29.
    Icon icons[] = {{22, 18, 22, 22, 0}, {458, 18, 28, 22, 0}};
    for (const std::uint32_t element : layout.screens[15]) {
        EXPECT_EQ(layout.elements[element].type, pel::kHudElementReference) << element;
        const Extent e = extent_of(layout, element);
        // A frame belongs to the icon whose centre it shares exactly. A box from x 9 to 35 has its
        // centre at 22 and so matches the weapon icon if its y centre is 18.
        Icon* framed = nullptr;
        for (Icon& icon : icons)
            if ((e.x0 + e.x1) / 2 == icon.cx && (e.y0 + e.y1) / 2 == icon.cy) framed = &icon;
        ASSERT_NE(framed, nullptr) << "element " << element << " frames no icon";
        ++framed->framed;
        // Strict comparisons: a frame that only touches the icon's edge on some side fails,
        // because it has to stand outside it all round.
        EXPECT_LT(e.x0, framed->cx - framed->w / 2) << element;
        EXPECT_GT(e.x1, framed->cx + framed->w / 2) << element;
        EXPECT_LT(e.y0, framed->cy - framed->h / 2) << element;
        EXPECT_GT(e.y1, framed->cy + framed->h / 2) << element;
        EXPECT_LE(e.y1, band.y1) << element;
    }
    // With the match demanded above, one frame for each icon means that screen 15 holds exactly
    // two pieces.
    for (const Icon& icon : icons) EXPECT_EQ(icon.framed, 1) << icon.cx;
}

// The HUD pieces go into the files other parts of the demo disc already wrote.
TEST(DemoHud, ExtendsFilesAlreadyOnTheDisc) {
    using namespace pel::authoring;
    DemoDisc disc;
    // Just three bytes, so the checks below can show that the file grows to the end of the font
    // metrics and keeps its first byte.
    disc.add("/ZORQ_512.01", {'E', 'L', 'F'});
    disc.add("/LVL/LEVEL_01.REL", demo_level01_rel());
    disc.add("/HUD/LOCALDAT.BIN", demo_localdat());
    disc.add_asset("/GLOBAL.WAD", 0, {7, "C:\\pel\\fx\\spark.gim", {1, 2, 3}}, "global");
    // A separate copy to compare with, as the disc's own module is changed by the HUD runs.
    const auto level_before = demo_level01_rel();
    add_demo_hud(disc);
    disc.finish();
    // Returns a view into disc.files, valid while that list and its data stay unchanged. An
    // unknown path gives an empty span, which the size checks and readers below then report.
    auto file = [&](const std::string& path) {
        for (const IsoFile& f : disc.files)
            if (f.path == path) return pel::ByteSpan{f.data.data(), f.data.size()};
        return pel::ByteSpan{};
    };
    std::string err;

    const pel::ByteSpan exe = file("/ZORQ_512.01");
    EXPECT_EQ(exe.u8_at(0), 'E');
    EXPECT_EQ(exe.size, pel::kFontMetricsAt + pel::kFontMetricsSize);

    const pel::ByteSpan rel = file("/LVL/LEVEL_01.REL");
    // The runs are written inside the existing module, so its length must not change, and the word
    // at 2035748 must keep its earlier value.
    EXPECT_EQ(rel.size, level_before.size());
    const pel::ByteSpan before{level_before.data(), level_before.size()};
    EXPECT_EQ(rel.u32_at(2035748), before.u32_at(2035748));
    pel::HudLayout layout;
    const auto w3d = write_hw3d(demo_hud_layout());
    ASSERT_TRUE(pel::read_hw3d({w3d.data(), w3d.size()}, layout, &err));
    std::vector<pel::MenuList> runs;
    ASSERT_TRUE(pel::scan_menu_item_runs(rel, layout, runs));
    EXPECT_EQ(runs.size(), demo_pause_menu_runs().size());

    pel::LocTable texts;
    ASSERT_TRUE(pel::read_loc_data(file("/HUD/LOCALDAT.BIN"), texts, &err)) << err;
    ASSERT_EQ(texts.languages.size(), 2u);
    for (std::uint64_t language = 0; language < 2; ++language) {
        // Text 186 comes from demo_localdat and the screen texts from the HUD, so finding both in
        // each language shows that the tables were merged, not replaced.
        EXPECT_NE(texts.find(186, language), nullptr);
        for (const auto& [id, text] : demo_screen_texts()) EXPECT_NE(texts.find(id, language), nullptr) << id;
    }

    const pel::ByteSpan wad = file("/GLOBAL.WAD");
    pel::WadHeader header;
    std::vector<std::uint8_t> payload;
    // Fills header as well as payload; the chain reader below needs the header's sections to find
    // the assets.
    ASSERT_TRUE(pel::read_wad_payload(wad, header, payload, &err)) << err;
    std::vector<pel::MediaAsset> assets;
    ASSERT_TRUE(pel::read_media_chain({payload.data(), payload.size()}, header.sections(), assets, &err)) << err;
    // The asset added by hand stays first and the two HUD assets follow it.
    ASSERT_EQ(assets.size(), 3u);
    EXPECT_EQ(assets[0].name, "C:\\pel\\fx\\spark.gim");
    EXPECT_EQ(assets[1].name, kHudIconsAssetName);
    EXPECT_EQ(assets[2].name, kHudTypefaceAssetName);
}

// The typeface has a glyph of its own for every printable ASCII code, within its
// width and the 15 rows the HUD draws, and proportional widths.
TEST(DemoHud, TypefaceHasAGlyphForEveryPrintableCode) {
    using namespace pel::authoring;
    const DemoTypeface& face = demo_typeface();
    // The cast to an unsigned byte keeps the index from going negative where char is signed. Each
    // code has four bytes of metrics, with the width at offset 2.
    const auto width = [&](char c) { return face.metrics[4 * static_cast<std::uint8_t>(c) + 2]; };
    std::set<std::vector<std::uint8_t>> glyphs;
    for (std::uint32_t c = 0; c < 256; ++c) {
        const std::uint32_t w = face.metrics[4 * c + 2];
        std::vector<std::uint8_t> cell;
        // Lit pixels within the glyph's width and first 15 rows count as inked, any others as
        // outside. Row 15 is therefore always outside.
        std::size_t inked = 0, outside = 0;
        for (std::uint32_t y = 0; y < 16; ++y)
            for (std::uint32_t x = 0; x < 16; ++x) {
                // The sheet is 256 pixels wide, with 16 cells of 16 x 16 in a row. 'A' is 65, so
                // it sits in column 1 of row 4 and its first pixel is 64 * 256 + 16 = 16400.
                const std::uint8_t level = face.levels[(16 * (c / 16) + y) * 256 + 16 * (c % 16) + x];
                cell.push_back(level);
                (x < w && y < 15 ? inked : outside) += level != 0;
            }
        EXPECT_EQ(outside, 0u) << c;
        // With a width of 0 no pixel can count as inked, so the check on outside has already shown
        // that the cell is blank.
        if (c < 0x20 || c > 0x7E) {
            EXPECT_EQ(w, 0u) << c;
            continue;
        }
        EXPECT_EQ(face.metrics[4 * c + 0], w + 1) << c;  // the advance
        EXPECT_EQ(face.metrics[4 * c + 3], kTypefaceRise) << c;
        // A space has no ink but still needs a width to move the text on; it skips the ink and
        // uniqueness checks below.
        if (c == ' ') {
            EXPECT_EQ(inked, 0u);
            EXPECT_GE(w, 2u);
            continue;
        }
        EXPECT_GT(inked, 2u) << static_cast<char>(c);
        // The insert fails if an earlier code has exactly the same 256 levels.
        EXPECT_TRUE(glyphs.insert(cell).second) << static_cast<char>(c) << " looks like another glyph";
    }
    EXPECT_LT(width('i'), width('n'));
    EXPECT_LT(width('n'), width('W'));
    EXPECT_LT(width('.'), width('0'));
    EXPECT_EQ(width('0'), width('8'));  // figures line up in columns
}
