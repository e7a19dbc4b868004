/*
 * Exercises clip sampling, pose blending and the conversion of poses to matrices on a five-bone
 * skeleton with two roots. Small builders supply the skeleton, the keys and a clip whose x equals
 * its time, so expected values can be worked out by hand. Sampling fills a Pose from rest poses
 * and tracks, and the matrix step then chains that pose through the parents into world and skin
 * matrices. Each test builds its own data, so they can run in any order. Exact comparisons mark
 * values that must be copied through untouched, and tolerances mark those that pass through
 * arithmetic.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "scene/pose.h"

namespace {

using pel::AnimClip;
using pel::AnimKey;
using pel::AnimTrack;
using pel::Bone;
using pel::BonePose;
using pel::Mat4;
using pel::Pose;

const float kNaN = std::numeric_limits<float>::quiet_NaN();

// The quaternion may be given at any non-zero length, since it is normalised here: (0, 0.3, 0, 1)
// is divided by sqrt(1.09).
BonePose pose_of(float rx, float ry, float rz, float rw, std::array<float, 3> s, std::array<float, 3> t) {
    BonePose p;
    p.rotation[0] = rx; p.rotation[1] = ry; p.rotation[2] = rz; p.rotation[3] = rw;
    pel::normalize_quat(p.rotation);
    std::copy(s.begin(), s.end(), p.scale);
    std::copy(t.begin(), t.end(), p.translation);
    return p;
}

// Bones 0 <- 1 <- 2 and a second root 3 <- 4, with uneven rest poses.
std::vector<Bone> sample_skeleton() {
    std::vector<Bone> bones(5);
    // Parents come before their children. Tracks in these tests name a bone by its index here,
    // while the ids run from 10 to 14 and so never match an index.
    const std::uint8_t parents[5] = {pel::kRootBone, 0, 1, pel::kRootBone, 3};
    for (int i = 0; i < 5; ++i) {
        bones[i].parent = parents[i];
        bones[i].id = static_cast<std::uint8_t>(10 + i);
        bones[i].rest = pose_of(0.1f * i, 0.3f, -0.2f * i, 1.0f, {1.0f + 0.25f * i, 1.0f, 0.5f + 0.1f * i},
                                {float(i), 2.0f - i, 0.5f * i});
    }
    return bones;
}

// General inverse by Gauss-Jordan in double.
Mat4 inverse(const Mat4& m) {
    // The left half starts as m and the right half as the identity; reducing the left half to the
    // identity turns the right half into the inverse. The matrix must be invertible, or a pivot of
    // zero gets divided by.
    double a[4][8];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 8; ++c) a[r][c] = c < 4 ? m[r * 4 + c] : (c - 4 == r ? 1.0 : 0.0);
    for (int c = 0; c < 4; ++c) {
        // Taking the largest remaining entry of the column as pivot keeps a zero on the diagonal
        // from being divided by and limits rounding error.
        int pivot = c;
        for (int r = c + 1; r < 4; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[pivot][c])) pivot = r;
        std::swap(a[c], a[pivot]);
        const double d = a[c][c];
        for (double& v : a[c]) v /= d;
        for (int r = 0; r < 4; ++r) {
            if (r == c) continue;
            // The factor is copied first because the loop below overwrites a[r][c] with zero at k
            // == c.
            const double f = a[r][c];
            for (int k = 0; k < 8; ++k) a[r][k] -= f * a[c][k];
        }
    }
    Mat4 out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) out[r * 4 + c] = static_cast<float>(a[r][c + 4]);
    return out;
}

// Fields not set here keep the AnimKey defaults, which give a y of 0 when the translation channel
// is sampled.
AnimKey key_at(float time, float x) {
    AnimKey k;
    k.time = time;
    k.translation[0] = x;
    return k;
}

// A 2 s clip moving bone 0 along x from 0 at 0 s to 2 at 2 s.
AnimClip ramp_clip() {
    AnimClip clip;
    clip.duration = 2.0f;
    AnimTrack track;
    track.bone = 0;
    track.channels = pel::kChannelTranslation;
    track.keys = {key_at(0.0f, 0.0f), key_at(2.0f, 2.0f)};
    clip.tracks.push_back(track);
    return clip;
}

// Compares bytes, which is stricter than comparing floats: 0.0 and -0.0 count as different.
bool same_pose(const BonePose& a, const BonePose& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

TEST(Pose, SkinMatricesAreIdentityWhenInverseBindUndoesTheRestPose) {
    std::vector<Bone> bones = sample_skeleton();
    std::vector<Mat4> world, skin;
    // The empty pose makes each bone fall back to its rest pose. World matrices are needed first
    // because the inverse binds are computed from them; the skin matrices of this pass are
    // overwritten below.
    pel::skeleton_pose_matrices(bones, {}, world, skin);
    for (std::size_t i = 0; i < bones.size(); ++i) bones[i].inverse_bind = inverse(world[i]);

    Pose rest;
    // A null clip yields the rest pose, so each skin matrix multiplies a rest world matrix by its
    // own inverse.
    pel::sample_skeleton_clip(bones, nullptr, 0.0f, false, rest);
    pel::skeleton_pose_matrices(bones, rest, world, skin);
    const Mat4 id = pel::identity_mat4();
    for (std::size_t i = 0; i < bones.size(); ++i) {
        SCOPED_TRACE(i);
        for (int e = 0; e < 16; ++e) EXPECT_NEAR(skin[i][e], id[e], 2e-5f);
    }

    // World matrices chain child local x parent world; a second root stands alone.
    const Mat4 l2 = pel::pose_matrix(bones[2].rest);
    const Mat4 expect2 = pel::multiply_mat4(l2, pel::multiply_mat4(pel::pose_matrix(bones[1].rest), pel::pose_matrix(bones[0].rest)));
    for (int e = 0; e < 16; ++e) EXPECT_NEAR(world[2][e], expect2[e], 1e-5f);
    EXPECT_EQ(world[3], pel::pose_matrix(bones[3].rest));

    // A pose shorter than the skeleton takes rest poses for the rest.
    Pose moved(2);
    // The two default poses put bones 0 and 1 at the identity, while bones 2 to 4 fall back to
    // rest. Bone 3 hangs from no moved bone, so its skin matrix remains the identity.
    pel::skeleton_pose_matrices(bones, moved, world, skin);
    EXPECT_EQ(world[0], pel::identity_mat4());
    EXPECT_EQ(world[3], pel::pose_matrix(bones[3].rest));
    for (int e = 0; e < 16; ++e) EXPECT_NEAR(skin[3][e], id[e], 2e-5f);
}

TEST(Pose, SampleClipMapsTime) {
    std::vector<Bone> bones = sample_skeleton();
    // A rest x of 7 lies outside what the clips produce, so a fallback to rest can't be mistaken
    // for a sampled value.
    bones[0].rest.translation[0] = 7.0f;
    const AnimClip clip = ramp_clip();
    AnimClip zero = clip;
    zero.duration = 0.0f;
    AnimClip late = clip;  // first key at 0.5 s, last at 1.5 s
    late.tracks[0].keys = {key_at(0.5f, 4.0f), key_at(1.5f, 6.0f)};

    struct Case { const AnimClip* clip; float time; bool loop; float x; };
    // Looping takes 5 s modulo 2 s, giving 1 s and x = 1. A negative time goes to 0 even when
    // looping; wrapping -3 s would have given 1. With duration 0, 5 s stays past the last key and
    // holds its 2. For the late clip, 1 s is halfway between its keys: 4 + 0.5 x 2 = 5.
    const Case cases[] = {
        {&clip, 1.5f, true, 1.5f},
        {&clip, 5.0f, true, 1.0f},   // wraps
        {&clip, 2.0f, true, 0.0f},   // stays below the duration
        {&clip, 5.0f, false, 2.0f},  // clamps
        {&clip, -3.0f, true, 0.0f},
        {&clip, -3.0f, false, 0.0f},
        {&clip, kNaN, false, 7.0f},  // rest
        {&clip, std::numeric_limits<float>::infinity(), true, 7.0f},
        {nullptr, 1.0f, true, 7.0f},
        {&zero, 5.0f, true, 2.0f},   // duration 0 leaves the time alone
        {&zero, 0.5f, false, 0.5f},
        {&late, 0.2f, false, 4.0f},  // before the first key
        {&late, 1.9f, false, 6.0f},  // after the last
        {&late, 1.0f, false, 5.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.time << " loop " << c.loop);
        Pose out(9);  // stale contents are replaced
        pel::sample_skeleton_clip(bones, c.clip, c.time, c.loop, out);
        ASSERT_EQ(out.size(), bones.size());
        EXPECT_NEAR(out[0].translation[0], c.x, 1e-6f);
        // Channels without a track keep the rest pose.
        EXPECT_TRUE(std::equal(out[0].rotation, out[0].rotation + 4, bones[0].rest.rotation));
        for (std::size_t i = 1; i < bones.size(); ++i) EXPECT_TRUE(same_pose(out[i], bones[i].rest));
    }
}

TEST(Pose, SampleClipWritesOnlyTrackedChannelsOfBonesThatExist) {
    const std::vector<Bone> bones = sample_skeleton();
    // The sine and cosine of 45 degrees, which as y and w make a quaternion turning 90 degrees
    // about y.
    const float h = std::sqrt(0.5f);
    AnimClip clip;
    clip.duration = 1.0f;
    AnimTrack rot;
    rot.bone = 2;
    rot.channels = pel::kChannelRotation;
    AnimKey a, b;
    b.time = 1.0f;
    b.rotation[1] = h;
    b.rotation[3] = h;
    b.scale[0] = 9.0f;  // not a channel of this track
    rot.keys = {a, b};
    AnimTrack scale;
    scale.bone = 1;
    scale.channels = pel::kChannelScale;
    // With a single key at 1 s, sampling at 0.5 s has nothing to interpolate and takes that key's
    // value.
    scale.keys = {b};
    AnimTrack beyond = scale;
    // The skeleton ends at bone 4, so this track must be skipped rather than written past the end
    // of the pose.
    beyond.bone = 80;
    // A track that declares channels but holds no keys must leave bone 0 at rest.
    AnimTrack empty;
    empty.bone = 0;
    empty.channels = 7;
    clip.tracks = {rot, scale, beyond, empty};

    Pose out;
    pel::sample_skeleton_clip(bones, &clip, 0.5f, false, out);
    // Halfway from no turn to 90 degrees is 45 degrees; a quaternion stores half the angle, 22.5
    // degrees or 0.3926991 radians.
    EXPECT_NEAR(out[2].rotation[1], std::sin(0.3926991f), 1e-6f);
    EXPECT_NEAR(out[2].rotation[3], std::cos(0.3926991f), 1e-6f);
    EXPECT_TRUE(std::equal(out[2].scale, out[2].scale + 3, bones[2].rest.scale));
    EXPECT_EQ(out[1].scale[0], 9.0f);
    EXPECT_TRUE(std::equal(out[1].rotation, out[1].rotation + 4, bones[1].rest.rotation));
    EXPECT_TRUE(same_pose(out[0], bones[0].rest));
}

TEST(Pose, BranchSamplerTouchesOnlyTheBoneAndItsDescendants) {
    const std::vector<Bone> bones = sample_skeleton();
    AnimClip clip;
    clip.duration = 1.0f;
    for (std::uint8_t b = 0; b < 5; ++b) {
        AnimTrack t;
        t.bone = b;
        t.channels = pel::kChannelTranslation;
        t.keys = {key_at(0.0f, 100.0f + b)};
        clip.tracks.push_back(t);
    }
    Pose start(5);
    // These y values differ from the 0 held by the keys, so a bone that was written shows in y as
    // well as in x.
    for (int i = 0; i < 5; ++i) start[i].translation[1] = -1.0f - i;

    Pose pose = start;
    pel::sample_skeleton_clip_branch(bones, &clip, 0.0f, false, 1, pose);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const bool branch = i == 1 || i == 2;
        EXPECT_EQ(pose[i].translation[0], branch ? 100.0f + i : 0.0f);
        // The translation channel is replaced whole, so y takes the key's 0. Rotation below stays
        // at the pose's own 1 and not the rest value: unlike the full sampler, this one does not
        // reset untracked channels to rest.
        EXPECT_EQ(pose[i].translation[1], branch ? 0.0f : start[i].translation[1]);
        EXPECT_EQ(pose[i].rotation[3], 1.0f);  // rotation is not a channel of the clip
    }

    // A root given as the branch takes none of the other root's bones.
    pose = start;
    pel::sample_skeleton_clip_branch(bones, &clip, 0.0f, false, 3, pose);
    EXPECT_EQ(pose[0].translation[0], 0.0f);
    EXPECT_EQ(pose[3].translation[0], 103.0f);
    EXPECT_EQ(pose[4].translation[0], 104.0f);

    // A bone past the skeleton, a pose of another size or no clip: nothing.
    for (int c = 0; c < 3; ++c) {
        Pose p = start;
        if (c == 1) p.pop_back();
        const Pose before = p;
        // In turn: branch bone 5 of a five-bone skeleton, a pose of four bones, and a null clip.
        // The last two use branch 0, which would otherwise reach bones 0 to 2.
        pel::sample_skeleton_clip_branch(bones, c == 2 ? nullptr : &clip, 0.0f, false, c == 0 ? 5 : 0, p);
        ASSERT_EQ(p.size(), before.size());
        for (std::size_t i = 0; i < p.size(); ++i) EXPECT_TRUE(same_pose(p[i], before[i]));
    }
}

TEST(Pose, BlendClampsTheWeightAndAllowsAliasedOutput) {
    Pose a(3), b(3);
    for (int i = 0; i < 3; ++i) {
        a[i].translation[0] = 1.0f;
        b[i].translation[0] = 3.0f;
        b[i].rotation[2] = std::sqrt(0.5f);
        b[i].rotation[3] = std::sqrt(0.5f);
    }
    struct Case { float weight; float x; };
    // Weight 0.25 gives 1 + 0.25 x 2 = 1.5. Weights outside 0 to 1 are clamped, and NaN counts as
    // 1, giving the second pose.
    const Case cases[] = {{-3.0f, 1.0f}, {0.0f, 1.0f}, {0.25f, 1.5f}, {1.0f, 3.0f}, {7.0f, 3.0f}, {kNaN, 3.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.weight);
        Pose out;
        pel::blend_poses(a, b, c.weight, out);
        ASSERT_EQ(out.size(), 3u);
        EXPECT_FLOAT_EQ(out[1].translation[0], c.x);
        // The same result when out is the first or the second input.
        Pose into_first = a, into_second = b;
        pel::blend_poses(into_first, b, c.weight, into_first);
        pel::blend_poses(a, into_second, c.weight, into_second);
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(same_pose(into_first[i], out[i]));
            EXPECT_TRUE(same_pose(into_second[i], out[i]));
        }
    }
    // Different sizes always give the second pose, aliased or not.
    Pose short_pose(2);
    Pose out;
    // With equal sizes a weight of 0 would return the first pose; here the size mismatch takes
    // precedence.
    pel::blend_poses(short_pose, b, 0.0f, out);
    EXPECT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].translation[0], 3.0f);
    Pose alias = short_pose;
    pel::blend_poses(alias, b, 0.5f, alias);
    EXPECT_EQ(alias.size(), 3u);
    EXPECT_EQ(alias[2].translation[0], 3.0f);
    // A view into part of out is read before out changes.
    Pose part = b;
    part.push_back(a[0]);
    // The output holds four bones and must end with three, while the view points into its storage.
    // Each x is halfway between 1 and 3.
    pel::blend_poses(a, pel::PoseView(part.data(), 3), 0.5f, part);
    EXPECT_EQ(part.size(), 3u);
    EXPECT_FLOAT_EQ(part[0].translation[0], 2.0f);
}

TEST(Pose, LocomotionRate) {
    struct Case { float s, rate; };
    // Two slopes meet at 0.08333. Below it the rate climbs from 0 at 0.008333, so 0.045831 is
    // halfway and gives 0.5. Above it the rate is s / 0.08333, so 0.1 gives 1.2, until it is
    // capped near 1.44, which 0.12 just reaches. NaN and negative input give 0.
    const Case cases[] = {
        {kNaN, 0.0f}, {-1.0f, 0.0f}, {0.0f, 0.0f}, {0.005f, 0.0f}, {0.008333f, 0.0f},
        {0.045831f, 0.5f}, {0.08333f, 1.0f}, {0.1f, 1.2f}, {0.12f, 1.44005764f}, {0.5f, 1.44005764f},
    };
    for (const Case& c : cases) EXPECT_NEAR(pel::locomotion_anim_rate(c.s), c.rate, 1e-3f) << c.s;
}
