#pragma once
// The footsteps of the player character that the squad robots follow: points
// oldest first, each with the horizontal path length up to it.
#include <cstddef>
#include <vector>

#include "formats/pose_math.h"

namespace pel {

inline constexpr std::size_t kHeroTrailMax = 8000;
inline constexpr std::size_t kHeroTrailDrop = 2000;

struct HeroTrail {
    std::vector<Float3> points;
    std::vector<float> distances;  // 0 at the first point

    std::size_t size() const { return points.size(); }
    bool empty() const { return points.empty(); }
    // Empties the trail, keeping room for the most it holds.
    void reset() {
        points.clear();
        distances.clear();
        points.reserve(kHeroTrailMax + 1);
        distances.reserve(kHeroTrailMax + 1);
    }
};

}  // namespace pel
