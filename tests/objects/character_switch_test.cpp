// The character switches placed on level 2: the hole in the wall and the movie pair.
#include "tests/objects/level02_fixture.h"

namespace pel::test {
namespace {

namespace au = authoring;

// Level 2 with Vandrel playing.
struct AsVandrel : Temple {
    AsVandrel() { world.gorbu_mode = 0; }
    void put_hero_in(const std::array<float, 6>& area) { put_hero(area[0], au::kL02Floor, area[2]); }
};

// Ticks until the object's state changes; the number of ticks it took.
int ticks_until_change(Temple& t, const LevelObject& o) {
    const std::uint8_t from = o.state;
    int n = 0;
    while (o.state == from && n < 200) {
        t.tick();
        ++n;
    }
    return n;
}

void expect_placed_at(const World& w, const std::array<float, 3>& p) {
    EXPECT_FLOAT_EQ(w.position[0], p[0]);
    EXPECT_FLOAT_EQ(w.position[1], p[1] + 0.05f);
    EXPECT_FLOAT_EQ(w.position[2], p[2]);
    EXPECT_FLOAT_EQ(w.heading, 0.0f);  // the markers face +z
}

// The prompt shows only in state 0 inside the switch area; the action leads through
// 30, 12 and 30 ticks to Gorbu at the start, the revert area the same way back to
// Vandrel beside the hole.
TEST(PlayerChange, TheHoleInTheWallSwitchesToGorbuAndBack) {
    AsVandrel t;
    const LevelObject& o = t.nth("PlayerChange");
    t.tick();
    EXPECT_TRUE(t.objects.prompt.empty());
    t.put_hero_in(au::kL02SwitchArea);
    t.tick();
    EXPECT_EQ(t.objects.prompt, "Have Gorbu enter the hole in the wall");
    EXPECT_EQ(o.state, 0);
    t.press(kPadY);
    t.tick();
    EXPECT_EQ(o.state, 1);
    EXPECT_EQ(ticks_until_change(t, o), 30);
    EXPECT_EQ(o.state, 2);
    EXPECT_EQ(t.world.gorbu_mode, 1);
    expect_placed_at(t.world, au::kL02GorbuStart);
    t.put_hero_in(au::kL02SwitchArea);
    EXPECT_EQ(ticks_until_change(t, o), 12);
    EXPECT_EQ(o.state, 3);
    EXPECT_EQ(ticks_until_change(t, o), 30);
    EXPECT_TRUE(t.objects.prompt.empty());  // inside the area, but not in state 0
    EXPECT_EQ(o.state, 4);
    t.tick(5);
    EXPECT_EQ(o.state, 4);  // Gorbu plays until he enters the revert area
    t.put_hero_in(au::kL02RevertArea);
    t.tick();
    EXPECT_EQ(o.state, 1);
    EXPECT_TRUE(t.objects.prompt.empty());
    EXPECT_EQ(ticks_until_change(t, o), 30);
    EXPECT_EQ(t.world.gorbu_mode, 0);
    expect_placed_at(t.world, au::kL02VandrelReturn);
    EXPECT_EQ(ticks_until_change(t, o), 12);
    EXPECT_EQ(ticks_until_change(t, o), 30);
    EXPECT_EQ(o.state, 0);
}

// Vandrel in the movie area: the movie, then Gorbu at the marker, who respawns there;
// it acts once. Gorbu on the button: 21 ticks after the press its movie brings Vandrel
// back at the movie button.
TEST(MoviePlayerChange, HandsOverToGorbuAtItsMarkerAndTheButtonBringsVandrelBack) {
    AsVandrel t;
    const LevelObject& change = t.nth("MoviePlayerChange");
    t.put_hero_in(au::kL02MovieArea);
    t.tick();
    EXPECT_EQ(t.objects.movie_request, "/VID/L02/02A.BIK");
    EXPECT_EQ(change.state, 1);
    EXPECT_EQ(t.world.gorbu_mode, 1);
    expect_placed_at(t.world, au::kL02MovieGorbu);
    for (std::size_t k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(t.world.respawn_point[k], t.world.position[k]);
    EXPECT_FLOAT_EQ(t.world.respawn_heading, 0.0f);
    EXPECT_FLOAT_EQ(change.word_f32(0), au::kL02MovieArea[0]);  // where Vandrel was
    EXPECT_FLOAT_EQ(change.word_f32(2), au::kL02MovieArea[2]);

    t.objects.movie_request.clear();
    t.world.gorbu_mode = 0;
    t.put_hero_in(au::kL02MovieArea);
    t.tick();
    EXPECT_TRUE(t.objects.movie_request.empty());  // once only
    EXPECT_EQ(t.world.gorbu_mode, 0);

    t.world.gorbu_mode = 1;
    t.put_hero(au::kL02MovieButton[0], au::kL02Floor, au::kL02MovieButton[2]);
    int ticks = 0;
    while (t.objects.movie_request.empty() && ticks < 100) {
        t.tick();
        ++ticks;
    }
    EXPECT_EQ(ticks, 22);  // the press, then 21 ticks down
    EXPECT_EQ(t.objects.movie_request, "/VID/L02/02B.BIK");
    EXPECT_EQ(t.nth("MovieButtonTriggered").state, 2);
    EXPECT_EQ(t.world.gorbu_mode, 0);
    expect_placed_at(t.world, au::kL02MovieReturn);
}

}  // namespace
}  // namespace pel::test
