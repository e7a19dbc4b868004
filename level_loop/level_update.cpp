// The per-tick work after the world tick: vendors, requests, checkpoints, tutorials, movies.
#include <cmath>
#include <cstdio>

#include "level_loop/level_loop.h"
#include "levels/level_data.h"
#include "world/world.h"

namespace pel {
namespace {

// True when the level has the area and it holds the point.
bool area_holds(const LevelData& level, std::uint32_t area, const Float3& p) {
    // Area 0 means no area, so a trigger that names it does not fire. For other ids the first area
    // with the id decides.
    if (area == 0) return false;
    for (const LevelArea& a : level.content.areas)
        if (a.id == area) return a.contains(p[0], p[1], p[2]);
    return false;
}

// Runs every vendor's near and far state and leaves the closest interactive vendor in near_vendor.
// The caller must have set near_vendor to -1, since the first candidate is accepted on that value
// alone.
void update_vendors(LevelLoop& loop, const Float3& hero, float dt) {
    float best = 0.0f;
    for (std::size_t i = 0; i < loop.vendors.size(); ++i) {
        Vendor& v = loop.vendors[i];
        const float dx = hero[0] - v.matrix[12], dy = hero[1] - v.matrix[13], dz = hero[2] - v.matrix[14];
        const float d2 = dx * dx + dy * dy + dz * dz;
        // Distances stay squared: 64 is 8 units, and the 6.25 below is 2.5 units.
        const std::uint8_t near = d2 <= 64.0f ? 1 : 0;
        // Crossing the 8 unit border restarts the timer, with state 0 on entering and 1 on
        // leaving. The crossing tick adds no time, so at a dt of 0.25 state 2 comes on the second
        // tick after it (0.25, then 0.5).
        if (near != v.hero_near) {
            v.hero_near = near;
            v.timer = 0.0f;
            v.state = near ? 0 : 1;
        } else {
            v.timer += dt;
        }
        if (near && v.state == 0 && v.timer >= 0.4f) {
            v.state = 2;
            v.timer = 0.0f;
        }
        // The strict comparison keeps the lower index when two vendors are equally far.
        if (v.interactive && d2 <= 6.25f && (loop.near_vendor < 0 || d2 < best)) {
            loop.near_vendor = static_cast<std::int32_t>(i);
            best = d2;
        }
    }
}

void show(LevelLoop& loop, const char* text, float seconds) {
    loop.message = text;
    loop.message_timer = seconds;
}

}  // namespace

// Nothing advances while a panel is open, without a level, or for a dt that is zero, negative,
// infinite or NaN. Crank states must be written before objects.update, and colliders copied after
// it, so that the mechanisms see this tick's objects.
void LevelLoop::update(World& world, float dt) {
    if (!level || !std::isfinite(dt) || !(dt > 0.0f) || panel != kPanelNone) return;
    near_vendor = -1;
    message_timer = std::max(0.0f, message_timer - dt);
    update_vendors(*this, world.position, dt);

    for (std::size_t i = 0; i < mechanisms.mechanisms.size(); ++i) {
        const Mechanism& m = mechanisms.mechanisms[i];
        if (m.kind != kMechBoltCrank) continue;
        CrankState& state = objects.crank_states[m.uid];
        state.progress = m.progress;
        state.cranking = static_cast<std::int32_t>(i) == mechanisms.crank_in_use &&
                                 world.move_state == kMoveScriptedUse
                             ? 1
                             : 0;
    }
    objects.update(world, dt);
    mechanisms.object_colliders = objects.colliders;
    if (objects.travel_request != 0) {
        // The request is cleared below in any case, so one that matches no destination, or comes
        // while travel is pending, is dropped and not retried.
        if (pending_travel.empty()) {
            for (const Destination& d : destinations) {
                if (d.number == objects.travel_request) {
                    pending_travel = d.path;
                    break;
                }
            }
        }
        objects.travel_request = 0;
    }
    if (!objects.message.empty()) {
        message = std::move(objects.message);
        // A moved-from string has no specified content; clearing it makes the empty test of the
        // next tick reliable.
        objects.message.clear();
        message_timer = 4.0f;
    }
    // Unlike a travel request, a movie request waits until pending_movie is free. Objects are
    // asked before mechanisms and so win within a tick.
    if (!objects.movie_request.empty() && pending_movie.empty()) {
        pending_movie = std::move(objects.movie_request);
        objects.movie_request.clear();
        movie_value = 0;
    }
    mechanisms.update(world, dt);
    if (!mechanisms.pending_movie.empty() && pending_movie.empty()) {
        pending_movie = std::move(mechanisms.pending_movie);
        mechanisms.pending_movie.clear();
        movie_value = 0;
    }

    if (world.health == 0) return;
    const Float3 hero = world.position;

    for (std::size_t i = 0; i < checkpoints.size(); ++i) {
        Checkpoint& c = checkpoints[i];
        const bool inside = area_holds(*level, c.area, hero);
        // Fires on entry, not while the hero stays inside. The checkpoint reached last does not
        // fire again until another has been reached.
        if (inside && !c.inside && static_cast<std::int32_t>(i) != last_checkpoint) {
            // Looks for ground from 3 units above to 10 below the point. If it finds none, or
            // ground too steep, inside is still set, so the hero must leave the area and return
            // for another try.
            const RayHit hit = world.collision.ray_cast(Float3{c.x, c.y + 3.0f, c.z}, Float3{c.x, c.y - 10.0f, c.z});
            if (hit.hit && hit.normal[1] > 0.55f) {
                world.respawn_point = {hit.point[0], hit.point[1] + 0.005f, hit.point[2]};
                world.respawn_heading = c.heading;
                ++checkpoints_reached;
                checkpoint_value = c.value;
                last_checkpoint = static_cast<std::int32_t>(i);
                show(*this, "Checkpoint reached", 4.0f);
            }
        }
        c.inside = inside ? 1 : 0;
    }

    for (const TutorialTrigger& t : tutorials) {
        // Triggers that share a help id are announced once between them. The break below limits
        // this to one announcement per tick; the others follow on later ticks.
        if (announced.count(t.help_id) != 0 || !area_holds(*level, t.area, hero)) continue;
        announced.insert(t.help_id);
        show(*this, "New tutorial available in Help Desk", 6.0f);
        // A help id names the text whose id is its negation; it is never a page itself.
        if (t.help_id < 0 && !help.languages.empty()) {
            const std::vector<LocText>& texts = help.languages[0].texts;
            // Widened to 64 bits before the sign changes, because -2147483648 has no positive
            // 32-bit counterpart.
            const auto text_id = static_cast<std::uint32_t>(-static_cast<std::int64_t>(t.help_id));
            // Pages count from the second text, so a match at texts[5] opens page 4.
            for (std::size_t i = 1; i < texts.size(); ++i) {
                if (texts[i].id == text_id) {
                    help_page = static_cast<std::uint32_t>(i - 1);
                    break;
                }
            }
        }
        break;
    }

    for (MovieTrigger& m : movie_triggers) {
        if (m.played || !area_holds(*level, m.area, hero)) continue;
        char path[40];
        // Level 3 with letter 1 gives "/VID/L03/03B.BIK".
        std::snprintf(path, sizeof path, "/VID/L%02u/%02u%c.BIK", level_number, level_number,
                      static_cast<char>('A' + m.letter));
        pending_movie = path;
        movie_value = m.value;
        m.played = 1;
        break;
    }
}

}  // namespace pel
