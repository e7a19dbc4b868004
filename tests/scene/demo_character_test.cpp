/*
 * Takes the demo character through the whole asset path: unpack the WAD payload, find the model in
 * the listing, pick the model and clip data by id, decode both and pose the skeleton. Each step
 * feeds the next, so the ASSERT checks stop the test where later steps would lack input.
 */
#include <gtest/gtest.h>

#include "authoring/demo_character.h"
#include "authoring/demo_disc.h"
#include "formats/anim_bank.h"
#include "formats/gde_scan.h"
#include "formats/model_catalog.h"
#include "formats/skinned_gde.h"
#include "formats/wad.h"
#include "scene/pose.h"

// The demo disc's "/SP.WAD" lists the character, which decodes and poses.
TEST(DemoCharacter, ListsDecodesAndPoses) {
    const pel::authoring::DemoDisc disc = pel::authoring::build_demo_disc();
    // Points into disc, which has to outlive it, and stays null when no file has the path.
    const std::vector<std::uint8_t>* wad = nullptr;
    for (const auto& f : disc.files)
        if (f.path == "/SP.WAD") wad = &f.data;
    ASSERT_NE(wad, nullptr);
    pel::WadHeader header;
    std::vector<std::uint8_t> unpacked;
    std::string err;
    ASSERT_TRUE(pel::read_wad_payload({wad->data(), wad->size()}, header, unpacked, &err)) << err;
    const pel::ByteSpan span{unpacked.data(), unpacked.size()};

    const auto listed = pel::list_animated_models(span, "/SP.WAD");
    const pel::ModelAnimPair* bot = nullptr;
    for (const auto& pair : listed)
        if (pair.display_name == "DemoBot") bot = &pair;
    ASSERT_NE(bot, nullptr);
    EXPECT_EQ(bot->clip_count, 2u);
    EXPECT_EQ(bot->bone_count, 4u);

    pel::ByteSpan model_data, bank_data;
    for (const pel::GdeEntry& e : pel::scan_gde_assets(span)) {
        // The scan is walked to its end, so if an id occurred twice the last entry would count.
        if (e.id == pel::authoring::kDemoCharacterModelId) model_data = e.data;
        if (e.id == pel::authoring::kDemoCharacterBankId) bank_data = e.data;
    }
    pel::SkinnedModel model;
    ASSERT_TRUE(pel::decode_skinned_gde(model_data, model, &err)) << err;
    pel::AnimBank bank;
    ASSERT_TRUE(pel::decode_anim_bank(bank_data, bank, &err)) << err;
    ASSERT_EQ(bank.size(), 2u);
    EXPECT_EQ(bank[0].name, "idle");
    EXPECT_EQ(bank[1].name, "wave");
    ASSERT_EQ(bank[1].events.size(), 1u);
    EXPECT_EQ(model.meshes.size(), 5u);
    EXPECT_EQ(model.meshes[4].part, 1);

    // At rest every skin matrix is the identity: the inverse binds match.
    std::vector<pel::Mat4> world, skin;
    pel::skeleton_pose_matrices(model.bones, {}, world, skin);
    for (const pel::Mat4& m : skin)
        for (int e = 0; e < 16; ++e) EXPECT_NEAR(m[e], pel::identity_mat4()[e], 1e-5f);

    // Mid-wave the arm's far end has swung up: the arm bone turned 90 degrees.
    pel::Pose pose;
    pel::sample_skeleton_clip(model.bones, &bank[1], 0.5f, false, pose);
    pel::skeleton_pose_matrices(model.bones, pose, world, skin);
    // The skin matrix already contains the inverse bind, so it applies to a point given in rest
    // position. Halfway through the wave x falls from 0.85 to about 0.25, while the height rises
    // from 1.85 to above 2.3.
    const pel::Float3 hand = pel::transform_point({0.85f, 1.85f, 0.0f}, skin[3]);
    EXPECT_NEAR(hand[0], 0.25f, 0.02f);
    EXPECT_GT(hand[1], 2.3f);
}
