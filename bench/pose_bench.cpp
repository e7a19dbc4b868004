// Sampling and bone matrices for a 112-bone skeleton with 100-key tracks on
// every channel. "allocs" counts heap allocations per call once warm.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>

#include "bench/alloc_count.h"
#include "scene/pose.h"

namespace {

std::atomic<std::uint64_t> g_allocations{0};

}  // namespace

// Counting replacements of the global allocation functions; both sides use
// malloc and free, which GCC cannot see through once they are inlined.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

std::uint64_t bench_allocations() { return g_allocations.load(std::memory_order_relaxed); }

namespace {

constexpr int kBones = 112;
constexpr int kKeys = 100;

std::vector<pel::Bone> skeleton() {
    std::vector<pel::Bone> bones(kBones);
    for (int i = 0; i < kBones; ++i) {
        bones[i].parent = i == 0 ? pel::kRootBone : static_cast<std::uint8_t>((i - 1) / 3 * 2 % i);
        bones[i].rest.translation[1] = 0.1f;
        bones[i].inverse_bind[13] = -0.1f * i;
    }
    return bones;
}

pel::AnimClip clip() {
    pel::AnimClip c;
    c.duration = 3.3f;
    for (int b = 0; b < kBones; ++b) {
        pel::AnimTrack t;
        t.bone = static_cast<std::uint8_t>(b);
        t.channels = 7;
        for (int k = 0; k < kKeys; ++k) {
            pel::AnimKey key;
            key.time = c.duration * k / (kKeys - 1);
            const float a = 0.05f * (k + b);
            key.rotation[0] = std::sin(a);
            key.rotation[3] = std::cos(a);
            key.translation[0] = 0.01f * k;
            key.scale[1] = 1.0f + 0.001f * k;
            t.keys.push_back(key);
        }
        c.tracks.push_back(t);
    }
    return c;
}

template <typename F>
void run(benchmark::State& state, F&& call) {
    call(0.0f);  // warm: outputs reach their size
    const std::uint64_t before = g_allocations.load();
    float t = 0.0f;
    for (auto _ : state) {
        call(t);
        t += 1.0f / 60.0f;
    }
    state.counters["allocs"] = benchmark::Counter(static_cast<double>(g_allocations.load() - before),
                                                  benchmark::Counter::kAvgIterations);
}

void BM_SampleClip(benchmark::State& state) {
    const auto bones = skeleton();
    const auto c = clip();
    pel::Pose pose;
    run(state, [&](float t) {
        pel::sample_skeleton_clip(bones, &c, t, true, pose);
        benchmark::DoNotOptimize(pose.data());
    });
}
BENCHMARK(BM_SampleClip);

void BM_SampleClipBranch(benchmark::State& state) {
    const auto bones = skeleton();
    const auto c = clip();
    pel::Pose pose;
    pel::sample_skeleton_clip(bones, &c, 0.0f, true, pose);
    run(state, [&](float t) {
        pel::sample_skeleton_clip_branch(bones, &c, t, true, 4, pose);
        benchmark::DoNotOptimize(pose.data());
    });
}
BENCHMARK(BM_SampleClipBranch);

void BM_PoseMatrices(benchmark::State& state) {
    const auto bones = skeleton();
    const auto c = clip();
    pel::Pose pose;
    pel::sample_skeleton_clip(bones, &c, 1.234f, true, pose);
    std::vector<pel::Mat4> world, skin;
    run(state, [&](float) {
        pel::skeleton_pose_matrices(bones, pose, world, skin);
        benchmark::DoNotOptimize(skin.data());
    });
}
BENCHMARK(BM_PoseMatrices);

void BM_BlendPoses(benchmark::State& state) {
    const auto bones = skeleton();
    const auto c = clip();
    pel::Pose a, b, out;
    pel::sample_skeleton_clip(bones, &c, 0.5f, true, a);
    pel::sample_skeleton_clip(bones, &c, 2.5f, true, b);
    run(state, [&](float) {
        pel::blend_poses(a, b, 0.3f, out);
        benchmark::DoNotOptimize(out.data());
    });
}
BENCHMARK(BM_BlendPoses);

}  // namespace
