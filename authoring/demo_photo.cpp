/*
 * Builds one robot model and clip bank, derives five spoiled characters from them, and files them
 * all with their textures under the photo archive's path. add_demo_photo drives this, handing out
 * ids in the order photo_characters returns its entries. A second archive is written whole and
 * then has one byte flipped. demo_photo_refusals repeats the spoiled characters' names with their
 * messages, so the two lists have to change together.
 */
#include "authoring/demo_photo.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "authoring/anim_bank_writer.h"
#include "authoring/demo_character.h"
#include "authoring/demo_disc.h"
#include "authoring/gim_writer.h"
#include "authoring/level_wad_writer.h"
#include "authoring/skinned_gde_writer.h"

namespace pel::authoring {
namespace {

// Six characters take two ids each, 0x7E570320 to 0x7E57032B; the texture ids lie below this
// range.
constexpr std::uint32_t kFirstId = 0x7E570320;  // models and banks count up from here
constexpr std::uint32_t kBadTexture = 0x7E57031E;
constexpr std::size_t kCrcOffset = 4 + 12 * 4;  // after the magic and the section words

std::string model_path(const std::string& name) { return "C:\\pel\\photo\\" + name + ".mb.ps2.gde"; }
std::string bank_path(const std::string& name) { return "C:\\pel\\photo\\" + name + ".mb.anim"; }

std::vector<std::uint8_t> solid_gim(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    std::vector<std::uint8_t> rgba;
    for (int i = 0; i < 8 * 8; ++i) rgba.insert(rgba.end(), {r, g, b, 255});
    return write_gim_rgba(8, 8, rgba);
}

// The demo character with body, head and arm each in a material of its own.
SkinnedGdeSource photo_bot_source(std::uint32_t arm_texture) {
    SkinnedGdeSource src = demo_character_source();
    // The last number of each row indexes the textures list: body and head share entry 0, the arm
    // takes entry 1.
    src.materials = {{"photo_body", 1, 1, 0}, {"photo_head", 1, 1, 0}, {"photo_arm", 1, 1, 1}};
    src.textures = {kDemoPhotoTextureA, arm_texture};
    // A packet's position becomes its material index, so the character source has to yield body,
    // head and arm in that order.
    for (std::size_t i = 0; i < src.packets.size(); ++i) src.packets[i].material = static_cast<std::uint8_t>(i);
    return src;
}

AnimKey turn_key(float time, float y_angle) {
    AnimKey k = demo_rotation_key(time, 1, y_angle);
    k.translation[1] = 1.0f;  // the hips' rest height
    return k;
}

AnimBank photo_bot_clips() {
    AnimClip pose;
    pose.name = "pose";
    pose.duration = 1.0f;
    AnimClip spin;
    spin.name = "spin";
    spin.duration = 2.0f;
    AnimTrack hips;
    hips.bone = 0;
    hips.channels = kChannelRotation | kChannelTranslation;
    // A full turn ends in the orientation it began with, so the half-turn key in the middle is
    // what makes the hips move.
    hips.keys = {turn_key(0.0f, 0.0f), turn_key(1.0f, 3.1415927f), turn_key(2.0f, 6.2831853f)};
    spin.tracks = {hips};
    AnimClip wave;
    wave.name = "wave";
    wave.duration = 1.0f;
    AnimTrack arm;
    arm.bone = 3;
    arm.channels = kChannelRotation;
    arm.keys.resize(2);
    arm.keys[1].time = 1.0f;
    // Sine and cosine of 45 degrees, which make a quarter turn about z.
    arm.keys[1].rotation[2] = 0.70710677f;
    arm.keys[1].rotation[3] = 0.70710677f;
    wave.tracks = {arm};
    // photo_characters finds "wave" at index 2 and patches the first clip's duration, so this
    // order must hold.
    return {pose, spin, wave};
}

struct PhotoCharacterAssets {
    std::string name;
    std::vector<std::uint8_t> model;
    std::vector<std::uint8_t> bank;
};

std::vector<PhotoCharacterAssets> photo_characters() {
    const std::vector<std::uint8_t> bot = write_skinned_gde(photo_bot_source(kDemoPhotoTextureB));
    const std::vector<std::uint8_t> bank = write_anim_bank(photo_bot_clips());

    SkinnedGdeSource broken = photo_bot_source(kDemoPhotoTextureB);
    broken.materials[0].kind = 3;  // no such material pass
    std::vector<std::uint8_t> broken_bank = bank;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Patched at byte 52 of the written bank, so the offset depends on the layout write_anim_bank
    // produces.
    std::memcpy(broken_bank.data() + 12 + 40, &nan, 4);  // first clip's duration
    AnimBank wrong = photo_bot_clips();
    wrong[2].tracks[0].bone = 9;  // the skeleton has four bones

    return {
        {kDemoPhotoBot, bot, bank},
        {"PhotoBrokenModel", write_skinned_gde(broken), bank},
        {"PhotoBrokenBank", bot, broken_bank},
        {"PhotoWrongBank", bot, write_anim_bank(wrong)},
        {"PhotoNoTexture", write_skinned_gde(photo_bot_source(kDemoPhotoMissingTexture)), bank},
        {"PhotoBadTexture", write_skinned_gde(photo_bot_source(kBadTexture)), bank},
    };
}

}  // namespace

// The id in a message is decimal: 0x7E57031F reads 2119631647.
std::vector<DemoPhotoRefusal> demo_photo_refusals() {
    return {
        {"PhotoBrokenModel", "Unsupported skin material passes"},
        {"PhotoBrokenBank", "Invalid animation duration"},
        {"PhotoWrongBank", "Animation bank does not match this skeleton"},
        {"PhotoNoTexture", "Missing character texture " + std::to_string(kDemoPhotoMissingTexture)},
        {"PhotoBadTexture", "not a GIM"},
    };
}

std::vector<std::uint8_t> demo_photo_damaged_archive() {
    LevelSections sections;
    sections[0] = {{kFirstId + 0x40, model_path("DamagedBot"), demo_character_model()},
                   {kFirstId + 0x41, bank_path("DamagedBot"), demo_character_bank()}};
    std::vector<std::uint8_t> wad = write_level_wad(sections, "photo\\damaged.wad");
    // Inverting all eight bits changes the byte whatever it held, which storing a fixed value
    // could not promise.
    wad[kCrcOffset] ^= 0xFF;
    return wad;
}

void add_demo_photo(DemoDisc& disc) {
    std::uint32_t id = kFirstId;
    // A mutable reference lets the byte vectors be moved out; the name is only read, since both
    // paths are made from it.
    for (PhotoCharacterAssets& c : photo_characters()) {
        disc.add_asset(kDemoPhotoArchive, 0, {id++, model_path(c.name), std::move(c.model)}, "photo\\photo.wad");
        disc.add_asset(kDemoPhotoArchive, 0, {id++, bank_path(c.name), std::move(c.bank)});
    }
    disc.add_asset(kDemoPhotoArchive, 1, {kDemoPhotoTextureA, "C:\\pel\\photo\\photo_orange.gim", solid_gim(240, 140, 20)});
    disc.add_asset(kDemoPhotoArchive, 1, {kDemoPhotoTextureB, "C:\\pel\\photo\\photo_cyan.gim", solid_gim(20, 220, 230)});
    disc.add_asset(kDemoPhotoArchive, 1, {kBadTexture, "C:\\pel\\photo\\photo_bad.gim", {'n', 'o', 't', ' ', 'g', 'i', 'm'}});
    disc.add(kDemoPhotoDamagedArchive, demo_photo_damaged_archive());
}

}  // namespace pel::authoring
