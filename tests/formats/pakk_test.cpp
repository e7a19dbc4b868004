/*
 * Checks read_pakk, first on containers made by write_pakk and then on hand-built ones with wrong
 * sizes. A container is a 16-byte header with the entry count at 12, followed by 8-byte rows of
 * offset and size, with offsets counted from the container's start.
 */
#include <gtest/gtest.h>

#include "authoring/byte_writer.h"
#include "authoring/pakk_writer.h"
#include "formats/pakk.h"

namespace {

using pel::authoring::ByteWriter;

// The count is independent of the rows given, so a header can promise more entries than exist.
std::vector<std::uint8_t> pakk(std::uint32_t count, const std::vector<std::pair<std::uint32_t, std::uint32_t>>& rows,
                               std::size_t total) {
    ByteWriter w;
    w.raw("PAKK", 4);
    w.zeros(8);
    w.u32(count);
    for (auto [off, size] : rows) {
        w.u32(off);
        w.u32(size);
    }
    // Cuts as well as pads: total decides the final length even when the rows need more.
    w.bytes.resize(total);
    return w.bytes;
}

}  // namespace

TEST(Pakk, WriterRoundTrip) {
    const std::vector<std::vector<std::uint8_t>> data = {{1, 2, 3}, {}, std::vector<std::uint8_t>(40, 9)};
    const auto bytes = pel::authoring::write_pakk(data);
    std::vector<pel::PakkEntry> entries;
    std::string error = "stale";
    ASSERT_TRUE(pel::read_pakk({bytes.data(), bytes.size()}, entries, &error));
    EXPECT_EQ(error, "");
    ASSERT_EQ(entries.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        // Has to stop the test on a mismatch, because the comparison below reads data[i].size()
        // bytes at the entry's offset.
        ASSERT_EQ(entries[i].size, data[i].size());
        EXPECT_TRUE(std::equal(data[i].begin(), data[i].end(), bytes.begin() + entries[i].offset));
    }
}

TEST(Pakk, Failures) {
    struct Row {
        std::vector<std::uint8_t> bytes;
        const char* message;
        std::size_t kept;
    };
    auto bad_magic = pakk(0, {}, 16);
    bad_magic[0] = 'Q';
    // Two entries need 16 + 2 * 8 = 32 bytes, so 31 is one short. In the three-entry row, {0, 40}
    // spans the whole container and {40, 0} is empty at its end; both are valid, while 30 + 11 =
    // 41 is not. 0xFFFFFFFF + 2 would wrap to 1 in 32 bits and pass.
    const Row rows[] = {
        {pakk(0, {}, 16), "", 0},
        {pakk(0, {}, 15), "not a PAKK container", 0},
        {bad_magic, "not a PAKK container", 0},
        {pakk(2, {{0, 1}}, 31), "PAKK entry table out of bounds", 0},
        {pakk(0xFFFFFFFFu, {}, 64), "PAKK entry table out of bounds", 0},
        // The third entry ends one byte past the container: the first two stay.
        {pakk(3, {{0, 40}, {40, 0}, {30, 11}}, 40), "PAKK entry 2 out of bounds", 2},
        // offset + size is summed in 64 bits.
        {pakk(1, {{0xFFFFFFFFu, 2}}, 40), "PAKK entry 0 out of bounds", 0},
    };
    for (const Row& r : rows) {
        std::vector<pel::PakkEntry> entries(5);
        std::string error;
        const bool ok = pel::read_pakk({r.bytes.data(), r.bytes.size()}, entries, &error);
        // An empty message marks a row that must succeed.
        EXPECT_EQ(ok, r.message[0] == 0) << r.message;
        EXPECT_EQ(error, r.message);
        // The entry count is compared only after success or where some entries are expected to
        // stay; for the other failures it is left open.
        if (r.kept || ok) {
            EXPECT_EQ(entries.size(), r.kept) << r.message;
        }
    }
}
