/*
 * Checks what LevelLoop::load makes of a disc and a level: the level number, the named
 * destinations, the ammo price, and the vendors, checkpoints, tutorials and movie triggers read
 * from placements. Most tests build a file list and a level, load once and compare the loop's
 * fields. The failure cases spoil one file or path at a time and compare the message. Good and bad
 * placements are mixed in one level, because a bad one is dropped without failing the load.
 */
#include <cmath>

#include "tests/level_loop/level_loop_fixture.h"

namespace pel::test {
namespace {

TEST(LevelLoopLoad, DestinationsAreNamedAndSortedByPath) {
    LoopDisc d(loop_files({"/WAD/16.WAD", "/WAD/05.WAD", "/WAD/00.WAD", "/WAD/105.WAD", "/WAD/01.WAD", "/WAD/20.WAD",
                           "/WAD/12.WAD", "/WAD/X1.WAD", "/WAD/02.WAD", "/WAD/215.WAD"}));
    LoopLevel level;
    LevelLoop loop;
    // Filled beforehand to show that a successful load clears the message.
    std::string error = "stale";
    ASSERT_TRUE(d.load(loop, level.data, error)) << error;
    EXPECT_TRUE(error.empty());
    EXPECT_EQ(loop.level_number, 1u);
    struct Want { std::int32_t number; const char* path; const char* name; };
    // The order is that of the paths as text, so 105 stands before 12. 00.WAD and X1.WAD are on
    // the disc but give no destination. Arena numbers are the level number minus 15: 105 gives 90,
    // and 12 gives -3, which is printed unsigned as 4294967293.
    const Want want[] = {
        {1, "/WAD/01.WAD", "Brumwick Flats"},
        {2, "/WAD/02.WAD", "Ossary Reach"},
        {5, "/WAD/05.WAD", "05"},  // no text 190: the digits stay
        {105, "/WAD/105.WAD", "Multiplayer arena 90 (co-op)"},
        {12, "/WAD/12.WAD", "Multiplayer arena 4294967293"},
        {16, "/WAD/16.WAD", "Multiplayer arena 1"},
        {20, "/WAD/20.WAD", "Multiplayer lobby"},
        {215, "/WAD/215.WAD", "Multiplayer arena 200 (co-op)"},
    };
    ASSERT_EQ(loop.destinations.size(), std::size(want));
    for (std::size_t i = 0; i < std::size(want); ++i) {
        EXPECT_EQ(loop.destinations[i].number, want[i].number) << i;
        EXPECT_EQ(loop.destinations[i].path, want[i].path) << i;
        EXPECT_EQ(loop.destinations[i].name, want[i].name) << i;
    }
}

TEST(LevelLoopLoad, SpecialDestinationNames) {
    // With an empty table these names cannot come from the disc's texts, and level 3, which needs
    // one, falls back to its digits.
    const LocTable none;
    EXPECT_EQ(destination_name(15, "/WAD/15.WAD", "15", none), "Zarazer - Giant Gorbu");
    EXPECT_EQ(destination_name(21, "/WAD/21.WAD", "21", none), "Zazodoz - Giant Gorbu");
    EXPECT_EQ(destination_name(22, "/WAD/22.WAD", "22", none), "Dareziv - Skyboard race");
    EXPECT_EQ(destination_name(23, "/WAD/23.WAD", "23", none), "Medical Outpost - Skyboard race");
    EXPECT_EQ(destination_name(24, "/WAD/024.WAD", "024", none), "Quorrel Treehouse (co-op)");
    EXPECT_EQ(destination_name(3, "/WAD/003.WAD", "003", none), "003");  // no suffix for campaign levels
}

TEST(LevelLoopLoad, LevelNumberFromTheWadPath) {
    struct Case { const char* path; bool ok; std::uint32_t number; };
    // The number is read from the first two characters after /WAD/, so 101 gives 10, and 5X stops
    // at the letter and gives 5. Names of one or four characters are refused, as are a leading
    // letter, another directory and another extension. Destinations differ: there 105 keeps all
    // its digits.
    const Case cases[] = {{"/WAD/01.WAD", true, 1},   {"/WAD/101.WAD", true, 10}, {"/WAD/5X.WAD", true, 5},
                          {"/WAD/5.WAD", false, 0},   {"/WAD/X5.WAD", false, 0},  {"/LVL/01.WAD", false, 0},
                          {"/WAD/01.BIN", false, 0},  {"/WAD/1001.WAD", false, 0}};
    LoopDisc d(loop_files());
    for (const Case& c : cases) {
        LoopLevel level(c.path);
        LevelLoop loop;
        std::string error;
        EXPECT_EQ(d.load(loop, level.data, error), c.ok) << c.path;
        if (c.ok) EXPECT_EQ(loop.level_number, c.number) << c.path;
        else EXPECT_EQ(error, std::string("Level loop requires an indexed WAD (in ") + c.path + ")") << c.path;
    }
}

TEST(LevelLoopLoad, FailuresOfTheDiscFiles) {
    struct Case {
        const char* what;
        std::vector<authoring::IsoFile> files;
        const char* error;
    };
    // Each case begins with a list that loads and changes one thing, so the failure has one cause.
    // A null error accepts any message that is not empty.
    std::vector<Case> cases;
    {
        auto f = loop_files();
        // Relies on loop_files putting the help file first.
        f.erase(f.begin());  // no help desk file
        cases.push_back({"no help", f, nullptr});
    }
    {
        auto f = loop_files();
        // One byte shorter than the module that loads, which pins the smallest size accepted.
        file_of(f, "/LVL/LEVEL_01.REL")->data = vendor_module(0x1F1027, 10);
        cases.push_back({"short module", f, "Unsupported vendor ammo definition (in /LVL/LEVEL_01.REL)"});
    }
    {
        auto f = loop_files({"/WAD/01.WAD"}, 10001);
        cases.push_back({"price 10001", f, "Unsupported vendor ammo definition (in /LVL/LEVEL_01.REL)"});
    }
    {
        auto f = loop_files({"/WAD/01.WAD"}, 0);
        cases.push_back({"price 0", f, "Unsupported vendor ammo definition (in /LVL/LEVEL_01.REL)"});
    }
    // The level's own path is still /WAD/01.WAD here, so the load gets past the path check and
    // fails only for want of destinations.
    cases.push_back({"no destinations", loop_files({"/WAD/00.WAD", "/SP.WAD"}), "No level destinations on disc"});
    {
        auto f = loop_files();
        authoring::LocDataSpec one;
        one.language_ids = {0x454E};
        // The first text is never a page, so a table with a single text leaves nothing to show.
        one.languages.push_back({{{1, "Only the title."}}});
        file_of(f, "/HUD/HELPDAT.BIN")->data = authoring::write_loc_data(one);
        cases.push_back({"one help text", f, "Original help desk entries are missing (in /HUD/HELPDAT.BIN)"});
    }
    for (const Case& c : cases) {
        LoopDisc d(c.files);
        LoopLevel level;
        LevelLoop loop;
        std::string error;
        EXPECT_FALSE(d.load(loop, level.data, error)) << c.what;
        if (c.error) EXPECT_EQ(error, c.error) << c.what;
        else EXPECT_FALSE(error.empty()) << c.what;
    }
    // Together with the cases above this fixes the price range: 1 is the least that can pass,
    // since 0 is refused, and 10000 is the last before 10001 fails.
    LoopDisc top(loop_files({"/WAD/01.WAD"}, 10000));
    LoopLevel level;
    LevelLoop loop;
    std::string error;
    EXPECT_TRUE(top.load(loop, level.data, error)) << error;
    EXPECT_EQ(loop.ammo_price, 10000u);
}

TEST(LevelLoopLoad, PlacementsBecomeVendorsCheckpointsAndTriggers) {
    LoopLevel level;
    // The word at byte 8 makes a vendor interactive. Properties of 16 bytes are enough and 15 are
    // not, even though the word itself would fit.
    level.place(kVendorClassId, 1, 0, 2, u32_props(16, {{8, 1}}));
    level.place(kVendorClassId, 3, 0, 2, u32_props(16, {}));
    level.place(kVendorClassId, 5, 0, 2, u32_props(15, {{8, 1}}));  // too short
    // Area at byte 0, value at byte 4. Only the low byte of the value is kept, so 0x1FF becomes
    // 0xFF. The second checkpoint is a byte short and is dropped.
    level.place(kCheckpointClassId, 4, 1, -2, u32_props(8, {{0, 77}, {4, 0x1FF}}));
    level.place(kCheckpointClassId, 4, 1, -2, u32_props(7, {}));
    // One placement of 40 bytes yields all eight tutorials: the word at byte 0 is the area of the
    // first, byte 8 of the second and byte 36 of the last. With 39 bytes the whole placement is
    // dropped, its valid first area included.
    level.place(kTutorialClassId, 0, 0, 0, u32_props(40, {{0, 10}, {8, 11}, {36, 12}}));
    level.place(kTutorialClassId, 0, 0, 0, u32_props(39, {{0, 10}}));
    // The letter is the high byte of the variant, 0x19 = 25, and the value is the word at byte 4.
    // Only this trigger is kept: the others have value 25, letter 26 and value 0, each just
    // outside what is accepted.
    level.place(kMovieTriggerClassId, 0, 0, 0, u32_props(32, {{0, 50}, {4, 24}}), 0x1900);
    level.place(kMovieTriggerClassId, 0, 0, 0, u32_props(32, {{0, 51}, {4, 25}}), 0x0100);
    level.place(kMovieTriggerClassId, 0, 0, 0, u32_props(32, {{0, 52}, {4, 1}}), 0x1A00);
    level.place(kMovieTriggerClassId, 0, 0, 0, u32_props(32, {{0, 53}, {4, 0}}), 0x0100);
    // A yawed checkpoint: the third row (sin, 0, cos) gives its heading.
    level.place(kCheckpointClassId, 0, 0, 0, u32_props(8, {{0, 78}}));
    // The first row stays that of an unturned matrix, so the 0.7 expected below can only come from
    // these two elements, as the angle whose sine and cosine they are.
    level.data.content.instances.back().transform[8] = std::sin(0.7f);
    level.data.content.instances.back().transform[10] = std::cos(0.7f);

    LoopDisc d(loop_files());
    LevelLoop loop;
    std::string error;
    ASSERT_TRUE(d.load(loop, level.data, error)) << error;
    ASSERT_EQ(loop.vendors.size(), 2u);
    EXPECT_EQ(loop.vendors[0].interactive, 1);
    EXPECT_EQ(loop.vendors[1].interactive, 0);
    EXPECT_EQ(loop.vendors[0].state, 1u);
    EXPECT_FLOAT_EQ(loop.vendors[0].timer, 0.4f);
    EXPECT_FLOAT_EQ(loop.vendors[0].matrix[12], 1.0f);

    ASSERT_EQ(loop.checkpoints.size(), 2u);
    EXPECT_EQ(loop.checkpoints[0].area, 77u);
    EXPECT_EQ(loop.checkpoints[0].value, 0xFF);
    EXPECT_FLOAT_EQ(loop.checkpoints[0].x, 4.0f);
    EXPECT_FLOAT_EQ(loop.checkpoints[0].y, 1.0f);
    EXPECT_FLOAT_EQ(loop.checkpoints[0].z, -2.0f);
    EXPECT_FLOAT_EQ(loop.checkpoints[0].heading, 0.0f);
    EXPECT_NEAR(loop.checkpoints[1].heading, 0.7f, 1e-6f);

    ASSERT_EQ(loop.tutorials.size(), 8u);
    // The help ids are fixed by position and do not come from the placement, which supplies only
    // the areas.
    const std::int32_t ids[8] = {-4, -6, -7, -8, -9, -10, -11, -159};
    for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(loop.tutorials[i].help_id, ids[i]);
    EXPECT_EQ(loop.tutorials[0].area, 10u);
    EXPECT_EQ(loop.tutorials[1].area, 11u);
    EXPECT_EQ(loop.tutorials[2].area, 0u);  // kept with area 0
    EXPECT_EQ(loop.tutorials[7].area, 12u);

    ASSERT_EQ(loop.movie_triggers.size(), 1u);
    EXPECT_EQ(loop.movie_triggers[0].area, 50u);
    EXPECT_EQ(loop.movie_triggers[0].letter, 25u);
    EXPECT_EQ(loop.movie_triggers[0].value, 24);
}

TEST(LevelLoopLoad, ReloadStartsFromTheDefaults) {
    LoopDisc d(loop_files());
    LoopLevel level;
    LevelLoop loop;
    // These fields are set to values a used loop could hold; load has to reset them all, or a new
    // level would open with an old panel, trip or purchase count.
    loop.panel = kPanelHelp;
    loop.pending_travel = "/WAD/05.WAD";
    loop.purchases = 4;
    loop.announced.insert(-4);
    std::string error;
    ASSERT_TRUE(d.load(loop, level.data, error)) << error;
    EXPECT_EQ(loop.panel, kPanelNone);
    EXPECT_TRUE(loop.pending_travel.empty());
    EXPECT_EQ(loop.purchases, 0u);
    EXPECT_TRUE(loop.announced.empty());
    // The loop keeps the address of the level data and no copy, so the level must outlive it.
    // Declaring the level first sees to that here.
    EXPECT_EQ(loop.level, &level.data);
    EXPECT_EQ(loop.ammo_price, 10u);
}

}  // namespace
}  // namespace pel::test
