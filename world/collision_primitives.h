#pragma once
// Point, segment, triangle and sphere tests that the collision queries are built from.
#include "formats/pose_math.h"

namespace pel {

// Two-sided Moller-Trumbore test of the segment origin .. origin + delta. Writes t once the
// determinant and barycentric tests pass; hits when 0 <= t <= 1. A segment parallel to the
// triangle's plane (|det| < 1e-8) never hits.
bool segment_hits_triangle(const Float3& origin, const Float3& delta, const Float3& a, const Float3& b,
                           const Float3& c, float& t);

Float3 closest_point_on_triangle(const Float3& p, const Float3& a, const Float3& b, const Float3& c);

// Closest point c1 on p1-q1 and c2 on p2-q2.
void closest_points_segments(const Float3& p1, const Float3& q1, const Float3& p2, const Float3& q2, Float3& c1,
                             Float3& c2);

// First point of start .. end inside the sphere, as a fraction t of the segment; a start inside
// or on the sphere gives t = 0.
bool segment_hits_sphere(const Float3& start, const Float3& end, const Float3& centre, float radius, float& t);
bool sphere_hit_fraction(Float3 start, Float3 end, Float3 centre, float radius, float& t);

}  // namespace pel
