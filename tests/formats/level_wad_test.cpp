/*
 * Checks how a level's name is derived from its archive's path, how texture ids turn into indices
 * of a shared picture list, and which stream arguments the model unpacker refuses. The inputs are
 * literals or demo data built in memory.
 */
#include <gtest/gtest.h>

#include "formats/level_wad.h"

TEST(LevelWad, LevelNameFromArchiveName) {
    struct Row {
        const char* archive;
        const char* name;
    };
    // Trailing blanks do not count as the last character, so "demo02/ " still gives demo02. The
    // extension and inner spaces are dropped, and an empty result becomes level.
    const Row rows[] = {
        {"C:\\pel\\wad\\vozadado.wad   ", "vozadado"},
        {"   ", "level"},
        {"", "level"},
        {"a b.c", "ab"},
        {"lvl/demo01.wad\t", "demo01"},
        // Only a separator before the last character cuts the name.
        {"C:\\pel\\demo01\\", "demo01"},
        {"demo02/ ", "demo02"},
        {"\\", "level"},
    };
    for (const Row& r : rows) {
        pel::WadHeader header;
        header.name = r.archive;
        EXPECT_EQ(pel::level_name_from_wad(header), r.name) << '"' << r.archive << '"';
    }
}

#include "authoring/demo_level.h"
#include "authoring/demo_models.h"
#include "authoring/level_wad_writer.h"
#include "formats/gde.h"

TEST(LevelWad, ResolveLevelTextureDecodesEachPictureOnce) {
    const auto payload = pel::authoring::write_level_payload(pel::authoring::demo_level_sections()).bytes;
    std::vector<pel::NamedImage> textures;
    pel::LevelTextureContext ctx{{payload.data(), payload.size()}, {}, {}, &textures};
    ctx.scan();
    const std::uint32_t gradient = pel::authoring::kDemoTextureId + 1;
    EXPECT_EQ(pel::resolve_level_texture(ctx, gradient), 0);
    // Indices follow the order of first requests, not the ids: the gradient was asked for first
    // and keeps 0.
    EXPECT_EQ(pel::resolve_level_texture(ctx, pel::authoring::kDemoTextureId), 1);
    EXPECT_EQ(pel::resolve_level_texture(ctx, gradient), 0);
    // An unknown id gives -1 and adds no picture, so the list stays at two.
    EXPECT_EQ(pel::resolve_level_texture(ctx, 0x12345678), -1);
    ASSERT_EQ(textures.size(), 2u);
    EXPECT_EQ(textures[0].key, gradient);
    EXPECT_EQ(textures[0].name, "gradient.gim");
}

TEST(GdeModel, UnpackRigidStreamChecksMaterialAndRange) {
    const auto cube = pel::authoring::demo_textured_model_asset();
    const pel::ByteSpan asset{cube.data(), cube.size()};
    // With one mesh, 0 is the one material index in range.
    std::vector<pel::GdeMesh> meshes(1);
    pel::GdeDecodeContext ctx{asset, meshes};
    ctx.multiplier = 1.0f;
    ctx.uv_divisor = 1024.0f;
    ctx.budget = asset.size * pel::kGdeReadFactor;
    EXPECT_FALSE(pel::unpack_rigid_stream(ctx, 1, 0, 16));               // no material 1
    EXPECT_FALSE(pel::unpack_rigid_stream(ctx, 0, asset.size - 8, 16));  // past the asset
    EXPECT_FALSE(pel::unpack_rigid_stream(ctx, 0, 0, 0));                // an empty stream
    EXPECT_TRUE(meshes[0].positions.empty());
}
