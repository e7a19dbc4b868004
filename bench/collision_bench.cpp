// Collision queries over a generated terrain of about 260,000 triangles (height field, walls,
// overhangs, step blocks) plus 2,000 prop triangles: 10,000 ray casts, sphere casts and capsule
// sweeps per iteration through the index and through the plain scan of the whole list, and the
// index build. Queries per second are the items per second.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "authoring/col_writer.h"
#include "authoring/collision_field.h"
#include "formats/col.h"
#include "tests/world/collision_reference.h"
#include "world/collision_mesh.h"
#include "large_terrain.h"

namespace {

using pel::Float3;

// Queries per pass. The segments, radii and moves in the scene each have this many entries, and
// the item counts below rely on it.
constexpr int kQueries = 10000;
constexpr float kCells = pel::bench::kTerrainCells;

using Random = pel::authoring::FieldRandom;

// What the benchmarks share: the mesh with its index, the props placed on it and the prepared
// queries. Entry i of radii belongs to entry i of segments.
struct Scene {
    pel::CollisionMesh mesh;
    pel::ColModel prop;
    std::vector<pel::ObjectCollider> colliders;
    std::vector<std::array<Float3, 2>> segments;
    std::vector<float> radii;
    std::vector<std::array<Float3, 2>> moves;  // feet position, velocity
};

Scene& scene() {
    // Built on the first call and kept for the whole run, so the expensive setup happens once and
    // falls outside the timed loops.
    static Scene s = [] {
        Scene s;
        s.mesh = pel::bench::large_terrain_mesh();
        // 100 props of 20 triangles: a crate of 10 and a ramp of 10.
        std::vector<std::array<float, 3>> v;
        std::vector<pel::authoring::ColTriangle> f;
        // Twenty separate triangles in a ring, since 20 * 0.314 is about one full turn. Each has
        // one corner on the unit circle at height 0, one a little further round at height 1.2, and
        // the shared peak at height 1.5.
        for (int k = 0; k < 20; ++k) {
            const float a = 0.314f * static_cast<float>(k);
            // Corners are not shared between triangles, so the index of the first is 3 * k:
            // triangle 2 uses 6, 7 and 8.
            const auto base = static_cast<std::uint16_t>(v.size());
            v.push_back({std::cos(a), 0, std::sin(a)});
            v.push_back({std::cos(a + 0.3f), 1.2f, std::sin(a + 0.3f)});
            v.push_back({0, 1.5f, 0});
            f.push_back({base, static_cast<std::uint16_t>(base + 1), static_cast<std::uint16_t>(base + 2), 0});
        }
        s.prop = pel::authoring::make_col_model(v, f);
        // With a fixed seed, props and queries are the same on each run. They draw from one
        // sequence, so an added or moved draw changes whatever is drawn after it.
        Random rnd{42};
        const float wx = 3 * kCells, wz = 4 * kCells;
        for (int i = 0; i < 100; ++i) {
            pel::ObjectCollider c;
            c.model = &s.prop;
            const float x = rnd.range(0, wx), z = rnd.range(0, wz);
            // Elements 12 to 14 hold the translation; the prop stands at the terrain's height at
            // its x and z.
            c.matrix[12] = x;
            c.matrix[13] = pel::authoring::collision_field_height(x, z);
            c.matrix[14] = z;
            s.colliders.push_back(c);
        }
        // 100 props of 20 triangles add 2,000 behind the static ones.
        s.mesh.add_prop_triangles(s.colliders);
        for (int i = 0; i < kQueries; ++i) {
            const float x = rnd.range(0, wx), z = rnd.range(0, wz);
            const float y = pel::authoring::collision_field_height(x, z) + rnd.range(0.2f, 3);
            // Mostly short probes and sight lines, some long shots.
            const float len = rnd.next() < 0.8f ? rnd.range(0.3f, 8) : rnd.range(8, 60);
            // Height runs from -1 to 0.5, so more of the queries point down towards the ground
            // than up.
            Float3 d = {rnd.range(-1, 1), rnd.range(-1, 0.5f), rnd.range(-1, 1)};
            // The small term keeps the divisions below from dividing by zero if the three draws
            // are all 0.
            const float n = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]) + 1e-6f;
            // The end lies len away along the direction: for d = (0, -1, 0) and len = 5 it is 5
            // below the start.
            s.segments.push_back({Float3{x, y, z}, Float3{x + d[0] / n * len, y + d[1] / n * len, z + d[2] / n * len}});
            s.radii.push_back(rnd.range(0.1f, 1.0f));
            // The feet start 0.2 below the ray's origin, which is 0 to 2.8 above the terrain's
            // height there.
            s.moves.push_back({Float3{x, y - 0.2f, z}, Float3{rnd.range(-8, 8), rnd.range(-6, 1), rnd.range(-8, 8)}});
        }
        return s;
    }();
    return s;
}

