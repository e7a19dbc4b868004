// IsoImage against images made by a real ISO9660 tool (xorriso or genisoimage).
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "formats/iso_image.h"
#include "tests/formats/iso_test_util.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The shell's own lookup answers by its exit status; what it prints is thrown away.
bool have(const char* tool) {
    return std::system((std::string("command -v ") + tool + " > /dev/null 2>&1").c_str()) == 0;
}

// Repeatable xorshift bytes: the same n and seed give the same file. A state of 0 would stay 0 for
// good, so the + 1 gives seed 0 a state to start from.
Bytes content(std::size_t n, std::uint32_t seed) {
    Bytes b(n);
    std::uint32_t x = seed * 2654435761u + 1;
    for (std::size_t i = 0; i < n; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b[i] = static_cast<std::uint8_t>(x);
    }
    return b;
}

// Writes a tree, packs it with the tool and compares it with what IsoImage lists. A failed ASSERT
// leaves just this function, so the caller's loop still tries the next tool.
void check_tool_image(const pel::test::TempDir& tmp, const std::string& command) {
    std::map<std::string, Bytes> tree;  // path on the disc -> bytes
    tree["/BOOT.ELF"] = content(3000, 1);
    tree["/EMPTY.DAT"] = {};
    tree["/BIG/LARGE.BIN"] = content(300000, 2);
    tree["/A/B/C/D/DEEP.TXT"] = content(17, 3);
    tree["/A/B/MID.TXT"] = content(2048, 4);
    tree["/A/TOP.TXT"] = content(2049, 5);
    for (int i = 0; i < 100; ++i)  // enough records for several directory sectors
        tree["/MANY/FILE" + std::to_string(100 + i) + ".BIN"] = content(static_cast<std::size_t>(i * 97), 10 + i);
    for (const auto& [path, bytes] : tree) tmp.write("tree" + path, bytes);

    // The first word of the command names the image, which lies beside the tree and so does not
    // end up inside itself.
    const std::string iso_path = (tmp.path / (command.substr(0, command.find(' ')) + ".iso")).string();
    const std::string run = command + " -V TOOL_VOLUME -o '" + iso_path + "' '" + (tmp.path / "tree").string() + "'";
    ASSERT_EQ(std::system(run.c_str()), 0) << run;

    pel::IsoImage iso;
    std::string error;
    ASSERT_TRUE(iso.open(iso_path, &error)) << error;
    EXPECT_EQ(iso.volume_id, "TOOL_VOLUME");
    std::map<std::string, Bytes> listed;
    for (const pel::IsoEntry& e : iso.entries) {
        EXPECT_EQ(iso.find(e.path), &e) << e.path;
        // Names in the image may carry a version such as ;1, so they are normalized to match the
        // keys of tree.
        listed[pel::normalize_iso_path(e.path)] = iso.read_entry(e);
        EXPECT_EQ(listed[pel::normalize_iso_path(e.path)].size(), e.size) << e.path;
    }
    // Equal counts, with each path of tree found below, mean that no extra file is listed.
    ASSERT_EQ(listed.size(), tree.size());
    for (const auto& [path, bytes] : tree) {
        ASSERT_TRUE(listed.count(path)) << path;
        EXPECT_TRUE(listed[path] == bytes) << path;
    }
    const pel::IsoEntry* large = iso.find("big/large.bin;1");
    ASSERT_NE(large, nullptr);
    // 100 bytes are asked for at 299990, but 10 are left.
    EXPECT_EQ(iso.read_range(*large, 299990, 100), Bytes(tree["/BIG/LARGE.BIN"].end() - 10, tree["/BIG/LARGE.BIN"].end()));
}

}  // namespace

TEST(IsoRealTool, ListsEveryFileOfAToolImage) {
    pel::test::TempDir tmp;
    int tools = 0;
    for (const char* command : {"xorriso -as mkisofs -quiet", "genisoimage -quiet"}) {
        if (!have(std::string(command).substr(0, std::string(command).find(' ')).c_str())) continue;
        ++tools;
        SCOPED_TRACE(command);
        check_tool_image(tmp, command);
    }
    if (tools == 0) GTEST_SKIP() << "neither xorriso nor genisoimage is installed";
}
