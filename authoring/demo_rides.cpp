/*
 * Appends the rails and the slide as curves whose names also go into the texts, and returns two
 * quads that carry the wall's surface over into a ceiling.
 */
#include "authoring/demo_rides.h"

#include "authoring/demo_level.h"

namespace pel::authoring {

void add_demo_ride_paths(BogContents& bog) {
    for (int i = 0; i < 3; ++i) {
        const float x = kDemoRailX[i];
        const float mid = (kDemoRailStart + kDemoRailEnd) / 2;
        bog.curves.push_back({kDemoRailNames[i], 0, 0,
                              {{x, kDemoRailHeight, kDemoRailStart}, {x, kDemoRailHeight, mid},
                               {x, kDemoRailHeight, kDemoRailEnd}}});
        bog.texts.push_back(kDemoRailNames[i]);
    }
    bog.curves.push_back({kDemoSlideName, 0, 0, {{-18, 4, 18}, {-18, 2, 10}, {-17, 0.5f, 2}, {-17, 0.5f, -4}}});
    bog.texts.push_back(kDemoSlideName);
}

// The quads meet along x 14, y 7: the bevel rises from y 6 at x 15, then the ceiling runs level to
// x 8.
std::vector<DemoQuad> demo_ceiling_quads() {
    const float top = 6.0f, c = kDemoCeilingHeight;
    return {
        {{{15, top, -10}, {14, c, -10}, {15, top, 10}, {14, c, 10}}, kDemoWallSurface},
        {{{14, c, -10}, {8, c, -10}, {14, c, 10}, {8, c, 10}}, kDemoWallSurface},
    };
}

}  // namespace pel::authoring
