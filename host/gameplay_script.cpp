/*
 * Plays a comma-separated script of commands on the session, one 30 Hz tick at a time, through the
 * same kind of pad samples a player would produce. parse_command turns a token into a base pad, a
 * tick limit and optional goals. run_gameplay_script copies that pad each tick, bends it toward
 * the goal and stops early once the goal is met. play_gameplay_tick then routes the sample to the
 * pause menu or the level, and mixes the sound. GameplayTickState carries button edges, the input
 * hold, the quit flag and captured audio from one tick to the next.
 */
#include "host/gameplay_script.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string_view>

#include "audio/capture_wav.h"
#include "formats/disc_text.h"
#include "formats/text_number.h"
#include "host/menu_script.h"
#include "input/pad_state.h"
#include "math/vector.h"
#include "session/game_session.h"

namespace pel {
namespace {

// Counted in single samples, not stereo frames: 48000 x 2 x 600.
constexpr std::uint64_t kCaptureCap = 57'600'000;  // ten minutes of 48 kHz stereo
constexpr float kTickStep = 1.0f / 30.0f;

bool is_one_of(std::string_view name, std::initializer_list<std::string_view> names) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Both limits are tested before the cast, since converting a float outside the byte's range is
// undefined; in range, the fraction is cut off.
std::uint8_t clamp_to_byte(float v) {
    if (!(v > 0.0f)) return 0;  // also NaN
    if (v >= 255.0f) return 255;
    return static_cast<std::uint8_t>(v);
}

// Adds the command's buttons and sticks; false for an unknown command.
bool build_pad(const std::string& c, PadState& pad) {
    // These first tests add up, then the else-if chain takes one branch: runfire gets forward here
    // and B there. A name handled only by these tests must also stand in the chain's last list, or
    // the command is refused as unknown.
    if (c == "gojump") pad.buttons |= kPadA;
    if (is_one_of(c, {"run", "jump", "glide", "runfire", "runwrench", "swim"})) pad.left_y = 0;
    if (is_one_of(c, {"jump", "glide", "ascend", "seekjump"})) pad.buttons |= kPadA;
    if (is_one_of(c, {"crouch", "highjump", "longjump"})) pad.buttons |= kPadR1;
    if (is_one_of(c, {"highjump", "longjump"})) pad.buttons |= kPadA;
    if (c == "longjump") {
        pad.left_y = 0;
        return true;
    }
    if (is_one_of(c, {"fire", "runfire", "seekfire"})) pad.buttons |= kPadB;
    else if (is_one_of(c, {"wrench", "hyper", "runwrench", "dive", "seekwrench"})) pad.buttons |= kPadX;
    else if (is_one_of(c, {"seek", "seekjump"})) {}
    else if (c == "dup") pad.buttons |= kPadUp;
    else if (c == "ddown") pad.buttons |= kPadDown;
    else if (c == "dleft") pad.buttons |= kPadLeft;
    else if (c == "dright") pad.buttons |= kPadRight;
    else if (is_one_of(c, {"seekthrow", "throw"})) pad.buttons |= kPadThrow;
    else if (c == "weapon") pad.buttons |= kPadY;
    else if (c == "hover") pad.buttons |= kPadL3;
    else if (c == "hoverrun") pad.left_y = 0;
    else if (c == "hoverthrust") { pad.left_y = 0; pad.buttons |= kPadR1; }
    else if (c == "r1") pad.buttons |= kPadR1;
    else if (c == "runr1") { pad.left_y = 0; pad.buttons |= kPadR1; }
    else if (c == "interact") pad.buttons |= kPadY;
    else if (c == "help") pad.buttons |= kPadBack;
    else if (c == "pause") pad.buttons |= kPadStart;
    else if (c == "accept") pad.buttons |= kPadA;
    else if (c == "back") pad.buttons |= kPadB;
    else if (c == "pull") pad.left_y = 0xff;
    else if (c == "left") pad.left_x = 0;
    else if (c == "right") pad.left_x = 0xff;
    else if (is_one_of(c, {"hopleft", "hopright"})) { pad.left_x = c == "hopleft" ? 0 : 0xff; pad.buttons |= kPadA; }
    else if (is_one_of(c, {"strafeleft", "straferight", "strafeback", "strafefire"})) {
        // L2 is held for all four names. strafefire shares the else branch with straferight, so it
        // moves right while firing.
        pad.buttons = c == "strafefire" ? kPadB | kPadL2 : kPadL2;
        if (c == "strafeback") pad.left_y = 0xff;
        else pad.left_x = c == "strafeleft" ? 0 : 0xff;
    } else if (!is_one_of(c, {"idle", "run", "swim", "jump", "glide", "ascend", "crouch", "highjump", "go", "gojump"})) {
        return false;
    }
    return true;
}

bool enemy_live(const Enemy& e) { return e.state != EnemyState::dead && !e.inactive; }

}  // namespace

// A deflection past the dead zone is mapped to the outer half of the stick's travel, so even a
// small one pushes at least halfway. 0.5 becomes 0.75 and gives 223; 1 gives 255, -1 gives 0, and
// 0.01 stays at the centre, 128.
std::uint8_t stick_to_byte(float x) {
    if (!(std::fabs(x) >= 0.02f)) return 128;  // also NaN
    const float sign = x < 0.0f ? -1.0f : 1.0f;
    const float v = ((std::min(std::fabs(x), 1.0f) * 0.5f + 0.5f) * sign + 1.0f) * 127.5f + 0.5f;
    return clamp_to_byte(v);
}

// Projects the unit direction (dx, dz) on the camera's right and forward axes at yaw c. At c = 0 a
// target along +z gives left_x 128 and left_y 1, full forward; one along +x gives left_x 1 and
// left_y 128. A longer vector would saturate the bytes and bend the direction.
void steer_toward(PadState& pad, float c, float dx, float dz) {
    pad.left_x = clamp_to_byte((std::sin(c) * dz - std::cos(c) * dx) * 127.0f + 128.0f);
    pad.left_y = clamp_to_byte(128.0f - (std::cos(c) * dz + std::sin(c) * dx) * 127.0f);
}

namespace {

GameplayCommand parse_command(const std::string& token, const std::vector<std::array<float, 2>>& waypoints,
                              const std::vector<std::array<float, 3>>& waypoints3) {
    GameplayCommand cmd;
    const std::size_t colon = token.find(':');
    cmd.name = token.substr(0, colon);
    if (colon != std::string::npos) cmd.n = text_stoul(std::string_view(token).substr(colon + 1));
    const std::uint32_t n = cmd.n;
    // This is a reference, so each renaming below also changes cmd.name, which build_pad and later
    // the seek test read. The high-level names are replaced by ones that build_pad knows.
    std::string& c = cmd.name;
    bool own_ticks = false;
    static constexpr std::string_view kSetup[] = {"gorbu", "bots", "hp", "bolts", "shaft", "foe", "equip", "turn"};
    if (std::find(std::begin(kSetup), std::end(kSetup), c) != std::end(kSetup)) {
        // For these names n is the argument of the effect and not a duration, so the command lasts
        // a single idle tick.
        cmd.setup = true;
        c = "idle";
        cmd.ticks = 1;
        own_ticks = true;
    } else if (c == "ydown" || c == "yup" || c == "yover") {
        // The number is in tenths, and only yover aims above zero: ydown:50 waits until y is -5 or
        // lower, yup:50 until it is -5 or higher, yover:50 until it is 5 or higher. The wait gives
        // up after 3000 ticks, 100 seconds.
        cmd.has_y_goal = true;
        cmd.y_direction = c == "ydown" ? -1.0f : 1.0f;
        cmd.y_target = (c == "yover" ? 1.0f : -1.0f) * static_cast<float>(n) / 10.0f;
        c = "idle";
        cmd.ticks = 3000;
        own_ticks = true;
    } else if (c == "clear") {
        // clear:0 sets a radius that switches the enemy check off, so it plays as plain seekwrench
        // for the full 3000 ticks.
        cmd.clear_radius = static_cast<float>(n);
        c = "seekwrench";
        cmd.ticks = 3000;
        own_ticks = true;
    } else if (c == "rail") {
        cmd.rail_length = static_cast<float>(n);
        c = "idle";
        cmd.ticks = 3000;
        own_ticks = true;
    }
    // Stands apart from the chain above so that the renamed command goes on into the waypoint
    // branch below.
    if (c == "gohop") {
        cmd.hop = true;
        c = "gojump";
    }
    if (c == "go" || c == "gojump") {
        // Waypoints are numbered from 0, so go:0 heads for the first. The 900 ticks, 30 seconds,
        // are a limit: running out of them is no error, and the script goes on with the next
        // command.
        if (n >= waypoints.size()) throw std::runtime_error("Gameplay command names a waypoint that was not given");
        cmd.has_ground = true;
        cmd.ground = waypoints[n];
        cmd.ticks = 900;
        own_ticks = true;
    } else if (c == "mgo" || c == "mgojump") {
        if (n >= waypoints3.size()) throw std::runtime_error("Gameplay command names a waypoint3 that was not given");
        cmd.has_surface = true;
        cmd.surface = waypoints3[n];
        cmd.surface_jump = c == "mgojump";
        c = "idle";
        cmd.ticks = 900;
        own_ticks = true;
    }
    if (!own_ticks) {
        // For the remaining commands n is the duration: run:30 holds the stick forward for one
        // second.
        if (n < 1 || n > 10000) throw std::runtime_error("Gameplay command needs 1..10000 ticks");
        cmd.ticks = n;
    }
    if (!build_pad(c, cmd.pad)) throw std::runtime_error("Unknown gameplay command");
    return cmd;
}

}  // namespace

GameplayCommand parse_gameplay_command(const std::string& token,
                                       const std::vector<std::array<float, 2>>& waypoints,
                                       const std::vector<std::array<float, 3>>& waypoints3) {
    try {
        return parse_command(token, waypoints, waypoints3);
    } catch (const std::exception& e) {
        throw script_refusal(e.what(), token);
    }
}

namespace {

// Only the translation elements are written, so the object keeps its rotation and scale.
void set_position(LevelObject& o, const Float3& p) {
    o.matrix[12] = p[0];
    o.matrix[13] = p[1];
    o.matrix[14] = p[2];
}

// Lines up to n idle helper robots in front of the hero, each on the ground below it.
void line_up_bots(World& world, ObjectWorld& objects, std::uint32_t n) {
    std::uint32_t placed = 0;
    for (LevelObject& o : objects.objects) {
        if (placed >= n) break;
        if ((o.class_name != "gorbubot" && o.class_name != "GorbuBot") || o.respawnable || o.state != 0 ||
            o.words[11] != 0)
            continue;
        // The distance grows with the robots placed, not the objects visited, so skipped objects
        // leave no gaps: 2.0, 2.8, 3.6 and so on. The ray runs from 1 above the hero's height to 3
        // below it; where it meets nothing, the robot takes the hero's height.
        const float r = 2.0f + 0.8f * static_cast<float>(placed);
        const float x = world.position[0] + std::sin(world.heading) * r;
        const float z = world.position[2] + std::cos(world.heading) * r;
        const RayHit hit = world.collision.ray_cast(Float3{x, world.position[1] + 1.0f, z},
                                                    Float3{x, world.position[1] - 3.0f, z});
        set_position(o, {x, hit.hit ? hit.point[1] : world.position[1], z});
        o.visible = 1;
        o.state = 3;
        ++placed;
    }
}

// The set-up effect of a command, run once before its idle tick.
void apply_setup(World& world, ObjectWorld& objects, const std::string& name, std::uint32_t n) {
    // hp sets the current and the maximum health together and takes at least 1, so hp:0 does not
    // start the hero at zero. bolts can only raise the amount.
    if (name == "gorbu") world.gorbu_mode = n == 1 ? 1 : 0;
    else if (name == "bots") line_up_bots(world, objects, n);
    else if (name == "hp") world.health = world.max_health = std::max<std::uint32_t>(n, 1);
    else if (name == "bolts") world.bolts = std::max(world.bolts, n);
    else if (name == "shaft") {
        for (LevelObject& o : objects.objects) {
            if (o.class_name != "Lvl3Platform" || o.respawnable) continue;
            o.state = static_cast<std::uint8_t>(n & 0xFF);
            o.visible = 0;
            o.solid = 0;
            o.matrix[13] = -109.27f;
        }
    } else if (name == "foe") {
        for (LevelObject& o : objects.objects) {
            if (o.class_name != "Mungo" || o.respawnable) continue;
            // The number is a cap: a value already below n is kept.
            o.set_word_f32(0, std::min(static_cast<float>(n), o.word_f32(0)));
        }
    } else if (name == "equip") {
        if (n < kWeaponSlots) world.give_weapon(n, true);  // other slots change nothing
    } else if (name == "turn") world.heading = static_cast<float>(n % 360) * kPi / 180.0f;
}

}  // namespace

namespace {

// The program of every sound whose program did not play, entry by entry.
void list_unplayed_programs(Audio& audio, const SoundCounts& ids) {
    // Held through the whole listing, since the library is read at each step. An id leads to its
    // binding, the binding to a bank and a sound index there; an id with a broken link is skipped.
    std::lock_guard<std::mutex> lock(audio.mix_mutex);
    for (const auto& entry : ids) {
        const std::uint32_t id = entry.first;
        const auto binding = audio.library.bindings.find(id);
        if (binding == audio.library.bindings.end()) continue;
        const auto bank = audio.library.banks.find(binding->second.bank);
        if (bank == audio.library.banks.end() || binding->second.sound >= bank->second.sounds.size()) continue;
        std::printf("  program %08x:", id);
        // Each grain prints as the top byte of op, its low 24 bits and the delay: op 0x01000002
        // with delay 5 becomes 1/000002+5.
        for (const SoundGrain& g : bank->second.sounds[binding->second.sound].grains)
            std::printf(" %u/%06x+%u", g.op >> 24, g.op & 0xFFFFFFu, static_cast<unsigned>(g.delay));
        std::printf("\n");
    }
}

}  // namespace

void play_gameplay_tick(GameplayScriptContext& ctx, GameplayTickState& state, const PadState& pad) {
    GameSession& session = ctx.session;
    World& world = session.world;
    LevelLoop& loop = session.level_loop;
    Frontend& screens = session.screens;
    state.menu_pad.feed(pad);
    const PadEdges edges = state.menu_pad.take();
    // The pause menu takes the tick while it is open, as in the window; the world waits, and
    // after the menu a button still held is no input until it was let go.
    const bool paused = screens.screen == FrontendScreen::pause;
    // paused and held are fixed before the menu acts, so the tick that closes the menu does not
    // also run the world. The tick that sees all buttons up only clears the hold, and the world
    // moves again on the next one.
    const bool held = !paused && state.input_hold;
    if (paused) {
        session.apply_pause_result(
            session.pause_menu.handle_input(state.pause_repeat.apply(edges), world, session.frontend.text));
        state.input_hold = screens.screen != FrontendScreen::pause;
        // A screen that is neither the pause menu nor the level means the menu left the level. The
        // flag is recomputed only on paused ticks, so it then keeps the world stopped.
        state.quit = screens.screen != FrontendScreen::pause && screens.screen != FrontendScreen::level_bootstrap;
    } else if (held && edges.pad.buttons == 0) {
        state.input_hold = false;
    }
    // A script that quit to the title screen plays on there, but the world no longer ticks.
    const bool gate_open = !paused && !held && !state.quit && loop.handle_input(edges, world);
    // Start opens the menu in place of a world tick, and only when loop.handle_input has let the
    // tick through.
    const bool pausing =
        gate_open && screens.screen == FrontendScreen::level_bootstrap && (edges.pressed & kPadStart) != 0;
    if (pausing) {
        screens.handle_input(kPadStart);
        session.open_pause_menu();
        state.pause_repeat = KeyRepeat{};
    }
    if (gate_open && !pausing) {
        float& yaw = session.camera_yaw;
        const bool consumed = ctx.tick_world ? ctx.tick_world(edges, yaw)
                                             : session.step_world(edges, yaw, session.settings.play_style.strafe);
        loop.update(world, kTickStep);
        // A press that the world step has consumed must not act a second time on the packs, so
        // they get empty edges instead.
        const PadEdges neutral_edges;
        world.update_borrowed_packs(consumed ? neutral_edges : edges, kTickStep);
        // yaw refers to the session's camera. The first grinding tick saves it, each grinding tick
        // sets it to 0, and the first world tick off the rail puts the saved angle back. yaw_saved
        // keeps the zeroed angle from replacing the saved one.
        if (world.move_state == kMoveGrind) {
            if (!state.yaw_saved) {
                state.saved_yaw = yaw;
                state.yaw_saved = true;
            }
            yaw = 0.0f;
        } else if (state.yaw_saved) {
            yaw = state.saved_yaw;
            state.yaw_saved = false;
        }
        session.audio.events(world.audio_events);
        ++session.level_ticks;
    }
    // Clearing the request after printing makes one line per request; otherwise it would be
    // printed again on every later tick.
    if (!loop.pending_movie.empty()) {
        std::printf("Movie: %s\n", disc_text(loop.pending_movie).c_str());
        loop.pending_movie.clear();
    }
    if (!loop.pending_travel.empty()) {
        std::printf("Travel: %s\n", disc_text(loop.pending_travel).c_str());
        loop.pending_travel.clear();
    }
    if (!state.mix) return;
    // The buffer is reused, so the last tick's samples are wiped before the mix.
    std::fill(state.tick_sound.begin(), state.tick_sound.end(), std::int16_t{0});
    session.audio.set_paused(loop.panel != kPanelNone || screens.screen == FrontendScreen::pause);
    session.audio.mix(state.tick_sound);
    if (!ctx.audio_capture.empty()) {
        // Tested before the append, so the capture can pass the cap by one tick's sound; the next
        // captured tick then throws.
        if (state.capture.size() > kCaptureCap) throw std::runtime_error("Audio capture exceeds ten minutes");
        state.capture.insert(state.capture.end(), state.tick_sound.begin(), state.tick_sound.end());
    }
}

void run_gameplay_script(GameplayScriptContext& ctx, const std::string& script) {
    World& world = ctx.session.world;
    Audio& audio = ctx.session.audio;
    GameplayTickState state;
    const PadState neutral;

    std::istringstream in(script);
    for (std::string token; std::getline(in, token, ',');) {
        const std::size_t colon = token.find(':');
        // Kept because parsing renames a set-up command to idle, while apply_setup needs the name
        // as written.
        const std::string written_name = token.substr(0, colon);
        GameplayCommand cmd = parse_gameplay_command(token, ctx.waypoints, ctx.waypoints3);
        if (cmd.setup) apply_setup(world, ctx.session.level_loop.objects, written_name, cmd.n);
        const bool seek = cmd.name.rfind("seek", 0) == 0;

        // Goals are tested before the tick is played, so a goal that is already met costs no tick.
        for (std::uint32_t i = 0; i < cmd.ticks; ++i) {
            PadState pad = cmd.pad;
            // Also ends when the hero is not grinding at all, so the command must follow one that
            // has put the hero on the rail.
            if (cmd.rail_length >= 0.0f &&
                !(world.move_state == kMoveGrind && world.grind.progress < cmd.rail_length))
                break;
            if (cmd.clear_radius > 0.0f) {
                bool near = false;
                for (const Enemy& e : world.enemies) {
                    if (enemy_live(e) && horizontal_distance(world.position, e.position) < cmd.clear_radius &&
                        std::fabs(e.position[1] - world.position[1]) < 4.0f)
                        near = true;
                }
                if (!near) break;
                // Four ticks down and three up: the releases turn a held button into repeated
                // presses. This replaces the buttons of the base pad.
                pad.buttons = i % 7 < 4 ? kPadX : 0;
            }
            if (cmd.has_y_goal) {
                if (cmd.y_direction < 0.0f ? world.position[1] <= cmd.y_target : world.position[1] >= cmd.y_target)
                    break;
            }
            if (seek) {
                const Enemy* target = nullptr;
                float best = 1e9f;
                for (const Enemy& e : world.enemies) {
                    if (!enemy_live(e)) continue;
                    const float d = horizontal_distance(world.position, e.position);
                    if (d < best) {
                        best = d;
                        target = &e;
                    }
                }
                // Centred first, so with no live enemy the hero stands still while the command's
                // buttons still apply.
                pad.left_x = pad.left_y = kPadStickCentre;
                // seekfire stops closing in at 6 units and seek at 1.1; the other seek commands
                // keep steering toward the target.
                const bool steer = target && (cmd.name == "seekfire" ? best > 6.0f
                                              : cmd.name == "seek"   ? best > 1.1f
                                                                     : true);
                // A target at distance 0 has no direction: it steers nowhere.
                if (steer && best > 0.0f) {
                    steer_toward(pad, ctx.session.camera_yaw, (target->position[0] - world.position[0]) / best,
                                 (target->position[2] - world.position[2]) / best);
                }
            }
            if (cmd.has_surface) {
                const Float3& p = world.position;
                const Float3 d{cmd.surface[0] - p[0], cmd.surface[1] - p[1], cmd.surface[2] - p[2]};
                // The first three ticks may pass in another move state, which gives the hero time
                // to attach; after that, leaving the surface ends the command.
                if ((world.move_state != kMoveGripboots && i > 2) ||
                    std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]) < 0.7f)
                    break;
                const Float3& u = world.grip.up;
                const Float3& f = world.grip.view;  // the stick's reference on the surface
                // The cross product of the view and up directions gives the stick's sideways axis
                // on a surface of any tilt. The offset to the waypoint is then split into forward
                // and side parts.
                const Float3 side_axis{f[1] * u[2] - f[2] * u[1], f[2] * u[0] - f[0] * u[2], f[0] * u[1] - f[1] * u[0]};
                const float forward = d[0] * f[0] + d[1] * f[1] + d[2] * f[2];
                const float side = d[0] * side_axis[0] + d[1] * side_axis[1] + d[2] * side_axis[2];
                // The floor prevents a division by zero when the waypoint lies straight along the
                // up axis; both sticks then stay centred.
                const float len = std::max(std::sqrt(forward * forward + side * side), 0.0001f);
                pad.left_x = stick_to_byte(side / len);
                pad.left_y = stick_to_byte(-forward / len);
                pad.buttons = cmd.surface_jump && i == 0 ? kPadA : 0;
            }
            if (cmd.has_ground) {
                const float dx = cmd.ground[0] - world.position[0], dz = cmd.ground[1] - world.position[2];
                const float d = std::sqrt(dx * dx + dz * dz);
                // Leaving here also keeps d away from zero for the divisions below.
                if (d < 0.35f) break;
                // A is held for ticks 0 to 7, let go for 8 to 11 and held again from 12, which
                // makes a second press in the air or after landing.
                if (cmd.hop) pad.buttons = i >= 8 && i <= 11 ? 0 : kPadA;
                steer_toward(pad, ctx.session.camera_yaw, dx / d, dz / d);
            }

            play_gameplay_tick(ctx, state, pad);
        }
        // Uses up the release edges, so jump:5,jump:5 counts as two presses and not as one long
        // one.
        state.menu_pad.feed(neutral);
        (void)state.menu_pad.take();
        state.input_hold = false;  // every button is let go between commands
        if (ctx.status_lines) ctx.status_lines(token);
    }

    if (!ctx.audio_capture.empty()) {
        std::string error;
        if (!write_capture_wav(ctx.audio_capture, state.capture, &error)) throw std::runtime_error(error);
        // The samples are interleaved left and right, so half their number is the frame count.
        std::printf("Audio capture: %zu stereo frames, %u mapped action events\n", state.capture.size() / 2,
                    audio.mapped_events);
    }
    const SoundStats stats = audio.sound_stats();
    std::string heard, missing, not_played;
    // The longest entry takes 21 bytes: a blank, 8 hex digits, a colon, 10 decimal digits and the
    // terminator.
    char entry[32];
    const auto list = [&entry](const SoundCounts& counts, std::string& out) {
        for (const auto& [id, count] : counts) {
            std::snprintf(entry, sizeof entry, " %08x:%u", id, count);
            out += entry;
        }
    };
    list(stats.heard, heard);
    list(stats.not_in_the_banks, missing);
    list(stats.program_not_played, not_played);
    std::printf("Sounds: played=%u heard=[%s ] not_in_the_banks=[%s ] program_not_played=[%s ]\n", stats.played,
                heard.c_str(), missing.c_str(), not_played.c_str());
    if (ctx.session.world.debug.hero) list_unplayed_programs(audio, stats.program_not_played);
}

}  // namespace pel
