// Drawing the level loop's actors: the mechanisms, then the weapon vendors.
#include <algorithm>
#include <cmath>

#include "level_loop/level_loop.h"
#include "scene/skinned_draw.h"
#include "world/player_assets.h"

namespace pel {

void LevelLoop::draw(const ActorAssets& assets, float alpha, DrawList& list) const {
    mechanisms.draw(alpha, list);
    if (assets.vendor_clips.size() != 3) return;
    // std::clamp would pass a NaN through, so a non-finite alpha becomes 0 first.
    const float a = std::isfinite(alpha) ? std::clamp(alpha, 0.0f, 1.0f) : 0.0f;
    for (const Vendor& v : vendors) {
        const std::size_t clip = std::min<std::size_t>(v.state, 2);
        // Alpha is a fraction of a 1/30 s tick: timer 0.4 at alpha 0.5 samples the clip at about
        // 0.417 s.
        draw_skinned_model(assets.vendor_model, &assets.vendor_clips[clip], a / 30.0f + v.timer, v.state == 2,
                           v.matrix, list);
    }
}

}  // namespace pel
