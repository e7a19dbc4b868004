/*
 * Moves the hero along a list of points and returns him to the idle state at the end. attach_slide
 * copies the points, resets the shared SlidePath and enters the slide state. Each update_slide
 * call is one tick: it chases a target that advances along the path, changes to a glide towards an
 * exit point near the end, then derives heading, tilt and velocity from the movement.
 */
#include <algorithm>
#include <cmath>

#include "math/vector.h"
#include "world/world.h"

namespace pel {
namespace {

// Two damped sub-steps of p toward target per axis; returns the last change.
Float3 ease_position(Float3& p, const Float3& target, const Float3& rate, float gain) {
    Float3 last{};
    for (int a = 0; a < 3; ++a) {
        // The old rate is subtracted, so it brakes. With gain 0.1, distance 1 and rate 0 the two
        // steps are 0.1 and 0.09 - 0.02 = 0.07. The clamps limit one call to 0.8 units per axis.
        const float c1 = std::clamp((target[a] - p[a]) * gain - rate[a] * 0.2f, -0.4f, 0.4f);
        p[a] += c1;
        const float c2 = std::clamp((target[a] - p[a]) * gain - c1 * 0.2f, -0.4f, 0.4f);
        p[a] += c2;
        last[a] = c2;
    }
    return last;
}

bool is_small(const Float3& v, float limit) {
    return std::fabs(v[0]) < limit && std::fabs(v[1]) < limit && std::fabs(v[2]) < limit;
}

}  // namespace

void ease_direction(Float3& d, Float3& rate, const Float3& target) {
    for (int a = 0; a < 3; ++a) {
        // Here the old rate is added, so a turn keeps its momentum from tick to tick.
        const float k1 = std::clamp((target[a] - d[a]) * 0.1f + 0.8f * rate[a], -0.4f, 0.4f);
        d[a] += k1;
        const float k2 = std::clamp((target[a] - d[a]) * 0.1f + 0.8f * k1, -0.4f, 0.4f);
        d[a] += k2;
        rate[a] = k2;
    }
    d = normalize(d, kUnitY, kDirectionMinLength);
}

void World::attach_slide(std::span<const Float3> points, float speed) {
    if (points.size() < 2 || health == 0) return;
    if (move_state == kMoveSlide || move_state == kMoveScripted || move_state == kMoveScriptedUse) return;
    slide = SlidePath{};
    slide.points.assign(points.begin(), points.end());
    // A non-finite speed becomes 0, because it would otherwise make progress non-finite for the
    // rest of the slide.
    slide.speed = std::isfinite(speed) ? speed : 0.0f;
    slide.phase = SlidePhase::following;
    slide.direction = {std::sin(heading), 0.0f, std::cos(heading)};
    slide.target_direction = slide.direction;
    state_time = 0.0f;
    velocity = {};
    jump_kind = 0;
    strafing = 0;
    move_state = kMoveSlide;
}

void World::update_slide() {
    SlidePath& s = slide;
    const Float3 p0 = position;
    if (s.phase == SlidePhase::following) {
        s.progress += s.speed;
        float total = 0.0f;
        for (std::size_t i = 0; i + 1 < s.points.size(); ++i) total += length(sub(s.points[i + 1], s.points[i]));
        bool found = false;
        Float3 target{};
        Float3 segment{};
        float r = s.progress;
        for (std::size_t i = 0; i + 1 < s.points.size(); ++i) {
            const Float3 d = sub(s.points[i + 1], s.points[i]);
            const float len = length(d);
            // r is the distance left after the earlier segments. With lengths 4 and 10 and
            // progress 5, r is 1 in the second segment and the target lies a tenth of the way
            // along it. Repeated points give a zero length and must not reach the division.
            if (len >= r && len > 1e-6f) {
                target = add(s.points[i], scale(d, r / len));
                segment = d;
                found = true;
                break;
            }
            r -= len;
        }
        // The glide starts when less than 6 units remain, so a path shorter than that glides on
        // its first tick. The negated test also catches a NaN total.
        if (!found || s.points.size() < 2 || !(total - s.progress >= 6.0f)) {
            s.phase = SlidePhase::gliding_out;
            s.target_direction[1] = 0.0f;
            const float last_y = s.points.empty() ? position[1] : s.points.back()[1];
            s.exit_point = {position[0] + 6.0f * s.direction[0], last_y, position[2] + 6.0f * s.direction[2]};
        } else {
            s.position_rate = ease_position(position, target, s.position_rate, 0.1f);
            const float len = length(segment);
            s.target_direction = len < 1e-8f ? Float3{0.0f, 1.0f, 0.0f} : scale(segment, 1.0f / len);
        }
    }
    if (s.phase == SlidePhase::gliding_out)
        s.position_rate = ease_position(position, s.exit_point, s.position_rate, 0.05f);

    ease_direction(s.direction, s.direction_rate, s.target_direction);
    heading = std::atan2(s.direction[0], s.direction[2]);
    tilt = -std::asin(std::clamp(s.direction[1], -1.0f, 1.0f));
    velocity = scale(sub(position, p0), 30.0f);
    grounded = 1;
    // Restores the position from the start of the tick. Clearing the rate also lets a glide pass
    // the stop test below at once.
    if (!is_finite(position) || !is_finite(velocity)) {
        position = p0;
        velocity = {};
        s.position_rate = {};
    }

    if (s.phase == SlidePhase::gliding_out && is_small(s.position_rate, 0.01f)) {
        move_state = kMoveIdle;
        velocity = {};
        state_time = 0.0f;
        tilt = 0.0f;
        // s refers to slide, so nothing after this reset may rely on the old path.
        slide = SlidePath{};
        const RayHit hit = collision.ray_cast(add(position, {0.0f, 1.5f, 0.0f}), sub(position, {0.0f, 3.0f, 0.0f}));
        if (hit.hit) position[1] = hit.point[1];
    }
}

}  // namespace pel
