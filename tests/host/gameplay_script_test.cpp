#include "host/gameplay_script.h"
#include "host_test_support.h"
#include "levels/level_data.h"
#include "session/game_session.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <stdexcept>

namespace pel {
namespace {

const std::vector<std::array<float, 2>> kGround = {{0.0f, 0.0f}, {3.0f, 4.0f}};
const std::vector<std::array<float, 3>> kSurface = {{1.0f, 2.0f, 3.0f}};

std::string refusal(const std::string& token) {
    try {
        parse_gameplay_command(token, kGround, kSurface);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

TEST(GameplayScript, RefusalsCarryTheirMessages) {
    struct Row { const char* token; const char* message; };
    const Row rows[] = {
        {"idle:0", "Gameplay command needs 1..10000 ticks"},
        {"idle:10001", "Gameplay command needs 1..10000 ticks"},
        {"run:-1", "Gameplay command needs 1..10000 ticks"},  // wraps to a huge count
        {"go:2", "Gameplay command names a waypoint that was not given"},
        {"gohop:5", "Gameplay command names a waypoint that was not given"},
        {"mgo:1", "Gameplay command names a waypoint3 that was not given"},
        {"dance", "Unknown gameplay command"},
        {"dance:0", "Gameplay command needs 1..10000 ticks"},  // the count is checked first
        {"idle:x", "invalid stoul argument"},
        {"", "Unknown gameplay command"},
    };
    // The token follows the message, so that a long script shows which command was refused.
    for (const Row& r : rows) EXPECT_EQ(refusal(r.token), std::string(r.message) + " (" + r.token + ")") << r.token;
    for (const char* ok : {"idle", "idle:10000", "hp:0", "clear:0", "go:1", "mgojump:0", "equip:99", "ydown:30"})
        EXPECT_EQ(refusal(ok), "") << ok;
}

TEST(GameplayScript, CommandsBuildTheirPadsAndGoals) {
    struct Row { const char* token; std::uint32_t buttons; std::uint8_t x, y; std::uint32_t ticks; };
    const Row rows[] = {
        {"idle", 0, 0x80, 0x80, 1},
        {"run:15", 0, 0x80, 0, 15},
        {"jump", 0x4000, 0x80, 0, 1},
        {"longjump:4", 0x4200, 0x80, 0, 4},
        {"highjump", 0x4200, 0x80, 0x80, 1},
        {"runfire:3", 0x2000, 0x80, 0, 3},
        {"seekjump", 0x4000, 0x80, 0x80, 1},
        {"throw", 0x8400, 0x80, 0x80, 1},
        {"strafefire", 0x2400, 0xff, 0x80, 1},
        {"strafeleft", 0x400, 0, 0x80, 1},
        {"strafeback", 0x400, 0x80, 0xff, 1},
        {"hoverthrust", 0x200, 0x80, 0, 1},
        {"hopleft", 0x4000, 0, 0x80, 1},
        {"pull", 0, 0x80, 0xff, 1},
        {"hover", 0x40000, 0x80, 0x80, 1},
        {"gojump:1", 0x4000, 0x80, 0x80, 900},
        {"gohop:0", 0x4000, 0x80, 0x80, 900},
        {"clear:5", 0x8000, 0x80, 0x80, 3000},
        {"mgojump:0", 0, 0x80, 0x80, 900},
        {"hp:0", 0, 0x80, 0x80, 1},
        {"pause", 0x8, 0x80, 0x80, 1},
    };
    for (const Row& r : rows) {
        const GameplayCommand c = parse_gameplay_command(r.token, kGround, kSurface);
        EXPECT_EQ(c.pad.buttons, r.buttons) << r.token;
        EXPECT_EQ(c.pad.left_x, r.x) << r.token;
        EXPECT_EQ(c.pad.left_y, r.y) << r.token;
        EXPECT_EQ(c.ticks, r.ticks) << r.token;
    }
    const GameplayCommand down = parse_gameplay_command("ydown:30", kGround, kSurface);
    EXPECT_TRUE(down.has_y_goal);
    EXPECT_EQ(down.y_direction, -1.0f);
    EXPECT_FLOAT_EQ(down.y_target, -3.0f);
    EXPECT_FLOAT_EQ(parse_gameplay_command("yover:5", kGround, kSurface).y_target, 0.5f);
    EXPECT_EQ(parse_gameplay_command("rail:40", kGround, kSurface).rail_length, 40.0f);
    EXPECT_EQ(parse_gameplay_command("idle", kGround, kSurface).rail_length, -1.0f);
    const GameplayCommand hop = parse_gameplay_command("gohop:1", kGround, kSurface);
    EXPECT_TRUE(hop.hop);
    EXPECT_EQ(hop.ground, kGround[1]);
    EXPECT_EQ(parse_gameplay_command("mgojump:0", kGround, kSurface).surface_jump, true);
}

TEST(GameplayScript, StickToByteUsesTheOuterHalf) {
    EXPECT_EQ(stick_to_byte(0.0f), 128);
    EXPECT_EQ(stick_to_byte(0.019f), 128);
    EXPECT_EQ(stick_to_byte(-0.019f), 128);
    EXPECT_EQ(stick_to_byte(0.02f), 193);  // (0.51 + 1) * 127.5 + 0.5
    EXPECT_EQ(stick_to_byte(-0.02f), 62);  // (1 - 0.51) * 127.5 + 0.5
    EXPECT_EQ(stick_to_byte(1.0f), 255);
    EXPECT_EQ(stick_to_byte(-1.0f), 0);
    EXPECT_EQ(stick_to_byte(50.0f), 255);
    EXPECT_EQ(stick_to_byte(std::numeric_limits<float>::quiet_NaN()), 128);
    EXPECT_EQ(stick_to_byte(-std::numeric_limits<float>::infinity()), 0);
}

// A script run on a bare world, with the world step replaced by a recorder of the edges.
struct Harness {
    GameSession session;
    World& world = session.world;
    std::uint64_t& ticks = session.level_ticks;
    std::vector<PadEdges> seen;
    std::vector<std::string> tokens;
    GameplayScriptContext ctx{session, kGround, kSurface, {},
                              [this](const PadEdges& e, float) { seen.push_back(e); return false; },
                              [this](const std::string& t) { tokens.push_back(t); }};
};

TEST(GameplayScript, SetUpCommandsAndGoals) {
    Harness h;
    h.world.bolts = 50;
    testing::internal::CaptureStdout();
    run_gameplay_script(h.ctx, "hp:0,bolts:20,bolts:80,turn:450,equip:99,equip:4000000000,idle:3,clear:5,rail:40,go:0");
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(h.world.health, 1u);
    EXPECT_EQ(h.world.max_health, 1u);
    EXPECT_EQ(h.world.bolts, 80u);
    EXPECT_FLOAT_EQ(h.world.heading, 3.1415927f / 2.0f);
    for (std::size_t s = 0; s < kWeaponSlots; ++s) EXPECT_EQ(h.world.weapon_owned[s], 0) << s;  // out of range: nothing
    // Six set-up ticks and three idle ticks; clear, rail and go (hero on point 0) end at once.
    EXPECT_EQ(h.ticks, 9u);
    EXPECT_EQ(h.seen.size(), 9u);
    const std::vector<std::string> tokens = {"hp:0", "bolts:20", "bolts:80", "turn:450", "equip:99",
                                             "equip:4000000000", "idle:3", "clear:5", "rail:40", "go:0"};
    EXPECT_EQ(h.tokens, tokens);
    EXPECT_EQ(out, "Sounds: played=0 heard=[ ] not_in_the_banks=[ ] program_not_played=[ ]\n");
}

// Start opens the pause menu as in the window: the menu takes the keys and the world waits
// until the menu resumes, by Start or by B on its main page; a button still held from the
// menu reaches the world only once it was let go.
TEST(GameplayScript, StartPausesTheWorldWhileTheMenuTakesTheKeys) {
    Harness h;
    h.session.screens.enter_gameplay();
    std::vector<std::pair<FrontendScreen, PausePage>> after;
    h.ctx.status_lines = [&](const std::string&) {
        after.emplace_back(h.session.screens.screen, h.session.pause_menu.page);
    };
    testing::internal::CaptureStdout();
    run_gameplay_script(h.ctx, "idle,pause,dup,accept,idle:3,back,back,idle:2,pause,fire:2,idle,pause,pause,idle,"
                               "pause,dup,dup,accept,ddown,ddown,accept,ddown,accept,idle:3");
    testing::internal::GetCapturedStdout();
    constexpr FrontendScreen play = FrontendScreen::level_bootstrap, paused = FrontendScreen::pause;
    constexpr FrontendScreen title = FrontendScreen::title;
    constexpr PausePage main = PausePage::main, special = PausePage::special, options = PausePage::options,
                        quit = PausePage::quit;
    const std::vector<std::pair<FrontendScreen, PausePage>> expected = {
        {play, main},      {paused, main},    {paused, main},    {paused, special}, {paused, special},
        {paused, main},    {play, main},      {play, main},      {paused, main},    {play, main},
        {play, main},      {paused, main},    {play, main},      {play, main},      {paused, main},
        {paused, main},    {paused, main},    {paused, options}, {paused, options}, {paused, options},
        {paused, quit},    {paused, quit},    {title, quit},     {title, quit}};
    EXPECT_EQ(after, expected);
    // Only the idle commands before OPTIONS' QUIT reach the world (1 + 2 + 1 + 1 ticks): no paused
    // tick, no menu key, not the second tick of fire:2, whose B resumed the game on its first,
    // and nothing on the title screen.
    EXPECT_EQ(h.ticks, 5u);
    ASSERT_EQ(h.seen.size(), 5u);
    for (const PadEdges& e : h.seen) EXPECT_EQ(e.pad.buttons, 0u);
}

TEST(GameplayScript, SeekSteersTowardTheNearestLiveEnemy) {
    Harness h;
    Enemy dead;
    dead.state = EnemyState::dead;
    dead.position = {0.0f, 0.0f, 1.0f};
    Enemy ahead;
    ahead.position = {0.0f, 0.0f, 10.0f};
    h.world.enemies = {dead, ahead};
    testing::internal::CaptureStdout();
    run_gameplay_script(h.ctx, "seek:1,seekfire:1");
    // Straight ahead along +z with yaw 0: left X centred, left Y full forward.
    ASSERT_EQ(h.seen.size(), 2u);
    EXPECT_EQ(h.seen[0].pad.left_x, 128);
    EXPECT_EQ(h.seen[0].pad.left_y, 1);
    EXPECT_EQ(h.seen[1].pad.buttons, 0x2000u);
    EXPECT_EQ(h.seen[1].pad.left_y, 1);

    // Within 1.1 "seek" stops steering; at distance 0 no seek command steers.
    h.seen.clear();
    h.world.enemies[1].position = {0.5f, 0.0f, 0.5f};
    run_gameplay_script(h.ctx, "seek:1");
    h.world.enemies[1].position = h.world.position;
    run_gameplay_script(h.ctx, "seekjump:1,seekwrench:1");
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(h.seen.size(), 3u);
    for (const PadEdges& e : h.seen) {
        EXPECT_EQ(e.pad.left_x, 128);
        EXPECT_EQ(e.pad.left_y, 128);
    }
}

TEST(GameplayScript, GroundWaypointHopsAndStops) {
    Harness h;
    testing::internal::CaptureStdout();
    run_gameplay_script(h.ctx, "gohop:1");
    testing::internal::GetCapturedStdout();
    // The recorder never moves the hero, so the command runs its 900 ticks.
    ASSERT_EQ(h.seen.size(), 900u);
    EXPECT_EQ(h.seen[7].pad.buttons, 0x4000u);
    EXPECT_EQ(h.seen[8].pad.buttons, 0u);
    EXPECT_EQ(h.seen[11].pad.buttons, 0u);
    EXPECT_EQ(h.seen[12].pad.buttons, 0x4000u);
    // Toward (3, 4) from the origin: dx 0.6, dz 0.8.
    EXPECT_EQ(h.seen[0].pad.left_x, static_cast<std::uint8_t>(-0.6f * 127.0f + 128.0f));
    EXPECT_EQ(h.seen[0].pad.left_y, static_cast<std::uint8_t>(128.0f - 0.8f * 127.0f));
}

// The stick of a surface waypoint is read as the gripboots read it: relative to the view
// they turn, not to the way the hero walks.
TEST(GameplayScript, SurfaceWaypointSteersFromTheGripView) {
    GameSession session;
    World& world = session.world;
    LevelData level;
    level.surfaces = {{7, 0, kSurfaceMagnetic}};
    world.level = &level;
    // A magnetic floor at y = 0, 40 wide.
    const Float3 corners[4] = {{-20, 0, -20}, {-20, 0, 20}, {20, 0, 20}, {20, 0, -20}};
    for (const auto& [i, j, k] : {std::array{0, 1, 2}, std::array{0, 2, 3}}) {
        CollisionTriangle t;
        t.a = corners[i];
        t.b = corners[j];
        t.c = corners[k];
        t.normal = {0, 1, 0};
        t.box_min = {-20, 0, -20};
        t.box_max = {20, 0, 20};
        t.surface = 7;
        world.collision.triangles.push_back(t);
    }
    world.heading = kPi / 2;  // walking along +x
    world.tick(PadEdges{}, 0.0f, 1.0f / 30.0f, true);
    ASSERT_EQ(world.move_state, kMoveGripboots);
    world.grip.forward = {1, 0, 0};
    world.grip.view = {0, 0, 1};  // the view turned a quarter to the left
    const std::vector<std::array<float, 2>> ground;
    const std::vector<std::array<float, 3>> points = {{0.0f, 0.0f, 5.0f}};  // straight along the view
    std::vector<Float3> positions;
    std::vector<PadEdges> seen;
    GameplayScriptContext ctx{session, ground, points, {}, [&](const PadEdges& e, float yaw) {
                                  seen.push_back(e);
                                  world.tick(e, yaw, 1.0f / 30.0f, true);
                                  positions.push_back(world.position);
                                  return false;
                              }};
    world.position = {0, 0, 0};
    testing::internal::CaptureStdout();
    run_gameplay_script(ctx, "mgo:0");
    testing::internal::GetCapturedStdout();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen[0].pad.left_x, 128);  // nothing to the side
    EXPECT_EQ(seen[0].pad.left_y, 0);    // full forward
    const Float3 p = positions[0];
    EXPECT_GT(p[2], 0.0f);
    EXPECT_LT(std::hypot(p[0], p[2] - 5.0f), 5.0f);  // nearer the point
}

TEST(GameplayScript, CaptureStopsPastTenMinutes) {
    Harness h;
    test::TempFolder dir;
    h.ctx.audio_capture = (dir / "long.wav").string();
    testing::internal::CaptureStdout();
    // 18,000 ticks fill exactly ten minutes, tick 18,001 passes them, and tick 18,002 is refused.
    EXPECT_THROW(
        {
            try {
                run_gameplay_script(h.ctx, "idle:10000,idle:8000,idle:2");
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "Audio capture exceeds ten minutes");
                throw;
            }
        },
        std::runtime_error);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(h.ticks, 18002u);
    EXPECT_FALSE(std::filesystem::exists(dir / "long.wav"));
}

}  // namespace
}  // namespace pel
