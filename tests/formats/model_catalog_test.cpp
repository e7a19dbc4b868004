/*
 * Checks how list_animated_models pairs skinned models with animation banks inside an asset
 * container. The helpers build the smallest model and bank bytes the catalogue looks at, list()
 * packs them into a container and runs the lookup, and the tests inspect the resulting pairs.
 * Pairing goes by path: the model's .ps2.gde ending is exchanged for .anim and compared without
 * regard to case.
 */
#include <gtest/gtest.h>

#include "authoring/asset_container_writer.h"
#include "authoring/byte_writer.h"
#include "formats/model_catalog.h"

namespace {

using pel::authoring::ContainerAsset;
using Bytes = std::vector<std::uint8_t>;

// Just the words the catalogue reads of a model: magic, type and the skeleton.
Bytes model(std::uint32_t bones, std::uint32_t type = 0x10000001u, std::uint32_t skeleton_at = 48,
            std::uint32_t magic = 0x44444444u) {
    // The skeleton is placed at 48 whatever skeleton_at says, so another value gives a pointer
    // that misses it. The bone count lands at 52 and the result is 56 bytes long.
    pel::authoring::ByteWriter w;
    w.u32(0x00010001u);
    w.u32(type);
    w.pad_to(32);
    w.u32(skeleton_at);
    w.pad_to(48);
    w.u32(magic);
    w.u32(bones);
    return w.bytes;
}

Bytes bank(std::uint8_t clips, std::uint32_t word = 12) {
    // The clip count is the byte at offset 8, and the whole bank is 76 bytes.
    pel::authoring::ByteWriter w;
    w.u32(word);
    w.u32(0);
    w.u8(clips);
    w.zeros(3 + 64);
    return w.bytes;
}

// Takes its argument by value, so a helper's result can be shortened inside an initializer.
Bytes cut(Bytes b, std::size_t n) {
    b.resize(n);
    return b;
}

std::vector<pel::ModelAnimPair> list(const std::vector<ContainerAsset>& assets) {
    const Bytes payload = pel::authoring::write_asset_container(assets);
    return pel::list_animated_models({payload.data(), payload.size()}, "/SP.WAD");
}

std::vector<std::string> names(const std::vector<pel::ModelAnimPair>& pairs) {
    std::vector<std::string> out;
    for (const auto& p : pairs) out.push_back(p.display_name);
    return out;
}

}  // namespace

TEST(ModelCatalog, PairsModelsWithBanksIgnoringCase) {
    // Asset 9 matches the model as well, but asset 8 comes first, so the clip count must be 3 and
    // not 9.
    const auto pairs = list({
        {7, "C:\\chars\\VendorMaster.mb.ps2.gde", model(60)},
        {8, "C:\\CHARS\\vendormaster.mb.anim", bank(3)},
        {9, "C:\\CHARS\\VENDORMASTER.MB.ANIM", bank(9)},  // the first of equal paths stays
    });
    ASSERT_EQ(pairs.size(), 1u);
    const pel::ModelAnimPair& p = pairs[0];
    // Directory, .ps2.gde and .mb are all dropped, and the case is taken from the model's path,
    // not the bank's.
    EXPECT_EQ(p.display_name, "VendorMaster");
    EXPECT_EQ(p.archive, "/SP.WAD");
    EXPECT_EQ(p.model_path, "C:\\chars\\VendorMaster.mb.ps2.gde");
    EXPECT_EQ(p.anim_path, "C:\\CHARS\\vendormaster.mb.anim");
    EXPECT_EQ(p.model_id, 7u);
    EXPECT_EQ(p.clip_count, 3u);
    EXPECT_EQ(p.bone_count, 60u);
}

TEST(ModelCatalog, DisplayNamesAndBytewiseOrder) {
    const auto pairs = list({
        {1, "C:\\t\\Tree.ps2.gde", model(1)},         {2, "C:\\t\\tree.anim", bank(1)},
        {3, "C:\\a/b\\c.mb.ps2.gde", model(2)},       {4, "C:\\a/b\\c.mb.anim", bank(1)},
        {5, "C:\\Zed.mb.ps2.gde", model(3)},          {6, "C:\\zed.mb.anim", bank(1)},
        {7, "C:\\x/alpha.mb.ps2.gde", model(4)},      {8, "C:\\x/alpha.mb.anim", bank(1)},
        {9, "C:\\RobotB.mb.ps2.gde", model(5)},       {10, "C:\\robotb.mb.anim", bank(1)},
        {11, "C:\\Robot.mb.ps2.gde", model(255)},     {12, "C:\\robot.mb.anim", bank(255)},
    });
    // Both slash kinds separate directories, so "C:\\a/b\\c" is shown as "c". Byte order puts
    // capitals first: "Zed" precedes "alpha" because 'Z' is 0x5A and 'a' is 0x61.
    EXPECT_EQ(names(pairs), (std::vector<std::string>{"Robot", "RobotB", "Tree", "Zed", "alpha", "c"}));
    // 255 is the largest bone count accepted; 256 is refused below.
    EXPECT_EQ(pairs[0].bone_count, 255u);
    EXPECT_EQ(pairs[0].clip_count, 255u);
}

TEST(ModelCatalog, RejectsWhatIsNotASkinnedModelWithABank) {
    struct Case { const char* what; Bytes model_data; Bytes bank_data; };
    // Each row spoils one property. 35 bytes cut the skeleton pointer at 32 by one byte, and
    // offset 100 lies beyond the 56-byte model. An 11-byte bank still holds its clip count at
    // offset 8, yet it is refused as too short.
    const Case cases[] = {
        {"static model", model(10, 0x10000000u), bank(1)},
        {"bank without clips", model(10), bank(0)},
        {"bank of another header word", model(10), bank(2, 13)},
        {"bank of 11 bytes", model(10), cut(bank(2), 11)},
        {"skeleton word 0", model(10, 0x10000001u, 0), bank(1)},
        {"skeleton past the end", model(10, 0x10000001u, 100), bank(1)},
        {"skeleton magic", model(10, 0x10000001u, 48, 0x44444445u), bank(1)},
        {"no bones", model(0), bank(1)},
        {"256 bones", model(256), bank(1)},
        {"model of 35 bytes", cut(model(10), 35), bank(1)},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(list({{1, "C:\\m.mb.ps2.gde", c.model_data}, {2, "C:\\m.mb.anim", c.bank_data}}).empty()) << c.what;
    }
    // A bone count that does not fit reads as 0.
    EXPECT_TRUE(list({{1, "C:\\m.mb.ps2.gde", cut(model(10), 52)}, {2, "C:\\m.mb.anim", bank(1)}}).empty());
    // No bank of the same name, or a bank whose name only shares the stem.
    EXPECT_TRUE(list({{1, "C:\\m.mb.ps2.gde", model(10)}, {2, "C:\\m.anim", bank(1)}}).empty());
    // The bank name has to match in full, so "mm" does not serve model "m".
    EXPECT_TRUE(list({{1, "C:\\m.mb.ps2.gde", model(10)}, {2, "C:\\mm.mb.anim", bank(1)}}).empty());
    // The same names with intact data do pair, which shows that the empty results above come from
    // the defects and not from the setup.
    EXPECT_EQ(list({{1, "C:\\m.mb.ps2.gde", model(10)}, {2, "C:\\m.mb.anim", bank(1)}}).size(), 1u);
}
