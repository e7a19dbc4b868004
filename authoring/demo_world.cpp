/*
 * Returns the demo level's extra terrain and object placements as plain tables. Both functions
 * build fresh vectors from constants and share no state, so they can be called in either order.
 */
#include "authoring/demo_world.h"

#include "authoring/demo_bog.h"
#include "authoring/demo_level.h"
#include "formats/name_hash.h"

namespace pel::authoring {

// Corners come in pairs, one edge and then the opposite edge, not around the outline: the first
// quad runs (20,-10), (20,10), (24,-10), (24,10) in x and z.
std::vector<DemoQuad> demo_world_quads() {
    const float s = kDemoShallowFloor, p = kDemoPoolFloor, t = kDemoLedgeTop;
    return {
        {{{20, s, -10}, {20, s, 10}, {24, s, -10}, {24, s, 10}}, kDemoFloorSurface},
        {{{24, p, -10}, {24, p, 10}, {34, p, -10}, {34, p, 10}}, kDemoFloorSurface},
        // The ledge: its top, then the four sides facing out.
        {{{-16, t, -16}, {-16, t, -12}, {-12, t, -16}, {-12, t, -12}}, kDemoFloorSurface},
        {{{-16, 0, -12}, {-16, t, -12}, {-12, 0, -12}, {-12, t, -12}}, kDemoRampSurface},
        {{{-12, 0, -16}, {-12, t, -16}, {-16, 0, -16}, {-16, t, -16}}, kDemoRampSurface},
        {{{-12, 0, -12}, {-12, t, -12}, {-12, 0, -16}, {-12, t, -16}}, kDemoRampSurface},
        {{{-16, 0, -16}, {-16, t, -16}, {-16, 0, -12}, {-16, t, -12}}, kDemoRampSurface},
    };
}

// The pad's class id is hashed from its name, while the other two are fixed ids; it is also the
// one placement without a yaw.
std::vector<BogClassDef> demo_world_classes() {
    BogClassDef start{kDemoStartClassId, 0, 0, {}, {}};
    start.instances.push_back(
        {scale_yaw_translate(1, 1, 1, kDemoStartYaw, kDemoHeroStart[0], kDemoHeroStart[1], kDemoHeroStart[2]), 0, {}});
    BogClassDef checkpoint{kDemoCheckpointClassId, 0, 0, {}, {}};
    checkpoint.instances.push_back({scale_yaw_translate(1, 1, 1, kDemoCheckpointYaw, kDemoCheckpoint[0],
                                                        kDemoCheckpoint[1], kDemoCheckpoint[2]),
                                    0, {}});
    BogClassDef pad{hash_name("CannonSprout"), 0, 0, {}, {}};
    pad.instances.push_back({translation_matrix(kDemoLaunchPad[0], kDemoLaunchPad[1], kDemoLaunchPad[2]), 0, {}});
    return {start, checkpoint, pad};
}

}  // namespace pel::authoring
