#pragma once
// Bounding-volume hierarchy over a range of the collision mesh's triangles.
#include <cstdint>
#include <vector>

#include "formats/pose_math.h"

namespace pel {

struct CollisionTriangle;

struct CollisionBvhNode {
    Float3 lo{};  // union of the triangle boxes below
    Float3 hi{};
    float edge = 0.0f;        // longest triangle edge below
    std::uint32_t first = 0;  // leaf: first entry of order; inner node: index of the second child
    std::uint32_t count = 0;  // leaf: number of triangles; 0 for an inner node (first child follows it)
};

struct CollisionBvhItem {
    Float3 centre{};
    float edge = 0.0f;
    std::uint32_t triangle = 0;
};

struct CollisionBvh {
    static constexpr std::uint32_t kLeafSize = 4;
    // Deep enough for any tree of up to 2^32 triangles: each split leaves at most three
    // quarters of the range on either side.
    static constexpr int kMaxDepth = 80;

    std::vector<CollisionBvhNode> nodes;   // depth first; empty for no triangles
    std::vector<std::uint32_t> order;      // mesh triangle indices, ascending within each leaf
    std::vector<CollisionBvhItem> items;   // build scratch, kept for its capacity
    std::uint64_t first = 0;               // range of mesh triangles covered
    std::uint64_t count = 0;

    // Rebuilds over triangles [first, first + count); reuses the capacity of earlier builds.
    void build(const CollisionTriangle* triangles, std::uint64_t first, std::uint64_t count);
};

}  // namespace pel
