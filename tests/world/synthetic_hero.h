#pragma once
// A small hero for the animation tests: 60 bones (bone 52 heads the upper body),
// 100 clips whose keys put the clip's index into the x translation of bones 0 and 53,
// and a rotorpack with its 7 clips.
#include <memory>

#include <string>

#include "world/player_assets.h"
#include "world/world.h"

namespace pel::test {

inline constexpr std::uint8_t kLowerBone = 0;
inline constexpr std::uint8_t kUpperBone = 53;

inline AnimClip marker_clip(std::uint32_t index, float duration) {
    AnimClip clip;
    clip.name = "CLIP_" + std::to_string(index);
    clip.duration = duration;
    for (std::uint8_t bone : {kLowerBone, kUpperBone}) {
        AnimTrack track;
        track.bone = bone;
        track.channels = kChannelTranslation;
        AnimKey a, b;
        a.time = 0;
        b.time = duration;
        a.translation[0] = b.translation[0] = static_cast<float>(index);
        track.keys = {a, b};
        clip.tracks.push_back(track);
    }
    return clip;
}

inline std::unique_ptr<PlayerAssets> synthetic_hero() {
    auto assets = std::make_unique<PlayerAssets>();
    for (int i = 0; i < 60; ++i) {
        Bone bone;
        bone.id = static_cast<std::uint8_t>(i);
        bone.parent = i == 0 ? kRootBone : i <= 52 ? 0 : static_cast<std::uint8_t>(i - 1);
        assets->hero_model.bones.push_back(bone);
    }
    for (std::uint32_t i = 0; i < 100; ++i) assets->hero_clips.push_back(marker_clip(i, 1.0f + 0.01f * i));
    assets->hero_clips[0].events = {{"step", 0.0f, 0x11}, {"mute", 0.3f, 0}, {"stomp", 0.5f, 0x22}};
    Bone pack_bone;
    assets->rotorpack_model.bones.push_back(pack_bone);
    for (std::uint32_t i = 0; i < 7; ++i) assets->rotorpack_clips.push_back(marker_clip(i, 1.0f));
    assets->rotorpack_clips[2].duration = 0.5f;
    assets->rotorpack_clips[3].duration = 0.4f;
    return assets;
}

// Binds the synthetic hero as the host does.
inline void bind_synthetic_hero(World& w, const PlayerAssets& assets) {
    w.bind_player_assets(assets.hero_clips, assets);
    w.assets = &assets;
}

}  // namespace pel::test
