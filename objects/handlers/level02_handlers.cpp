// Level 2's mechanisms, wired by trigger counters: buttons and weight columns
// that the hero and the squad robots stand on, sinking doors, the extending
// bridge, the opening statue and the walls that berry bombs break.
#include <algorithm>
#include <cmath>

#include "formats/name_hash.h"
#include "objects/handlers/gorbubot.h"
#include "world/sound_ids.h"
#include "world/world.h"

namespace pel {
namespace {

// Links mechanisms through a counter stored in the object that is to be triggered. Buttons and
// columns find who stands on them and add 1 to their target's counter through raise_counter;
// doors, the bridge and the statue compare their own counter with a property and start moving once
// it is reached. A button takes its 1 back when released, which can close a door again, while a
// column stays down. The breakable walls stand apart: they react to blasts and pass the break on
// to one another through break_wall_piece.
constexpr float kCounterTolerance = 0.00001f;

// Handler words.
constexpr std::size_t kBaseHeight = 0;  // doors and columns
constexpr std::size_t kOpening = 1;     // doors
// Shares word 1 with kOpening. That works because door_init, which clears the word, also
// initialises columns.
constexpr std::size_t kSinkSpeed = 1;   // columns
constexpr std::size_t kButtonTimer = 0;       // buttons, ticks
constexpr std::size_t kDepth = 1;
constexpr std::size_t kExtension = 0;  // the bridge
constexpr std::size_t kSpringValue = 1;
constexpr std::size_t kSpringVelocity = 2;
constexpr std::size_t kSettle = 3;
constexpr std::size_t kSpread = 1;         // the statue (word 1, as its status line reads it)
constexpr std::size_t kPieceVelocity = 0;  // wall pieces, words 0 to 2
constexpr std::size_t kPieceTimer = 3;     // seconds since broken

// Timers grow by 30 x dt, so a press takes until dt adds up to about two thirds.
constexpr float kButtonTicks = 20.000101f;
// Used both as the distance a column sinks and as the height of its top above its origin.
constexpr float kColumnDrop = 0.725f;
// Limit per sub-step: the full drop of 0.725 takes at least 30 sub-steps, half a second at 60 per
// second.
constexpr float kColumnSpeedLimit = 0.024166668f;

const std::uint32_t kBerryClass = hash_name("ExplodeBerry");

float counter(const LevelObject& o) { return o.word_f32(kWordTriggerCounter); }

// A negative amount takes a contribution back, as a released button does. Without a target nothing
// happens.
void raise_counter(ObjectWorld& objects, const LevelObject& o, float by) {
    if (LevelObject* t = objects.find_object(o.properties.get_int("triggered")))
        t->set_word_f32(kWordTriggerCounter, counter(*t) + by);
}

// The row is not normalised, so on a scaled object the amount is measured in its own units.
void move_by(LevelObject& o, const Float3& row, float amount) {
    for (std::size_t k = 0; k < 3; ++k) o.matrix[12 + k] += row[k] * amount;
}

Float3 row_of(const Mat4& m, std::size_t row) { return {m[4 * row], m[4 * row + 1], m[4 * row + 2]}; }

// Robots that are hidden, loaded or flying do not weigh on columns or press buttons.
bool is_rider(const LevelObject& o) {
    return o.class_id == kBotClass && o.active && o.visible && o.state != kBotHidden && o.state != kBotLoaded &&
           o.state != kBotFlying;
}

// Sub-steps at 60 per second, at least one.
int sub_steps(float dt) {
    // A dt of 1/30 gives 2 steps and 1/60 gives 1. NaN also gives 1, and the cap at 600 keeps the
    // loops short and the cast in range.
    const float n = std::round(dt * 60.0f);
    if (!(n >= 1.0f)) return 1;
    return n > 600.0f ? 600 : static_cast<int>(n);
}

// The spring value is a speed per tick that settles at target, and the return value is the
// distance for this update. From rest with target 1/30, the value is 0.0033 after one sub-step and
// 0.0057 after two. Value and velocity persist in the object's words.
float spring_step(int n, LevelObject& o, float dt, float target) {
    float value = o.word_f32(kSpringValue), velocity = o.word_f32(kSpringVelocity);
    for (int i = 0; i < n; ++i) {
        velocity = (target - value) * 0.1f - velocity * 0.2f;
        value += velocity;
    }
    o.set_word_f32(kSpringValue, value);
    o.set_word_f32(kSpringVelocity, velocity);
    return value * dt * 30.0f;
}

// Level02TriggeredDoor and Level02Column ------------------------------------------

void door_init(ObjectWorld&, LevelObject& o, World&) {
    o.state = 0;
    o.set_word_f32(kBaseHeight, o.spawn_matrix[13]);
    // This is also the sink speed of a column.
    o.set_word_f32(kOpening, 0.0f);
}

void door_update(ObjectWorld& objects, LevelObject& o, World&, float dt) {
    const float progress = static_cast<float>(o.properties.get_byte("progress"));
    // The opening changes by 1.5 x dt, so at a dt of 1/30 the door needs 20 updates for the whole
    // way.
    const float step = 0.05f * dt * 30.0f;
    float opening = o.word_f32(kOpening);
    switch (o.state) {
        case 0:
            if (counter(o) >= progress - kCounterTolerance) {
                o.state = 1;
                opening = 0.0f;
                // Sets the counter to exactly progress. State 3 compares without tolerance, so a
                // value slightly short would close the door at once; any excess is dropped too, so
                // one released button is enough to close it.
                o.set_word_f32(kWordTriggerCounter, progress);
            }
            break;
        case 1:
            // A falling counter is not looked at until the door is fully open.
            opening = std::min(opening + step, 1.0f);
            if (opening >= 1.0f) o.state = 3;
            break;
        case 2: {
            const Float3 n = row_of(o.matrix, 2);
            const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            const Float3 d{objects.hero_position[0] - o.matrix[12], objects.hero_position[1] - o.matrix[13],
                           objects.hero_position[2] - o.matrix[14]};
            // Signed distance of the hero from the door's plane. A degenerate axis gives 0, which
            // counts as standing in the doorway.
            const float away = length > 1e-6f ? (d[0] * n[0] + d[1] * n[1] + d[2] * n[2]) / length : 0.0f;
            if (std::fabs(away) >= 0.5f) {
                opening = std::max(opening - step, 0.0f);
                if (opening <= 0.0f) o.state = 0;
            } else {
                // The hero is within 0.5 of the plane, so the door opens again from where it is
                // instead of closing on him.
                o.state = 1;
            }
            break;
        }
        case 3:
            if (counter(o) < progress) o.state = 2;
            break;
        default: break;
    }
    o.set_word_f32(kOpening, opening);
    // The height is worked out from the stored base, so it does not drift; fully open is 3.46
    // lower.
    o.matrix[13] = o.word_f32(kBaseHeight) - opening * 3.46f;
}

// True when the point is from 0.05 below to 0.15 above the column's top and within 1.1 of its
// axis, 1.21 being the square.
bool on_column(const LevelObject& column, const Float3& p) {
    const float dy = p[1] - column.matrix[13] - kColumnDrop;
    const float dx = p[0] - column.matrix[12], dz = p[2] - column.matrix[14];
    return dy >= -0.05f && dy <= 0.15f && dx * dx + dz * dz < 1.21f;
}

void column_update(ObjectWorld& objects, LevelObject& o, World& world, float dt) {
    // State 2 is final: the column stays down and its target has had its 1.
    if (o.state == 2) return;
    // The lower bound avoids dividing by zero below, and fmax also turns NaN into 0.001.
    const float required = std::fmax(o.properties.get_float("reqWeight"), 0.001f);
    const bool hero = world.health != 0 && on_column(o, world.position);
    float weight = hero ? 1.0f : 0.0f;
    // Rebuilt on each update, since the indices are valid only for the riders found now.
    o.members.clear();  // passenger robots, by object index
    for (std::size_t i = 0; i < objects.objects.size(); ++i) {
        const LevelObject& r = objects.objects[i];
        if (!is_rider(r) || !on_column(o, r.position())) continue;
        weight += 1.0f;
        o.members.push_back(static_cast<std::uint32_t>(i));
    }
    // An exact match counts only without the hero. With reqWeight 2, two robots set the column
    // off, but the hero and one robot do not, although it sinks; the hero with two robots does.
    if (o.state == 0 && (weight > required || (std::fabs(weight - required) <= kCounterTolerance && !hero)))
        o.state = 1;
    // Once set off, the column keeps sinking to the bottom even if its riders step off.
    if (o.state == 1) weight = required;

    const float base = o.word_f32(kBaseHeight);
    // The depth is in proportion to the weight: 1 of 2 required gives half of 0.725, which is
    // 0.3625.
    const float target = base - (kColumnDrop / required) * weight;
    const float before = o.matrix[13];
    float speed = o.word_f32(kSinkSpeed);
    for (int i = sub_steps(dt); i > 0; --i) {
        speed = std::clamp((target - o.matrix[13]) * 0.2f - speed * 0.2f, -kColumnSpeedLimit, kColumnSpeedLimit);
        o.matrix[13] += speed;
    }
    o.set_word_f32(kSinkSpeed, speed);
    // The riders are moved by the distance the column really covered, otherwise they would leave
    // the narrow height window of on_column.
    const float dy = o.matrix[13] - before;
    for (std::uint32_t i : o.members) objects.objects[i].matrix[13] += dy;
    if (hero) world.carry_hero({0.0f, dy, 0.0f});

    // The speed fades as the target gets close, so within 0.01 counts as the bottom. Going to
    // state 2 ensures the counter is raised once.
    if (o.state == 1 && std::fabs(o.matrix[13] - (base - kColumnDrop)) <= 0.01f) {
        o.state = 2;
        raise_counter(objects, o, 1.0f);
    }
}

// Level02Button -------------------------------------------------------------------

void button_init(ObjectWorld&, LevelObject& o, World&) {
    o.state = 0;
    o.set_word_f32(kButtonTimer, 0.0f);
    o.set_word_f32(kDepth, 0.0f);
}

void button_update(ObjectWorld& objects, LevelObject& o, World& world, float dt) {
    const float t = dt * 30.0f;
    bool pressed = world.health != 0 && button_contains(o, objects.hero_position);
    // The robots are searched only while nothing has pressed the button yet; one presser is
    // enough.
    for (std::size_t i = 0; i < objects.objects.size() && !pressed; ++i) {
        const LevelObject& r = objects.objects[i];
        pressed = is_rider(r) && button_contains(o, r.position());
    }
    const bool permanent = o.properties.get_byte("permanent") != 0;
    float timer = o.word_f32(kButtonTimer);
    // The button rises unless a state below turns this to 1.
    float d = -1.0f;
    switch (o.state) {
        case 0:
            if (pressed) {
                o.state = 1;
                timer = 0.0f;
            }
            break;
        case 1:
            timer += t;
            if (timer <= kButtonTicks) {
                // Released before the end, the button has not raised the counter, so there is
                // nothing to take back. Let go after 5 ticks, the timer becomes 15 and state 2
                // lasts about 5 more. A permanent button carries on down.
                if (!permanent && !pressed) {
                    o.state = 2;
                    timer = kButtonTicks - timer;  // rises as long as it sank
                }
            } else {
                timer = 0.0f;
                o.state = 3;
                raise_counter(objects, o, 1.0f);
            }
            d = 1.0f;
            break;
        case 2:
            // While rising the button ignores pressure; state 0 looks at it again afterwards.
            timer += t;
            if (timer > kButtonTicks) {
                o.state = 0;
                timer = 0.0f;
            }
            break;
        case 3:
            if (!permanent && !pressed) {
                o.state = 2;
                timer = 0.0f;
                // Balances the 1 added on reaching state 3, so repeated presses do not pile up in
                // the counter.
                raise_counter(objects, o, -1.0f);
            } else {
                d = 1.0f;
            }
            break;
        default: break;
    }
    o.set_word_f32(kButtonTimer, timer);
    // The rate is about 1/20 per tick, which matches kButtonTicks: the depth reaches 1 as the
    // press completes.
    const float depth = std::clamp(o.word_f32(kDepth) + d * 0.049999747f * t, 0.0f, 1.0f);
    o.set_word_f32(kDepth, depth);
    const Float3 axis = row_of(o.spawn_matrix, 2);
    // Placed from the spawn matrix, up to 0.12 back along the button's facing axis, so repeated
    // presses leave no offset.
    for (std::size_t k = 0; k < 3; ++k) o.matrix[12 + k] = o.spawn_matrix[12 + k] - 0.12f * depth * axis[k];
}

// Level02ExpandableBridge and Level02Statue -----------------------------------------

void bridge_init(ObjectWorld&, LevelObject& o, World&) {
    o.state = 0;
    for (std::size_t w : {kExtension, kSpringValue, kSpringVelocity, kSettle}) o.set_word_f32(w, 0.0f);
}

void bridge_update(ObjectWorld&, LevelObject& o, World&, float dt) {
    const int n = sub_steps(dt);
    switch (o.state) {
        case 0:
            if (counter(o) >= o.properties.get_float("reqProgress") - kCounterTolerance) o.state = 1;
            break;
        case 1: {
            const float length = o.properties.get_float("maxBridgeLength");
            const float extension = o.word_f32(kExtension);
            // At its settled speed the bridge covers 1 unit while dt adds up to 1.
            float e = spring_step(n, o, dt, 1.0f / 30.0f);
            if (extension + e >= length) {  // a NaN length never stops it
                // Cuts the last step so that the extension ends exactly at the length. The spring
                // is cleared so that the settling motion starts from rest.
                e = length - extension;
                o.state = 3;
                o.set_word_f32(kSpringValue, 0.0f);
                o.set_word_f32(kSpringVelocity, 0.0f);
            }
            o.set_word_f32(kExtension, extension + e);
            move_by(o, row_of(o.matrix, 2), e);
            break;
        }
        case 3: {
            const float settle = o.word_f32(kSettle);
            // Second motion, at half the speed: the bridge moves 0.246 along its up row and then
            // stops for good in state 4.
            float e = spring_step(n, o, dt, 1.0f / 60.0f);
            if (settle + e >= 0.246f) {
                e = 0.246f - settle;
                o.state = 4;
            }
            o.set_word_f32(kSettle, settle + e);
            move_by(o, row_of(o.matrix, 1), e);
            break;
        }
        default: break;
    }
}

void statue_init(ObjectWorld&, LevelObject& o, World&) {
    o.state = 0;
    o.set_word_f32(kSpread, 0.0f);
}

void statue_update(ObjectWorld& objects, LevelObject& o, World& world, float dt) {
    if (o.state == 0) {
        if (counter(o) >= o.properties.get_float("progress") - kCounterTolerance) {
            o.state = 1;
            o.set_word_f32(kSpread, 0.0f);
            world.push_sound(kSoundStatueOpens);
        }
        return;
    }
    if (o.state != 1) return;
    const float spread = o.word_f32(kSpread);
    // About 197 ticks are needed for the full spread of 2.168, and the last step is shortened to
    // end exactly there.
    float step = 0.011f * dt * 30.0f;
    if (spread + step >= 2.168f) {
        step = 2.168f - spread;
        o.state = 3;
    }
    o.set_word_f32(kSpread, spread + step);
    // Each part moves along its own side row, in opposite directions. A part that is not found is
    // skipped while the spread goes on.
    if (LevelObject* left = objects.find_object(o.properties.get_int("leftPart")))
        move_by(*left, row_of(left->matrix, 0), -step);
    if (LevelObject* right = objects.find_object(o.properties.get_int("rightPart")))
        move_by(*right, row_of(right->matrix, 0), step);
}

// Level02WallPiece, Level02WallChunk and Level02WallCutscene --------------------------

void break_wall_piece(LevelObject& piece, const Float3& blast) {
    // A piece can be named by several neighbours and by the cutscene object. This test keeps a
    // later break from restarting one that is already flying.
    if (piece.state != 0) return;
    piece.state = 1;
    piece.solid = 0;
    const Float3 p = piece.position();
    Float3 u{p[0] - blast[0], p[1] - blast[1], p[2] - blast[2]};
    const float length = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    // A piece at the blast's own centre has no direction, so +z stands in and a division by zero
    // is avoided.
    if (length < 0.0001f || !std::isfinite(length)) u = {0.0f, 0.0f, 1.0f};
    else
        for (float& c : u) c /= length;
    // Velocity is 4 away from the blast plus 3 upwards: a piece lying along +x starts with 4, 3,
    // 0.
    piece.set_word_f32(kPieceVelocity, 4.0f * u[0]);
    piece.set_word_f32(kPieceVelocity + 1, 4.0f * u[1] + 3.0f);
    piece.set_word_f32(kPieceVelocity + 2, 4.0f * u[2]);
    piece.set_word_f32(kPieceTimer, 0.0f);
}

void wall_piece_init(ObjectWorld&, LevelObject& o, World&) {
    if (o.own_collision || o.model >= 0) o.solid = 1;
}

void wall_piece_update(ObjectWorld& objects, LevelObject& o, World& world, float dt) {
    if (o.state == 0) {
        const Float3 centre = objects.object_centre(o);
        for (const ObjectBlast& b : objects.blasts) {
            if (b.source_class != kBerryClass) continue;
            const float dx = centre[0] - b.x, dy = centre[1] - b.y, dz = centre[2] - b.z;
            // The extra 1 allows for the size of the piece: a blast of radius 2 breaks those whose
            // centre is within 3.
            const float reach = b.radius + 1.0f;
            if (!(dx * dx + dy * dy + dz * dz <= reach * reach)) continue;
            world.push_sound(kSoundBreak);
            const Float3 at{b.x, b.y, b.z};
            break_wall_piece(o, at);
            // The neighbours fly away from the same blast point. The break stops with them, since
            // break_wall_piece does not look at their own neighbours.
            for (std::uint32_t i = 0; i < 3; ++i)
                if (LevelObject* n = objects.find_object(o.properties.get_int("neighbors", i))) break_wall_piece(*n, at);
            break;
        }
        return;
    }
    // Gravity of 22 is applied before the move, so the fall uses the new speed.
    float vy = o.word_f32(kPieceVelocity + 1) - 22.0f * dt;
    o.set_word_f32(kPieceVelocity + 1, vy);
    o.matrix[12] += o.word_f32(kPieceVelocity) * dt;
    o.matrix[13] += vy * dt;
    o.matrix[14] += o.word_f32(kPieceVelocity + 2) * dt;
    const float timer = o.word_f32(kPieceTimer) + dt;
    o.set_word_f32(kPieceTimer, timer);
    // The piece has been non-solid since it broke, and it is removed after 1.6 seconds of flight.
    if (timer > 1.6f) objects.deactivate(o);
}

void wall_cutscene_update(ObjectWorld& objects, LevelObject& o, World&, float) {
    // Runs once: state 2 is set when the first broken piece is seen.
    if (o.state != 0) return;
    bool broken = false;
    for (std::uint32_t i = 0; i < 6 && !broken; ++i) {
        const LevelObject* piece = objects.find_object_any(o.properties.get_int("shrapnel", i));
        broken = piece && piece->state != 0;
    }
    if (!broken) return;
    o.state = 2;
    // Brings down the rest of the group, pushing the pieces away from this object's position
    // instead of from a blast.
    for (std::uint32_t i = 0; i < 6; ++i)
        if (LevelObject* piece = objects.find_object_any(o.properties.get_int("shrapnel", i)))
            break_wall_piece(*piece, o.position());
}

constexpr ObjectClassHandler kLevel02Handlers[] = {
    {"Level02WallPiece", wall_piece_init, wall_piece_update, 1},
    {"Level02WallChunk", wall_piece_init, wall_piece_update, 1},
    {"Level02WallCutscene", nullptr, wall_cutscene_update, 0},
    {"Level02TriggeredDoor", door_init, door_update, 1},
    {"Level02Button", button_init, button_update, 1},
    {"Level02Column", door_init, column_update, 1},
    {"Level02ExpandableBridge", bridge_init, bridge_update, 1},
    {"Level02Statue", statue_init, statue_update, 0},
};

}  // namespace

// Tests the distance of the point from the button's facing axis, which is the length of the cross
// product with the unit axis. Since the button's current matrix is used, its pressed depth counts
// too. A zero or non-finite axis gives false.
bool button_contains(const LevelObject& button, const Float3& point) {
    const Float3 f = row_of(button.matrix, 2);
    const float length = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
    if (!(length >= 1e-6f) || !std::isfinite(length)) return false;
    const Float3 n{f[0] / length, f[1] / length, f[2] / length};
    Float3 d{point[0] - button.matrix[12], point[1] - button.matrix[13], point[2] - button.matrix[14]};
    float limit;
    // A button facing up accepts points within 1 in height and 0.6 of its axis. An offset of 0.3,
    // 0.2, 0.4 gives 0.25 against 0.36 and presses it.
    if (n[1] > 0.9f) {
        if (!(std::fabs(d[1]) <= 1.0f)) return false;
        limit = 0.36f;
    } else {
        // For other buttons the point is taken 0.4 higher. It must be within 1 horizontally and
        // within 1.05 of the axis.
        d[1] += 0.4f;
        if (!(std::hypot(d[0], d[2]) <= 1.0f)) return false;
        limit = 1.1025002f;
    }
    const Float3 cross{n[1] * d[2] - n[2] * d[1], n[2] * d[0] - n[0] * d[2], n[0] * d[1] - n[1] * d[0]};
    return cross[0] * cross[0] + cross[1] * cross[1] + cross[2] * cross[2] <= limit;
}

HandlerTable level02_class_handlers() { return {kLevel02Handlers, std::size(kLevel02Handlers)}; }

}  // namespace pel
