#pragma once
// The staged scene of photo mode: the disc's animated characters, those loaded
// from it, and up to 64 placed, posed and animated copies of them (actors).
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/anim_bank.h"
#include "formats/gim.h"
#include "formats/iso_image.h"
#include "formats/model_catalog.h"
#include "formats/pose_math.h"
#include "formats/skinned_gde.h"

namespace pel {

struct DrawList;
struct PlayerAssets;

inline constexpr std::size_t kPhotoMaxActors = 64;
// Hero-entry attachments hang from these bones of the hero's skeleton.
inline constexpr std::size_t kPhotoBackBone = 5;
inline constexpr std::size_t kPhotoHandBone = 56;

struct PhotoCharacter {
    SkinnedModel model;
    AnimBank clips;
    std::vector<NamedImage> textures;  // the meshes' texture indices point here
    std::uint64_t catalog_index = 0;
    bool hero_entry = false;
};

struct PhotoActor {
    std::uint64_t id = 0;
    std::uint64_t character = 0;  // into PhotoScene::characters
    std::string name;
    Float3 position{};
    Float3 rotation{};  // radians about x, y and z
    float scale = 1.0f;
    float time = 0.0f;  // seconds into the clip
    float speed = 1.0f;
    std::uint32_t clip = 0;
    bool visible = true;
    bool playing = false;
    bool loop = true;
    // Hero entry only.
    bool gorbu_attached = true;
    bool follow_hero = true;  // attachments follow the hero clip
    std::int32_t weapon = 0;  // 0 none, 1 wrench, 2 blaster
    std::int32_t weapon_clip = 0;
    std::int32_t gorbu_clip = 0;
    float attachment_time = 0.0f;
};

// World-space box of a posed actor.
struct PhotoBounds {
    Float3 min{};
    Float3 max{};
};

struct PhotoScene {
    std::vector<ModelAnimPair> catalogue;  // entry 0 is the hero; then the scanned archives
    std::vector<PhotoCharacter> characters;  // character 0 is the hero
    std::vector<PhotoActor> actors;          // placement order
    std::uint64_t selected_id = 0;           // 0 none
    bool show_gameplay_hero = true;
    bool show_level_enemies = true;
    std::uint64_t next_actor_id = 1;

    // Empties the scene, then adds the hero's catalogue entry and character 0.
    void reset(const PlayerAssets& player);
    // Loads catalogue entry `index` once; out is its character. Nothing is added on failure.
    bool load_character(const IsoImage& iso, std::size_t index, std::size_t& out, std::string* error);
    // The new actor's id (selected), or 0 for a bad character or a full scene.
    std::uint64_t place_actor(std::size_t character, const Float3& position, float heading);
    // A copy 0.75 further along x (selected), or 0 when there is no such actor or the scene is full.
    std::uint64_t duplicate_actor(std::uint64_t id);
    // A removed selection passes to the last actor left.
    bool remove_actor(std::uint64_t id);
    PhotoActor* find_actor(std::uint64_t id);
    const PhotoActor* find_actor(std::uint64_t id) const;
    // The clip the actor plays (its index held to the last clip); null for a character without clips.
    const AnimClip* actor_clip(const PhotoActor& actor) const;
    PhotoBounds actor_bounds(const PhotoActor& actor) const;
    // Plays the playing actors' clips on by dt (finite and above 0).
    void animate(float dt);
    // Appends every visible actor; texture_base is the index of character 0's first texture.
    void draw(const PlayerAssets& player, DrawList& list, std::int32_t texture_base) const;
    // Every character's textures, character by character.
    void append_textures(std::vector<NamedImage>& textures) const;
};

// The archive's payload, unpacked and checked against its CRC word.
bool read_checked_wad(const IsoImage& iso, const std::string& path, std::vector<std::uint8_t>& payload,
                      std::string* error);
// The animated models of one archive, labelled with its path; entries is replaced on success.
bool read_character_archive(const IsoImage& iso, const std::string& path, std::vector<ModelAnimPair>& entries,
                            std::string* error);
// Rotation about x, then y, then z, scaled, then moved to the position.
Mat4 actor_transform(const PhotoActor& actor);

}  // namespace pel
