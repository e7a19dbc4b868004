/*
 * Finds where a segment meets a triangle or sphere, and which points of triangles and segments lie
 * nearest to each other. The functions keep no state between calls. Check a boolean result before
 * using t, since a failed test may leave it untouched or outside 0 to 1. The triangle crossing
 * test converts to double through the D3 helpers, while the others stay in Float3 arithmetic.
 */
#include "world/collision_primitives.h"

#include <algorithm>
#include <cmath>

#include "math/vector.h"

namespace pel {
namespace {

struct D3 {
    double x, y, z;
};

D3 to_d3(const Float3& v) { return {v[0], v[1], v[2]}; }
D3 sub(const D3& a, const D3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double dot(const D3& a, const D3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
D3 cross(const D3& a, const D3& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

constexpr double kFloatMax = 3.4028234663852886e38;

}  // namespace

// Computed in double: in single precision the rounding of a tilted triangle's edges leaves
// determinants far above 1e-8 for segments that lie in its plane, and with them hits at
// arbitrary places along the segment.
bool segment_hits_triangle(const Float3& origin, const Float3& delta, const Float3& a, const Float3& b,
                           const Float3& c, float& t) {
    const D3 da = to_d3(a);
    const D3 e1 = sub(to_d3(b), da);
    const D3 e2 = sub(to_d3(c), da);
    const D3 d = to_d3(delta);
    const D3 p = cross(d, e2);
    const double det = dot(e1, p);
    // The negated comparison also rejects a NaN determinant; the tests on u and v work the same
    // way.
    if (!(std::fabs(det) >= 1e-8)) return false;
    const D3 s = sub(to_d3(origin), da);
    const double u = dot(s, p) / det;
    if (!(u >= 0.0 && u <= 1.0)) return false;
    const D3 q = cross(s, e1);
    const double v = dot(d, q) / det;
    if (!(v >= 0.0 && u + v <= 1.0)) return false;
    const double tt = dot(e2, q) / det;
    // A small determinant can push the quotient past float range, where the conversion would be
    // undefined, so it is clamped first.
    t = static_cast<float>(std::clamp(tt, -kFloatMax, kFloatMax));
    return t >= 0.0f && t <= 1.0f;
}

// Rules out corners and edges in turn; what remains is the face. With a = (0,0,0), b = (4,0,0), c
// = (0,4,0) and p = (2,-1,0), d1 = 8, d3 = -8 and vc = -64, so edge ab answers at 8 / 16 of its
// length, (2,0,0).
Float3 closest_point_on_triangle(const Float3& p, const Float3& a, const Float3& b, const Float3& c) {
    const Float3 ab = sub(b, a);
    const Float3 ac = sub(c, a);
    const Float3 ap = sub(p, a);
    const float d1 = dot(ab, ap);
    const float d2 = dot(ac, ap);
    if (d1 <= 0.0f && d2 <= 0.0f) return a;
    const Float3 bp = sub(p, b);
    const float d3 = dot(ab, bp);
    const float d4 = dot(ac, bp);
    if (d3 >= 0.0f && d4 <= d3) return b;
    const float vc = d1 * d4 - d3 * d2;
    if (vc <= 0.0f && d1 >= 0.0f && d3 <= 0.0f) return add(a, scale(ab, d1 / (d1 - d3)));
    const Float3 cp = sub(p, c);
    const float d5 = dot(ab, cp);
    const float d6 = dot(ac, cp);
    if (d6 >= 0.0f && d5 <= d6) return c;
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0f && d2 >= 0.0f && d6 <= 0.0f) return add(a, scale(ac, d2 / (d2 - d6)));
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0.0f && (d4 - d3) >= 0.0f && (d5 - d6) >= 0.0f)
        return add(b, scale(sub(c, b), (d4 - d3) / ((d4 - d3) + (d5 - d6))));
    const float sum = va + vb + vc;
    return add(a, add(scale(ab, vb / sum), scale(ac, vc / sum)));
}

void closest_points_segments(const Float3& p1, const Float3& q1, const Float3& p2, const Float3& q2, Float3& c1,
                             Float3& c2) {
    const Float3 d1 = sub(q1, p1);
    const Float3 d2 = sub(q2, p2);
    const Float3 r = sub(p1, p2);
    const float a = dot(d1, d1);
    const float e = dot(d2, d2);
    const float b = dot(d1, d2);
    const float c = dot(d1, r);
    const float f = dot(d2, r);
    const float denom = a * e - b * b;
    // Parallel segments have no single nearest pair, so s starts at 0 and t is fitted to it below.
    float s = denom > 1e-12f ? clamp01((b * f - c * e) / denom) : 0.0f;
    float t = 0.0f;
    if (!(e > 1e-12f)) {
        // The second segment is a point: take the first segment's point nearest to it.
        if (a > 1e-12f) s = clamp01(-c / a);
    } else {
        // The best t for this s. If it falls off the second segment, it is pinned to that end and
        // s is solved again, as the old s need not be nearest to the end.
        t = (b * s + f) / e;
        if (t < 0.0f) {
            t = 0.0f;
            s = a > 1e-12f ? clamp01(-c / a) : 0.0f;
        } else if (t > 1.0f) {
            t = 1.0f;
            s = a > 1e-12f ? clamp01((b - c) / a) : 0.0f;
        }
    }
    c1 = add(p1, scale(d1, s));
    c2 = add(p2, scale(d2, t));
}

bool segment_hits_sphere(const Float3& start, const Float3& end, const Float3& centre, float radius, float& t) {
    const Float3 m = sub(start, centre);
    const float k = dot(m, m) - radius * radius;
    if (k <= 0.0f) {
        t = 0.0f;
        return true;
    }
    const Float3 d = sub(end, start);
    const float h = dot(d, d);
    if (!(h >= 1e-10f)) return false;
    const float g = dot(m, d);
    // g is half the usual linear coefficient, so no factors of 2 or 4 appear. The smaller root is
    // the entry: from (-3,0,0) to (3,0,0) against a unit sphere at the origin, k = 8, h = 36, g =
    // -18 and disc = 36, so t = 12 / 36.
    const float disc = g * g - k * h;
    if (!(disc >= 0.0f)) return false;
    t = (-g - std::sqrt(disc)) / h;
    return t >= 0.0f && t <= 1.0f;
}

bool sphere_hit_fraction(Float3 start, Float3 end, Float3 centre, float radius, float& t) {
    return segment_hits_sphere(start, end, centre, radius, t);
}

}  // namespace pel
