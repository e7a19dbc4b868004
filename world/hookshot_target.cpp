// The hookshot point the hero would latch onto.
#include <cmath>

#include "math/vector.h"
#include "world/world.h"

namespace pel {

// Keeps the smallest squared 3D distance; on a tie the earlier target stays. Null means that none
// qualified.
const HookshotTarget* World::find_hookshot_target() const {
    const float fx = std::sin(heading);
    const float fz = std::cos(heading);
    const HookshotTarget* best = nullptr;
    float best_m = 0.0f;
    for (const HookshotTarget& target : hookshot_targets) {
        const Float3 d = sub(target.position, position);
        const float ahead = fx * d[0] + fz * d[2];
        if (ahead < 0.0f) continue;
        const float m = length_squared(d);
        if (m < 1e-4f || m > target.range * target.range) continue;
        const float flat2 = d[0] * d[0] + d[2] * d[2];
        // The flat offset must be at least a tenth of the height difference: a target 5 up needs
        // 0.5 sideways.
        if (flat2 < (0.1f * d[1]) * (0.1f * d[1])) continue;
        const float flat = std::sqrt(flat2);
        // The limit is cos 45 degrees, measured on the flat, so height does not narrow the cone.
        if (!(flat > 0.0f) || ahead / flat < 0.707106f) continue;
        const Float3 eye{position[0], position[1] + 1.0f, position[2]};
        if (collision.ray_cast(eye, target.position).hit) continue;
        if (best == nullptr || m < best_m) {
            best = &target;
            best_m = m;
        }
    }
    return best;
}

}  // namespace pel
