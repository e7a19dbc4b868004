/*
 * Appends one table A row for the demo cube, whose placements each pair a transform and packed
 * ambient colour with their own list of lights.
 */
#include "authoring/demo_draw_lists.h"

#include "authoring/demo_models.h"

namespace pel::authoring {

void add_demo_cube_placements(BogContents& contents) {
    BogPlacementRowDef cubes;
    cubes.model_id = kDemoModelId;
    BogPlacementDef above{translation_matrix(-18, 1, 2), 0x80404040u, {}};
    above.lights.push_back({0, -127, 0, 254, 254, 254, 0});
    BogPlacementDef side{scale_yaw_translate(1, 2, 1, 0.5f, -18, 2, 6), 0x80202020u, {}};
    side.lights.push_back({-127, 0, 0, 128, 64, 0, 0});
    side.lights.push_back({0, 0, -127, 0, 64, 128, 0});
    BogPlacementDef ambient_only{translation_matrix(-14, 1, 4), 0x80808080u, {}};
    // Copies the three placements, so their lights must be filled in before this line.
    cubes.placements = {above, side, ambient_only};
    contents.table_a.push_back(cubes);
}

}  // namespace pel::authoring