void BM_CollisionIndexBuild(benchmark::State& state) {
    Scene& s = scene();
    pel::CollisionBvh bvh;
    // Capped at the static triangles, so the run asked for 1,000,000 builds over what the terrain
    // has. The "triangles" counter shows the number really used.
    const auto count = std::min<std::uint64_t>(static_cast<std::uint64_t>(state.range(0)), s.mesh.static_count);
    for (auto _ : state) {
        bvh.build(s.mesh.triangles.data(), 0, count);
        benchmark::DoNotOptimize(bvh.nodes.data());
    }
    state.counters["triangles"] = static_cast<double>(count);
}
BENCHMARK(BM_CollisionIndexBuild)->Arg(200000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_CollisionPropRebuild(benchmark::State& state) {
    Scene& s = scene();
    for (auto _ : state) s.mesh.add_prop_triangles(s.colliders);
    // Triangles past static_count are the props', so this reads 2,000 as long as a call replaces
    // the props of the call before.
    state.counters["props"] = static_cast<double>(s.mesh.triangles.size() - s.mesh.static_count);
}
BENCHMARK(BM_CollisionPropRebuild)->Unit(benchmark::kMicrosecond);

// The flag picks the index or the plain scan at compile time; both get the same segments. Hits are
// summed over the iterations and divided by the casts made, so equal hit shares show that the two
// agree on how many rays hit.
template <bool kIndexed>
void BM_CollisionRayCast(benchmark::State& state) {
    Scene& s = scene();
    int hits = 0;
    for (auto _ : state)
        for (const auto& seg : s.segments)
            hits += (kIndexed ? s.mesh.ray_cast(seg[0], seg[1]) : pel::reference::ray_cast(s.mesh, seg[0], seg[1])).hit;
    state.SetItemsProcessed(state.iterations() * kQueries);
    state.counters["hit_share"] = static_cast<double>(hits) / static_cast<double>(state.iterations() * kQueries);
}
BENCHMARK(BM_CollisionRayCast<true>)->Name("BM_CollisionRayCast/indexed")->Unit(benchmark::kMillisecond);
// A single pass: 10,000 rays against some 262,000 triangles are already about 2.6 billion pairs.
BENCHMARK(BM_CollisionRayCast<false>)->Name("BM_CollisionRayCast/linear")->Unit(benchmark::kMillisecond)->Iterations(1);

template <bool kIndexed>
void BM_CollisionSphereCast(benchmark::State& state) {
    Scene& s = scene();
    int hits = 0;
    for (auto _ : state)
        for (int i = 0; i < kQueries; ++i) {
            // The segment and its radius are taken by the same index, so both variants cast the
            // same spheres.
            const auto& seg = s.segments[i];
            hits += (kIndexed ? s.mesh.sphere_cast(seg[0], seg[1], s.radii[i])
                              : pel::reference::sphere_cast(s.mesh, seg[0], seg[1], s.radii[i]))
                        .hit;
        }
    state.SetItemsProcessed(state.iterations() * kQueries);
    state.counters["hit_share"] = static_cast<double>(hits) / static_cast<double>(state.iterations() * kQueries);
}
BENCHMARK(BM_CollisionSphereCast<true>)->Name("BM_CollisionSphereCast/indexed")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CollisionSphereCast<false>)->Name("BM_CollisionSphereCast/linear")->Unit(benchmark::kMillisecond)->Iterations(1);

template <bool kIndexed>
void BM_CollisionCapsuleSweep(benchmark::State& state) {
    Scene& s = scene();
    for (auto _ : state)
        for (const auto& move : s.moves) {
            // Copies, so that the stored moves stay as they were and the next pass starts from the
            // same places.
            Float3 p = move[0], v = move[1];
            bool grounded = false;
            if (kIndexed) s.mesh.sweep_capsule(p, v, 1.0f / 30, grounded, 0.4f, 1.8f);
            else pel::reference::sweep_capsule(s.mesh, p, v, 1.0f / 30, grounded, 0.4f, 1.8f);
            // No hits are counted here, so the position is what keeps the sweep from being
            // optimised away.
            benchmark::DoNotOptimize(p);
        }
    state.SetItemsProcessed(state.iterations() * kQueries);
}
BENCHMARK(BM_CollisionCapsuleSweep<true>)->Name("BM_CollisionCapsuleSweep/indexed")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CollisionCapsuleSweep<false>)->Name("BM_CollisionCapsuleSweep/linear")->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
