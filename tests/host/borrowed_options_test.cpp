/*
 * Checks how the borrowed weapons, packs, wrench and hero behave when their loaders are stubs that
 * report kBorrowedUnavailable. The first tests call the stubs and the settings helpers directly.
 * The later ones go through the apply functions, which keep their objects and error texts in a
 * BorrowedImports that lives across calls. A request made without a level gets a different message
 * from one that reaches a stub.
 */
#include <gtest/gtest.h>

#include "session/borrowed_options.h"

namespace pel {
namespace {

TEST(BorrowedOptions, StubsReportUnavailable) {
    std::string error;
    Ps2Weapons weapons;
    EXPECT_FALSE(borrowed_option_ready(weapons));
    EXPECT_FALSE(weapons.load("/discs/g.iso", error));
    EXPECT_EQ(error, kBorrowedUnavailable);
    error.clear();
    EXPECT_FALSE(weapons.equip(39, error));
    EXPECT_EQ(error, kBorrowedUnavailable);
    // Wrench 0 asks for nothing, so it succeeds and leaves the text alone, whereas any other
    // number tried here fails.
    error = "untouched";
    EXPECT_TRUE(weapons.set_wrench(0, error));
    EXPECT_EQ(error, "untouched");
    EXPECT_FALSE(weapons.set_wrench(118, error));
    EXPECT_EQ(error, kBorrowedUnavailable);
    EXPECT_TRUE(Ps2Weapons::weapon_list().empty());
    // The matrix carries the offset 5, 6, 7, so a result of zeros shows that the stub takes
    // nothing from it.
    const float hand[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1};
    EXPECT_EQ(weapons.muzzle_point(hand), (std::array<float, 3>{0, 0, 0}));
    EXPECT_FALSE(borrowed_option_ready(Ps2Packs{}));
    EXPECT_FALSE(borrowed_option_ready(Ps2Vandrel{}));
    EXPECT_EQ(Ps2Vandrel{}.describe(), "");
    EXPECT_EQ(GnvCamera{}.pose(1.0f).fov, 50.0f);

    HeroImportSettings hero;
    EXPECT_FALSE(is_borrowed_model(hero));
    hero.model = "gnv";
    EXPECT_TRUE(is_borrowed_model(hero));
    // The upper-case spelling is accepted as well.
    hero.model = "PEL";
    EXPECT_TRUE(is_borrowed_model(hero));
}

TEST(BorrowedOptions, ForcedOff) {
    PlayStyleSettings s;
    // These three have to be cleared. The two flags set next and the wrench number must survive,
    // so the call may not simply reset the whole struct.
    s.gnv_camera = s.gnv_weapons = s.booster_pack = true;
    s.diver_pack = s.strafe = true;
    s.gnv_wrench = 122;
    force_borrowed_options_off(s);
    EXPECT_FALSE(s.gnv_camera);
    EXPECT_FALSE(s.gnv_weapons);
    EXPECT_FALSE(s.booster_pack);
    EXPECT_TRUE(s.diver_pack);
    EXPECT_TRUE(s.strafe);
    EXPECT_EQ(s.gnv_wrench, 122);
}

TEST(BorrowedOptions, Appliers) {
    const HeroImportSettings hero;
    PlayStyleSettings play;
    BorrowedImports b;
    // Both start at 9, a value the checks below never expect from a finished call, so a write or
    // its absence can be seen.
    PackIndicators packs{9, 9};

    // No level yet: nothing is made and no text is touched.
    EXPECT_FALSE(apply_borrowed_packs(b, false, play, hero, packs));
    EXPECT_EQ(packs.pack_kind, 9);
    EXPECT_EQ(b.packs, nullptr);

    // The diver pack alone is enough to make the call reach for the imported packs.
    play.diver_pack = true;
    EXPECT_FALSE(apply_borrowed_packs(b, true, play, hero, packs));
    EXPECT_EQ(b.packs_error, kBorrowedUnavailable);
    play.diver_pack = false;
    // With nothing requested the call succeeds again: it replaces both 9s and clears the error
    // left by the failure before.
    EXPECT_TRUE(apply_borrowed_packs(b, true, play, hero, packs));
    EXPECT_EQ(packs.pack_kind, 2);
    EXPECT_EQ(packs.diver_pack, 0);
    EXPECT_EQ(b.packs_error, "");

    // A missing level matters only once weapons are wanted.
    EXPECT_TRUE(apply_borrowed_weapons(b, false, play, hero));
    play.gnv_weapons = true;
    EXPECT_FALSE(apply_borrowed_weapons(b, false, play, hero));
    EXPECT_EQ(b.weapons_error, "Load a playable level before enabling GNV weapons.");
    EXPECT_FALSE(apply_borrowed_weapons(b, true, play, hero));
    EXPECT_EQ(b.weapons_error, kBorrowedUnavailable);

    // A new object is needed here, since the weapon calls above have already worked on b and the
    // null check would prove nothing there.
    BorrowedImports fresh;
    EXPECT_TRUE(apply_borrowed_wrench(fresh, false, play, hero));  // wrench 0, nothing made
    EXPECT_EQ(fresh.weapons, nullptr);
    play.gnv_wrench = 126;
    EXPECT_FALSE(apply_borrowed_wrench(fresh, false, play, hero));
    // Wrench failures are reported in the same field as weapon failures.
    EXPECT_EQ(fresh.weapons_error, "Load a playable level before choosing a GNV wrench.");
    EXPECT_FALSE(apply_borrowed_wrench(fresh, true, play, hero));
    EXPECT_EQ(fresh.weapons_error, kBorrowedUnavailable);
}

TEST(BorrowedOptions, BorrowedHeroFailsOnStandardError) {
    BorrowedImports b;
    HeroImportSettings hero;
    hero.model = "gnv";
    testing::internal::CaptureStderr();
    load_borrowed_hero(b, true, hero);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string("PS2 Vandrel unavailable: ") + kBorrowedUnavailable + "\n");
    EXPECT_TRUE(b.hero_tried);
    EXPECT_EQ(b.hero, nullptr);

    hero.model = "pel";
    testing::internal::CaptureStderr();
    // The object still has hero_tried set from the first call, and this second call, with another
    // model name, must write nothing more.
    load_borrowed_hero(b, true, hero);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
}  // namespace pel
