/*
 * Builds the tree in one recursive pass. build makes an item with centre and longest edge for each
 * triangle, and Builder::node reorders those items in place, appending nodes as it descends and
 * copying triangle indices into order at the leaves. Boxes and longest edges are joined on the way
 * back up, so a query can judge a whole branch from its node. The tree holds indices and bounds,
 * not triangles, so it has to be built again when the triangles change.
 */
#include "world/collision_bvh.h"

#include <algorithm>

#include "math/vector.h"
#include "world/collision_mesh.h"

namespace pel {
namespace {

float longest_edge(const CollisionTriangle& t) {
    return std::sqrt(std::max({length_squared(sub(t.b, t.a)), length_squared(sub(t.c, t.b)),
                               length_squared(sub(t.a, t.c))}));
}

struct Builder {
    CollisionBvh& bvh;
    const CollisionTriangle* triangles;

    // Returns the node's index; the children of an inner node follow in depth-first order.
    std::uint32_t node(std::uint32_t begin, std::uint32_t end) {
        const auto index = static_cast<std::uint32_t>(bvh.nodes.size());
        // The slot is taken before the children are built, which puts the parent ahead of them. It
        // is filled later by index, because the recursion may move the nodes.
        bvh.nodes.emplace_back();
        CollisionBvhItem* items = bvh.items.data();
        if (end - begin <= CollisionBvh::kLeafSize) {
            CollisionBvhNode leaf;
            leaf.first = begin;
            leaf.count = end - begin;
            // Starting from a real triangle keeps the default zero box from stretching the leaf to
            // the origin.
            leaf.lo = triangles[items[begin].triangle].box_min;
            leaf.hi = triangles[items[begin].triangle].box_max;
            for (std::uint32_t i = begin; i < end; ++i) {
                const CollisionTriangle& t = triangles[items[i].triangle];
                for (int a = 0; a < 3; ++a) {
                    leaf.lo[a] = std::min(leaf.lo[a], t.box_min[a]);
                    leaf.hi[a] = std::max(leaf.hi[a], t.box_max[a]);
                }
                leaf.edge = std::max(leaf.edge, items[i].edge);
                bvh.order[i] = items[i].triangle;
            }
            std::sort(bvh.order.begin() + begin, bvh.order.begin() + end);
            bvh.nodes[index] = leaf;
            return index;
        }
        // Split at the middle of the longest axis of the centres; when that leaves less than a
        // quarter on one side, at the median instead (ties by triangle index), so that every
        // level takes at least a quarter off the range.
        Float3 lo = items[begin].centre, hi = lo;
        for (std::uint32_t i = begin + 1; i < end; ++i)
            for (int a = 0; a < 3; ++a) {
                lo[a] = std::min(lo[a], items[i].centre[a]);
                hi[a] = std::max(hi[a], items[i].centre[a]);
            }
        int axis = 0;
        for (int a = 1; a < 3; ++a)
            if (hi[a] - lo[a] > hi[axis] - lo[axis]) axis = a;
        // Halving before adding keeps the sum of two very large coordinates from overflowing.
        const float split = 0.5f * lo[axis] + 0.5f * hi[axis];
        const std::uint32_t n = end - begin;
        auto mid = static_cast<std::uint32_t>(
            std::partition(items + begin, items + end,
                           [axis, split](const CollisionBvhItem& x) { return x.centre[axis] < split; }) -
            items);
        // At least five items get here, so n / 4 is at least 1 and an empty side also goes to the
        // median. Ten items split 1 to 9 become 5 and 5; equal centres, which all land on the
        // right, are halved too.
        if (mid - begin < n / 4 || end - mid < n / 4) {
            mid = begin + n / 2;
            std::nth_element(items + begin, items + mid, items + end,
                             [axis](const CollisionBvhItem& x, const CollisionBvhItem& y) {
                                 if (x.centre[axis] != y.centre[axis]) return x.centre[axis] < y.centre[axis];
                                 return x.triangle < y.triangle;
                             });
        }
        // The left child has to be built first: its node then directly follows the parent, where
        // the walks look for it, and only the right child's index needs storing.
        const std::uint32_t left = node(begin, mid);
        const std::uint32_t right = node(mid, end);
        CollisionBvhNode inner;
        inner.first = right;
        for (int a = 0; a < 3; ++a) {
            inner.lo[a] = std::min(bvh.nodes[left].lo[a], bvh.nodes[right].lo[a]);
            inner.hi[a] = std::max(bvh.nodes[left].hi[a], bvh.nodes[right].hi[a]);
        }
        inner.edge = std::max(bvh.nodes[left].edge, bvh.nodes[right].edge);
        bvh.nodes[index] = inner;
        return index;
    }
};

}  // namespace

void CollisionBvh::build(const CollisionTriangle* triangles, std::uint64_t first_triangle, std::uint64_t n) {
    // Set before the return for an empty range, because CollisionMesh::index_current compares
    // these two even when there are no triangles.
    first = first_triangle;
    count = n;
    nodes.clear();
    items.resize(n);
    order.resize(n);
    if (n == 0) return;
    for (std::uint64_t i = 0; i < n; ++i) {
        const CollisionTriangle& t = triangles[first_triangle + i];
        CollisionBvhItem& item = items[i];
        item.triangle = static_cast<std::uint32_t>(first_triangle + i);
        item.edge = longest_edge(t);
        for (int a = 0; a < 3; ++a) item.centre[a] = 0.5f * t.box_min[a] + 0.5f * t.box_max[a];
    }
    Builder{*this, triangles}.node(0, static_cast<std::uint32_t>(n));
}

}  // namespace pel
