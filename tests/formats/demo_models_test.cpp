/*
 * Decodes the demo pictures and the textured cube straight from their builders, then finds the
 * same kind of pictures inside the PAKK container on the built disc. The first test checks exact
 * pixels and mesh sizes, and the second checks that the container's offsets and sizes lead to
 * decodable images.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "authoring/demo_disc.h"
#include "authoring/demo_models.h"
#include "formats/pakk.h"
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
    // With 64 pixels a row and four bytes each, this is pixel (8, 0), in the second square. The
    // next line reads byte 2080, pixel (8, 8), which is back to the first colour.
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
    // Six faces with four corners of their own give 24 vertices, and two triangles a face give 36
    // indices.
    EXPECT_EQ(mesh.vertex_count(), 24u);
    EXPECT_EQ(mesh.indices.size(), 36u);
    for (float p : mesh.positions) EXPECT_NEAR(std::fabs(p), 1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(mesh.uvs[2], 1.0f);
}

TEST(DemoModels, DiscHoldsThePictures) {
    const pel::authoring::DemoDisc disc = pel::authoring::build_demo_disc();
    const std::vector<std::uint8_t>* pak = nullptr;
    for (const auto& f : disc.files)
        if (f.path == "/ART/DEMOPICS.PAK") pak = &f.data;
    ASSERT_NE(pak, nullptr);
    const pel::ByteSpan container{pak->data(), pak->size()};
    std::vector<pel::PakkEntry> entries;
    std::string err;
    ASSERT_TRUE(pel::read_pakk(container, entries, &err)) << err;
    ASSERT_EQ(entries.size(), 4u);
    for (const pel::PakkEntry& e : entries) {
        // Entry offsets count from the start of the container, so each slice is a complete GIM.
        pel::GimImage img;
        EXPECT_TRUE(pel::decode_gim(container.slice(e.offset, e.size), img, &err)) << err;
    }
}
