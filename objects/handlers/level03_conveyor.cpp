// Level 3's conveyor belt: junk items carried along a path, a belt that pauses
// every few units and wakes the junk enemies while it stands.
#include <cmath>

#include "math/vector.h"
#include "objects/handlers/level03.h"
#include "objects/object_world.h"
#include "world/world.h"

namespace pel {
namespace {

// Runs the belt as a two-state cycle: it covers a set distance, stands for a set time, and puts
// one idle item on the path as each pause begins. Items add themselves to their belt's member list
// at init and have no update of their own; conveyor_update carries them from idle to riding to
// falling and back to idle. While the hero is outside the update area nothing here advances. Word
// 0 counts distance while running and seconds while paused, so it is zeroed at each change of
// state.
constexpr std::size_t kRun = 0;  // f32: distance run, or the pause timer
constexpr std::size_t kMaxItems = 12;
constexpr std::uint8_t kRunning = 2;
constexpr std::uint8_t kPaused = 3;
constexpr std::uint32_t kItemIdle = 1;
constexpr std::uint32_t kOnBelt = 2;
constexpr std::uint32_t kFalling = 4;

// The override flag is set to 1 even for speed 0: a standing belt overrides with zero and does not
// release the override.
void set_hack_speed(ObjectWorld& w, const LevelObject& o, float speed) {
    LevelObject* hack = w.find_object(o.properties.get_int("movePlayerHack"));
    if (!hack) return;
    hack->words[kWordSpeedOverride] = 1;
    hack->set_word_f32(kWordOverrideSpeed, speed);
}

// The first idle item starts at the path's first point, facing the second.
void load_item(ObjectWorld& w, const LevelObject& o, const LevelPath& path) {
    for (const std::uint32_t uid : o.members) {
        LevelObject* item = w.find_object(uid);
        if (!item || item->words[kItemState] != kItemIdle) continue;
        const Float3 a = path.points[0], b = path.points[1];
        const float yaw = std::atan2(b[0] - a[0], b[2] - a[2]);
        // The length of the spawn matrix's first row serves as the scale of all three axes. If the
        // second point lies along +x from the first, yaw is 90 degrees and the matrix's third row
        // points along +x.
        const float s = length({item->spawn_matrix[0], item->spawn_matrix[1], item->spawn_matrix[2]});
        const float c = std::cos(yaw), n = std::sin(yaw);
        item->matrix = {c * s, 0, -n * s, 0, 0, s, 0, 0, n * s, 0, c * s, 0, a[0], a[1], a[2], 1};
        // Without this, the jump to the path's start would read as movement within one frame.
        item->previous_matrix = item->matrix;
        item->words[kItemState] = kOnBelt;
        // The item already stands on point 0, so its first running step only advances the target
        // to point 1.
        item->words[kItemNextPoint] = 0;
        item->visible = 1;
        item->solid = item->properties.get_byte("treadOnMe") != 0 ? 1 : 0;
        return;
    }
}

void move_items(ObjectWorld& w, const LevelObject& o, const LevelPath* path, bool running, float dt) {
    const float speed = o.properties.get_float("conveyerSpeed");
    for (const std::uint32_t uid : o.members) {
        LevelObject* item = w.find_object(uid);
        if (!item) continue;
        if (item->words[kItemState] == kOnBelt && running && path) {
            const std::size_t last = path->points.size() - 1;
            const std::size_t next = std::min<std::size_t>(item->words[kItemNextPoint], last);
            const Float3 target = path->points[next];
            const Float3 to = sub(target, item->position());
            const float d2 = length_squared(to);
            // Guards the division below: an item on its target has no direction to move in.
            if (d2 >= 2.3841858e-07f) {
                const Float3 step = scale(to, speed * dt / std::sqrt(d2));
                item->matrix[12] += step[0];
                item->matrix[13] += step[1];
                item->matrix[14] += step[2];
            }
            // Arrival counts within about 0.71 units, the square root of 0.5. At the last point it
            // starts the fall.
            if (length_squared(sub(target, item->position())) < 0.5f) {
                if (next < last)
                    item->words[kItemNextPoint] = static_cast<std::uint32_t>(next + 1);
                else
                    item->words[kItemState] = kFalling;
            }
        } else if (item->words[kItemState] == kFalling) {
            item->matrix[13] -= 9.8f * dt;
            if (w.point_in_area(o.properties.get_int("destroyArea"), item->position()) || item->matrix[13] < -200.0f) {
                item->words[kItemState] = kItemIdle;
                item->visible = 0;
                item->solid = 0;
            }
        }
    }
}

}  // namespace

// conveyor_init does not clear the member list, so belt and items may be initialised in either
// order. An item beyond the twelfth is not listed and stays hidden, as load_item looks only at
// members.
void conveyor_item_init(ObjectWorld& w, LevelObject& o, World&) {
    o.words[kItemState] = kItemIdle;
    o.words[kItemNextPoint] = 0;
    o.visible = 0;
    o.solid = 0;
    LevelObject* belt = w.find_object(o.properties.get_int("pConveyer"));
    if (belt && belt->members.size() < kMaxItems) belt->members.push_back(o.uid);
}

void conveyor_init(ObjectWorld&, LevelObject& o, World&) {
    o.state = kRunning;
    o.set_word_f32(kRun, 0.0f);
}

void conveyor_update(ObjectWorld& w, LevelObject& o, World& world, float dt) {
    const Float3& hero = w.hero_position;
    if (!w.point_in_area(o.properties.get_int("updateArea"), hero)) {
        set_hack_speed(w, o, 0.0f);
        return;
    }
    const float speed = o.properties.get_float("conveyerSpeed");
    const LevelPath* path = w.find_path(o.properties.get_int("junkPath"));
    // load_item reads points 0 and 1, so a shorter path counts as none; the belt then still runs
    // and pauses, but without items.
    if (path && path->points.size() < 2) path = nullptr;
    float run = o.word_f32(kRun);
    if (o.state == kRunning) {
        const std::uint32_t stop = o.properties.get_int("stopArea");
        // Returns before the run is stored or the items move, so both freeze at their last values.
        // A pause already under way is not affected.
        if (stop != 0 && w.point_in_area(stop, hero)) return;
        run += speed * dt;
        if (run >= o.properties.get_float("distBetweenPause")) {
            run = 0.0f;
            o.state = kPaused;
            // The belt is already paused here, so the new item waits at the first point until the
            // restart.
            if (path) load_item(w, o, *path);
        }
        set_hack_speed(w, o, speed);
    } else if (o.state == kPaused) {
        run += dt;
        if (run >= o.properties.get_float("pauseTime")) {
            o.state = kRunning;
            run = 0.0f;
            world.push_sound(kSoundConveyorRestart);
        }
        set_hack_speed(w, o, 0.0f);
    }
    o.set_word_f32(kRun, run);
    if (o.state == kPaused)
        for (Enemy& e : world.enemies)
            if (e.junk_controller == o.uid) e.provoked = 1;
    move_items(w, o, path, o.state == kRunning, dt);
}

}  // namespace pel
