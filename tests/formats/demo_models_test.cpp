#include <gtest/gtest.h>

#include <cmath>

#include "authoring/demo_disc.h"
#include "authoring/demo_models.h"
#include "formats/wad.h"
#include "formats/gde.h"
#include "formats/gim.h"

TEST(DemoModels, PicturesAndTexturedCubeDecode) {
    const auto pictures = pel::authoring::demo_pictures();
    ASSERT_EQ(pictures.size(), 4u);
    for (const auto& p : pictures) {
        pel::GimImage img;
        std::string err;
        EXPECT_TRUE(pel::decode_gim({p.data(), p.size()}, img, &err)) << err;
    }
    pel::GimImage checker;
    ASSERT_TRUE(pel::decode_gim({pictures[0].data(), pictures[0].size()}, checker));
    ASSERT_EQ(checker.width, 64u);
    // Squares of 8 pixels alternate; the palette's alpha of 128 is opaque.
    EXPECT_EQ(checker.rgba[0], 230);
    EXPECT_EQ(checker.rgba[8 * 4], 60);
    EXPECT_EQ(checker.rgba[(8 * 64 + 8) * 4], 230);
    EXPECT_EQ(checker.rgba[3], 255);

    const auto asset = pel::authoring::demo_textured_model_asset();
    pel::GdeModel model;
    std::string err;
    ASSERT_TRUE(pel::decode_gde_asset({asset.data(), asset.size()}, model, &err)) << err;
    ASSERT_EQ(model.meshes.size(), 1u);
    const pel::GdeMesh& mesh = model.meshes[0];
    EXPECT_EQ(mesh.texture_id, pel::authoring::kDemoTextureId);
    EXPECT_EQ(mesh.vertex_count(), 24u);
    EXPECT_EQ(mesh.indices.size(), 36u);
    for (float p : mesh.positions) EXPECT_NEAR(std::fabs(p), 1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(mesh.uvs[2], 1.0f);
}

TEST(DemoModels, DiscHoldsThePicturesAndTheCubeWad) {
    const pel::authoring::DemoDisc disc = pel::authoring::build_demo_disc();
    const std::vector<std::uint8_t>* wad = nullptr;
    bool pictures = false;
    for (const auto& f : disc.files) {
        if (f.path == "/ART/DEMOCUBE.WAD") wad = &f.data;
        if (f.path == "/ART/DEMOPICS.PAK") pictures = true;
    }
    EXPECT_TRUE(pictures);
    ASSERT_NE(wad, nullptr);
    pel::WadHeader header;
    std::vector<std::uint8_t> payload;
    std::string err;
    ASSERT_TRUE(pel::read_wad_payload({wad->data(), wad->size()}, header, payload, &err)) << err;
    EXPECT_EQ(payload, pel::authoring::demo_model_payload());
    // First asset: the checker picture behind its header.
    const pel::ByteSpan p{payload.data(), payload.size()};
    EXPECT_EQ(p.u32_at(16), pel::authoring::kDemoTextureId);
    pel::GimImage img;
    EXPECT_TRUE(pel::decode_gim(p.slice(16 + 192, p.u32_at(16 + 104)), img, &err)) << err;
    EXPECT_EQ(img.width, 64u);
}
