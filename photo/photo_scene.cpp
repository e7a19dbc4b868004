/*
 * Stages animated characters: it unpacks their models, clips and textures from disc archives,
 * places copies of them as actors, plays their clips and appends them to a draw list. reset must
 * come first, because it puts the hero at index 0 of both the catalogue and the characters.
 * load_character then turns a catalogue entry into a character index, which place_actor takes.
 * Actors refer to characters by index, and the methods here only append characters until the next
 * reset, so the indices stay good. draw and append_textures both count textures in character order
 * and have to agree on it.
 */
#include "photo/photo_scene.h"

#include <algorithm>
#include <cmath>

#include "formats/decode_error.h"
#include "formats/gde_scan.h"
#include "formats/name_hash.h"
#include "formats/wad.h"
#include "levels/archive_cache.h"
#include "scene/draw_list.h"
#include "scene/skinned_draw.h"
#include "world/player_assets.h"

namespace pel {
namespace {

constexpr float kDuplicateOffset = 0.75f;
// animate holds an actor's speed to this range. The lower limit is above zero, so a playing clip
// always moves forward, even if a zero or negative speed was typed in.
constexpr float kMinSpeed = 0.05f;
constexpr float kMaxSpeed = 4.0f;
// From these times of hero clips 12, 13 and 14 the wrench plays its clip 3.
constexpr float kWrenchClipSwitch[3] = {0.4f, 0.0666667f, 0.2f};
constexpr std::uint32_t kGlideClip = 11;

ByteSpan span_of(const std::vector<std::uint8_t>& bytes) { return {bytes.data(), bytes.size()}; }

// Clip `index` exactly; null when the bank does not have it.
const AnimClip* fixed_clip(const AnimBank& clips, std::size_t index) {
    return index < clips.size() ? &clips[index] : nullptr;
}

// Clip `index` held to the bank; null for an empty bank.
const AnimClip* held_clip(const AnimBank& clips, std::int64_t index) {
    if (clips.empty()) return nullptr;
    const auto last = static_cast<std::int64_t>(clips.size()) - 1;
    // The index is a signed 64-bit value so that an unsigned clip number and a negative one both
    // arrive intact. With 5 clips, 9 gives clip 4 and -1 gives clip 0.
    return &clips[static_cast<std::size_t>(std::clamp<std::int64_t>(index, 0, last))];
}

bool one_of(std::uint32_t clip, std::initializer_list<std::uint32_t> clips) {
    return std::find(clips.begin(), clips.end(), clip) != clips.end();
}

// What the hand bone will carry. A null model or clip means that nothing is drawn.
struct Attachment {
    const SkinnedModel* model = nullptr;
    const AnimClip* clip = nullptr;
    float time = 0.0f;
};

// The Gorbu pack on the back bone (the rotorpack over it while a followed hero glides) and the
// item in the hand: the wrench during a followed hero's swing clips, else the staged wrench or blaster.
void draw_attachments(const PhotoActor& actor, const PlayerAssets& player, const std::vector<Mat4>& bones,
                      DrawList& list) {
    const float t = actor.time;
    const std::uint32_t c = actor.clip;
    // The bone count is checked here and for the hand below, so a skeleton too short for the
    // attachment bones is drawn without them.
    if (actor.gorbu_attached && kPhotoBackBone < bones.size()) {
        const Mat4& back = bones[kPhotoBackBone];
        // A following pack needs its exact clip and is left out if the bank lacks it. A staged
        // pack takes the nearest clip there is, so it shows whenever the bank has any.
        const AnimClip* pack = actor.follow_hero ? fixed_clip(player.pack_clips, c == kGlideClip ? 1 : 0)
                                                 : held_clip(player.pack_clips, actor.gorbu_clip);
        const float time = actor.follow_hero ? t : actor.attachment_time;
        if (pack) draw_skinned_model(player.pack_model, pack, time, false, back, list);
        if (actor.follow_hero && c == kGlideClip)
            if (const AnimClip* rotor = fixed_clip(player.rotorpack_clips, 4))
                draw_skinned_model(player.rotorpack_model, rotor, t, false, back, list);
    }
    // Weapon 0 empties the hand during the swing clips as well, because this return comes before
    // they are looked at.
    if (actor.weapon == 0 || kPhotoHandBone >= bones.size()) return;
    Attachment held;
    // The swing clips put the wrench in the hand even when the blaster is chosen. It rests at the
    // start of its clip 0 until a switch time is reached; clips 10 and 55 have no switch and stay
    // there.
    if (actor.follow_hero && one_of(c, {10, 12, 13, 14, 55})) {
        held = {&player.wrench_model, fixed_clip(player.wrench_clips, 0), 0.0f};
        // Clip 3 starts from its own beginning at the switch. Hero clip 13 at 0.1 s is past 0.0667
        // s, so the wrench shows clip 3 at about 0.033 s.
        if (c >= 12 && c <= 14 && t >= kWrenchClipSwitch[c - 12])
            held = {&player.wrench_model, fixed_clip(player.wrench_clips, 3), t - kWrenchClipSwitch[c - 12]};
    } else if (actor.weapon == 1 || actor.weapon == 2) {
        // Outside the swing clips the staged clip and attachment_time apply, even for an actor
        // that follows the hero.
        const bool wrench = actor.weapon == 1;
        held = {wrench ? &player.wrench_model : &player.blaster_model,
                held_clip(wrench ? player.wrench_clips : player.blaster_clips, actor.weapon_clip),
                actor.attachment_time};
    }
    if (held.model && held.clip) draw_skinned_model(*held.model, held.clip, held.time, false, bones[kPhotoHandBone], list);
}

}  // namespace

// Ids restart at 1, which leaves 0 free to mean no actor, both in selected_id and in the results
// of place_actor and duplicate_actor.
void PhotoScene::reset(const PlayerAssets& player) {
    catalogue.clear();
    characters.clear();
    actors.clear();
    selected_id = 0;
    show_gameplay_hero = true;
    show_level_enemies = true;
    next_actor_id = 1;

    catalogue.push_back({"Vandrel (default)", kHeroSkinPakPath, "default skin 29", "VandrelStdMaster.mb.anim", 0,
                         static_cast<std::uint32_t>(player.hero_clips.size()),
                         static_cast<std::uint32_t>(player.hero_model.bones.size())});
    PhotoCharacter hero;
    hero.model = player.hero_model;
    hero.clips = player.hero_clips;
    hero.textures = player.textures;  // the hero's meshes index the whole shared list
    // This ties character 0 to catalogue entry 0. load_character(0) therefore finds the hero
    // already loaded and opens no archive for it.
    hero.catalog_index = 0;
    hero.hero_entry = true;
    characters.push_back(std::move(hero));
}

bool read_checked_wad(const IsoImage& iso, const std::string& path, std::vector<std::uint8_t>& payload,
                      std::string* error) {
    const std::vector<std::uint8_t> file = iso.read_file(path);
    WadHeader header;
    // The messages name the archive as a level load's do.
    if (!read_wad_payload(span_of(file), header, payload, error)) {
        if (error) *error += in_archive(path);
        return false;
    }
    // The checksum covers the unpacked bytes, so it can only be tested after unpacking. By then
    // payload is already filled, and callers must go by the return value and not by its contents.
    if (payload_crc(span_of(payload)) != header.payload_crc()) return decode_fail(error, "WAD checksum mismatch" + in_archive(path));
    return true;
}

bool read_character_archive(const IsoImage& iso, const std::string& path, std::vector<ModelAnimPair>& entries,
                            std::string* error) {
    std::vector<std::uint8_t> payload;
    if (!read_checked_wad(iso, path, payload, error)) return false;
    entries = list_animated_models(span_of(payload), path);
    return true;
}

bool PhotoScene::load_character(const IsoImage& iso, std::size_t index, std::size_t& out, std::string* error) {
    if (index >= catalogue.size()) return decode_fail(error, "Character is no longer in the catalog");
    // A linear search by catalogue index keeps one character per entry, however many actors use
    // it.
    for (std::size_t i = 0; i < characters.size(); ++i) {
        if (characters[i].catalog_index == index) {
            out = i;
            return true;
        }
    }
    const ModelAnimPair& entry = catalogue[index];
    // The character's own archive comes first because both searches below stop at the first match,
    // so its assets win over those of the two shared archives. If it is itself a shared archive it
    // is read twice, and the second set of entries is never reached.
    const std::string paths[3] = {entry.archive, "/GLOBAL.WAD", "/SP.WAD"};
    std::vector<std::uint8_t> payloads[3];
    std::vector<GdeEntry> directory;
    for (int i = 0; i < 3; ++i) {
        if (!read_checked_wad(iso, paths[i], payloads[i], error)) return false;
        for (GdeEntry& e : scan_gde_assets(span_of(payloads[i]))) directory.push_back(std::move(e));
    }
    // A path that is not in the directory yields an empty span, which is passed on to the decoder.
    auto find_path = [&](const std::string& path) -> ByteSpan {
        for (const GdeEntry& e : directory)
            if (e.path == path) return e.data;
        return {};
    };

    // Everything is built in this local and pushed only at the end, so each early return leaves
    // the scene as it was.
    PhotoCharacter character;
    if (!decode_skinned_gde(find_path(entry.model_path), character.model, error)) return false;
    if (!decode_anim_bank(find_path(entry.anim_path), character.clips, error)) return false;
    if (character.clips.empty()) return decode_fail(error, "Character has no animation clips");
    // The model and the bank are found by separate paths. Checking each track's bone here keeps a
    // clip from naming a bone that the skeleton does not have.
    for (const AnimClip& clip : character.clips)
        for (const AnimTrack& track : clip.tracks)
            if (track.bone >= character.model.bones.size())
                return decode_fail(error, "Animation bank does not match this skeleton");

    // Turns texture ids into indices of this character's own list and decodes each id once. Meshes
    // with ids 7, 0, 9 and 7 get the indices 0, -1, 1 and 0, with two images stored. The -1 marks
    // an untextured mesh, which draw leaves unshifted.
    for (SkinMesh& mesh : character.model.meshes) {
        const std::uint32_t id = mesh.material.texture_id;
        mesh.material.texture_index = -1;
        if (id == 0) continue;
        auto known = std::find_if(character.textures.begin(), character.textures.end(),
                                  [id](const NamedImage& t) { return t.key == id; });
        if (known == character.textures.end()) {
            auto asset = std::find_if(directory.begin(), directory.end(), [id](const GdeEntry& e) { return e.id == id; });
            if (asset == directory.end()) return decode_fail(error, "Missing character texture " + std::to_string(id));
            NamedImage image;
            image.key = id;
            image.name = asset->path;
            if (!decode_gim(asset->data, image.image, error)) return false;
            character.textures.push_back(std::move(image));
            // push_back may have moved the list, so the iterator has to be taken again.
            known = character.textures.end() - 1;
        }
        mesh.material.texture_index = static_cast<std::int32_t>(known - character.textures.begin());
    }

    character.catalog_index = index;
    characters.push_back(std::move(character));
    out = characters.size() - 1;
    if (error) error->clear();
    return true;
}

// Ids count up and are not reused after a removal, so an old id cannot come to mean another actor
// before the next reset. Adding to actors may move them, which ends the life of pointers from
// find_actor.
std::uint64_t PhotoScene::place_actor(std::size_t character, const Float3& position, float heading) {
    if (character >= characters.size() || actors.size() >= kPhotoMaxActors) return 0;
    PhotoActor actor;
    actor.id = next_actor_id++;
    actor.character = character;
    const std::uint64_t entry = characters[character].catalog_index;
    if (entry < catalogue.size()) actor.name = catalogue[entry].display_name;
    actor.position = position;
    actor.rotation = {0.0f, heading, 0.0f};
    actors.push_back(std::move(actor));
    selected_id = actors.back().id;
    return selected_id;
}

std::uint64_t PhotoScene::duplicate_actor(std::uint64_t id) {
    const PhotoActor* source = find_actor(id);
    if (!source || actors.size() >= kPhotoMaxActors) return 0;
    // The copy is made before push_back, since source points into the vector that is about to
    // grow.
    PhotoActor copy = *source;
    copy.id = next_actor_id++;
    copy.position[0] += kDuplicateOffset;
    actors.push_back(std::move(copy));
    selected_id = actors.back().id;
    return selected_id;
}

bool PhotoScene::remove_actor(std::uint64_t id) {
    const auto it = std::find_if(actors.begin(), actors.end(), [id](const PhotoActor& a) { return a.id == id; });
    if (it == actors.end()) return false;
    actors.erase(it);
    // Removing an actor that is not selected leaves the selection alone.
    if (id == selected_id) selected_id = actors.empty() ? 0 : actors.back().id;
    return true;
}

// The pointer holds only until an actor is added or removed, so keep the id for longer use. Id 0
// finds nothing, since ids start at 1.
PhotoActor* PhotoScene::find_actor(std::uint64_t id) {
    for (PhotoActor& a : actors)
        if (a.id == id) return &a;
    return nullptr;
}

const PhotoActor* PhotoScene::find_actor(std::uint64_t id) const {
    // Casting const away is sound here because the other overload changes nothing.
    return const_cast<PhotoScene*>(this)->find_actor(id);
}

const AnimClip* PhotoScene::actor_clip(const PhotoActor& actor) const {
    if (actor.character >= characters.size()) return nullptr;
    return held_clip(characters[actor.character].clips, actor.clip);
}

// The first three groups of four are the images of the x, y and z axes, and elements 12 to 14 are
// the position. A quarter turn about y, for example, takes +x to -z.
Mat4 actor_transform(const PhotoActor& actor) {
    const float cx = std::cos(actor.rotation[0]), sx = std::sin(actor.rotation[0]);
    const float cy = std::cos(actor.rotation[1]), sy = std::sin(actor.rotation[1]);
    const float cz = std::cos(actor.rotation[2]), sz = std::sin(actor.rotation[2]);
    const Mat4 rx = {1, 0, 0, 0, 0, cx, sx, 0, 0, -sx, cx, 0, 0, 0, 0, 1};
    const Mat4 ry = {cy, 0, -sy, 0, 0, 1, 0, 0, sy, 0, cy, 0, 0, 0, 0, 1};
    const Mat4 rz = {cz, sz, 0, 0, -sz, cz, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    Mat4 m = multiply_mat4(multiply_mat4(rx, ry), rz);
    // Scaling happens before the position is written, so a larger actor grows about its own origin
    // and does not move away.
    for (int i = 0; i < 12; ++i) m[i] *= actor.scale;
    for (int i = 0; i < 3; ++i) m[static_cast<std::size_t>(12 + i)] = actor.position[static_cast<std::size_t>(i)];
    m[3] = m[7] = m[11] = 0.0f;
    m[15] = 1.0f;
    return m;
}

// Poses the actor into a throwaway draw list and measures the vertices, so the box fits the
// current clip and time. Attachments are not included. A bad character index or a model that
// yields no vertices gives a box of zero size at the actor's position.
PhotoBounds PhotoScene::actor_bounds(const PhotoActor& actor) const {
    PhotoBounds b{actor.position, actor.position};
    if (actor.character >= characters.size()) return b;
    DrawList list;
    draw_skinned_model(characters[actor.character].model, actor_clip(actor), actor.time, false,
                       actor_transform(actor), list);
    if (list.vertices.empty()) return b;
    b.min = b.max = list.vertices.front().position;
    for (const DrawVertex& v : list.vertices) {
        for (std::size_t k = 0; k < 3; ++k) {
            b.min[k] = std::min(b.min[k], v.position[k]);
            b.max[k] = std::max(b.max[k], v.position[k]);
        }
    }
    return b;
}

void PhotoScene::animate(float dt) {
    // A NaN or infinite step would turn a looping actor's time into NaN, and it would stay so on
    // each later frame.
    if (!std::isfinite(dt) || !(dt > 0.0f)) return;
    for (PhotoActor& a : actors) {
        if (!a.playing) continue;
        a.time += dt * std::clamp(a.speed, kMinSpeed, kMaxSpeed);
        const AnimClip* clip = actor_clip(a);
        const float d = clip ? clip->duration : 0.0f;
        if (a.loop && d > 0.0f) {
            // fmod carries the overshoot into the next round: with a 2 s clip, 1.9 s plus a step
            // of 0.3 s continues at about 0.2 s.
            a.time = std::fmod(a.time, d);
        } else if (a.time >= d) {
            // A clip that does not loop stops on its last moment. An actor without a clip, or with
            // one of zero length, also ends here at time 0, even with loop set.
            a.time = d;
            a.playing = false;
        }
    }
}

void PhotoScene::draw(const PlayerAssets& player, DrawList& list, std::int32_t texture_base) const {
    // Kept from call to call so that its storage is reused.
    thread_local std::vector<Mat4> bones;
    for (const PhotoActor& actor : actors) {
        if (!actor.visible || actor.character >= characters.size()) continue;
        const PhotoCharacter& character = characters[actor.character];
        std::int32_t base = texture_base;
        // Skips the textures of the characters before this one. With texture_base 100 and earlier
        // characters holding 40 and 3 textures, character 2 starts at 143.
        for (std::size_t c = 0; c < actor.character; ++c) base += static_cast<std::int32_t>(characters[c].textures.size());

        // Remembers where this actor's commands begin, so that the shift below does not touch
        // those of earlier actors.
        const std::size_t first = list.commands.size();
        const Mat4 m = actor_transform(actor);
        const bool attached = character.hero_entry && (actor.gorbu_attached || actor.weapon != 0);
        // The model is drawn before its attachments because this call fills bones with the pose
        // they hang from.
        draw_skinned_model_ex(character.model, actor_clip(actor), actor.time, false, m, list, 0,
                              attached ? &bones : nullptr, nullptr, 0.0f, nullptr, nullptr);
        if (attached) draw_attachments(actor, player, bones, list);
        // Attachment commands are shifted along with the hero's. Negative indices mean no texture
        // and stay as they are.
        for (std::size_t i = first; i < list.commands.size(); ++i)
            if (list.commands[i].texture >= 0) list.commands[i].texture += base;
    }
}

// The size of textures before this call is the texture_base that draw needs.
void PhotoScene::append_textures(std::vector<NamedImage>& textures) const {
    for (const PhotoCharacter& c : characters) textures.insert(textures.end(), c.textures.begin(), c.textures.end());
}

}  // namespace pel
