// Routing of queued draws and the back-to-front order of the transparent list.
#include <gtest/gtest.h>

#include <cmath>

#include "render/draw_queues.h"

namespace pel {
namespace {

// Fields other than the centre keep their defaults, so each test sets only the flags its case
// turns on.
DrawCommand at(float x, float y, float z) {
    DrawCommand c;
    c.centre = {x, y, z};
    return c;
}

TEST(DrawQueues, RouteByKindAndSortTransparentFarthestFirst) {
    // Squared distances from the eye at the origin: far_blend 81, water and tie 25 each,
    // near_blend 1.
    DrawCommand sky = at(0, 0, 0), water = at(5, 0, 0), near_blend = at(1, 0, 0), far_blend = at(9, 0, 0);
    DrawCommand tie = at(-5, 0, 0), opaque = at(2, 0, 0), sky_blend = at(0, 0, 0);
    sky.sky = 1;
    sky_blend.sky = 1;
    sky_blend.alpha_blend = 1;  // sky wins
    water.water = 1;
    near_blend.alpha_blend = 1;
    far_blend.alpha_blend = 1;
    tie.alpha_blend = 1;
    DrawQueues q;
    q.clear({0, 0, 0});
    q.push(sky, kIdentityMatrix, DrawSource::level);
    q.push(near_blend, kIdentityMatrix, DrawSource::level);
    q.push(water, kIdentityMatrix, DrawSource::level);
    q.push(opaque, kIdentityMatrix, DrawSource::level);
    q.push(far_blend, kIdentityMatrix, DrawSource::actors);
    q.push(tie, kIdentityMatrix, DrawSource::actors);
    q.push(sky_blend, kIdentityMatrix, DrawSource::level);
    q.sort_transparent();
    ASSERT_EQ(q.sky.size(), 2u);
    ASSERT_EQ(q.opaque.size(), 1u);
    // Water counts here although its alpha_blend is never set, while sky_blend does not.
    ASSERT_EQ(q.transparent.size(), 4u);
    // The queue holds the address of the pushed command, not a copy, so the commands must outlive
    // their use through q.
    EXPECT_EQ(q.transparent[0].command, &far_blend);
    EXPECT_EQ(q.transparent[1].command, &water);  // water (level) before the tie (actors): queue order
    EXPECT_EQ(q.transparent[2].command, &tie);
    EXPECT_EQ(q.transparent[3].command, &near_blend);
    EXPECT_EQ(q.transparent[0].source, DrawSource::actors);
}

TEST(DrawQueues, DistanceUsesTheTransformedCentre) {
    DrawCommand c = at(1, 2, 3);
    c.alpha_blend = 1;
    Mat4 m = kIdentityMatrix;
    m[12] = 10;  // translate x by 10
    DrawQueues q;
    // The eye sits on the untransformed centre, where the distance would be 0; the matrix moves
    // the centre to (11, 2, 3), giving 10 squared.
    q.clear({1, 2, 3});
    q.push(c, m, DrawSource::level);
    EXPECT_FLOAT_EQ(q.transparent[0].distance2, 100.0f);
    // A non-finite centre cannot break the sort: it draws first.
    DrawCommand bad = at(NAN, 0, 0);
    bad.alpha_blend = 1;
    // Pushed between two finite draws, at 100 and 0, so it reaches the front only by being sorted
    // there.
    q.push(bad, kIdentityMatrix, DrawSource::level);
    q.push(c, kIdentityMatrix, DrawSource::level);
    q.sort_transparent();
    EXPECT_EQ(q.transparent[0].command, &bad);
}

}  // namespace
}  // namespace pel
