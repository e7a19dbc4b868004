/*
 * Builds small payloads of linked media assets and checks how read_media_chain walks them. Each
 * asset is a 192-byte header followed by its data, and both the section table and the next links
 * hold the offset of the data, not of the header. A header field is therefore patched at data
 * offset - 192 + field offset.
 */
#include <gtest/gtest.h>

#include "authoring/byte_writer.h"
#include "formats/media_chain.h"

namespace {

using pel::authoring::ByteWriter;

// Writes a 192-byte asset header and its data; returns the data's offset.
std::uint32_t add_asset(ByteWriter& w, std::uint32_t id, const std::string& name, std::uint32_t size,
                        std::uint32_t next_at_112 = 0) {
    // Alignment has to come before h is taken, because the field positions and the returned offset
    // are measured from it.
    w.align(16);
    const std::size_t h = w.size();
    w.u32(id);
    w.fixed_string(name, 96);
    w.u32(0);
    w.u32(size);
    w.u32(0);
    // The preceding fields take 4 + 96 + 3 * 4 = 112 bytes, which puts the link here and the size
    // at 104.
    w.u32(next_at_112);
    w.pad_to(h + 192);
    w.zeros(size);
    return static_cast<std::uint32_t>(h + 192);
}

}  // namespace

TEST(MediaChain, FollowsEverySectionInOrder) {
    ByteWriter w;
    // Moves the first header away from offset 0: it starts at 16 and its data at 208.
    w.zeros(16);
    const std::uint32_t a = add_asset(w, 7, "first", 8);
    const std::uint32_t b = add_asset(w, 9, "second", 4);
    const std::uint32_t c = add_asset(w, 11, "third", 0);
    // The offset of b is unknown while a is being written, so the link is filled in afterwards.
    w.put_u32(a - 192 + 112, b);  // a -> b
    // A zero entry means the section has no chain. Sections 1 and 2 are skipped, and the output
    // holds the whole chain of section 0 before that of section 3.
    std::array<std::uint32_t, 12> sections{};
    sections[0] = a;
    sections[3] = c;
    std::vector<pel::MediaAsset> out;
    std::string err = "stale";
    ASSERT_TRUE(pel::read_media_chain({w.bytes.data(), w.size()}, sections, out, &err));
    EXPECT_EQ(err, "");
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].name, "first");
    EXPECT_EQ(out[1].id, 9u);
    EXPECT_EQ(out[1].offset, b);
    // This asset has no data and its offset equals the payload size, so an empty asset at the very
    // end is accepted.
    EXPECT_EQ(out[2].name, "third");
}

TEST(MediaChain, Failures) {
    struct Row { const char* what; int kind; const char* message; };
    const Row rows[] = {
        {"below header size", 0, "Invalid/cyclic media asset chain"},
        {"past payload", 1, "Invalid/cyclic media asset chain"},
        {"cycle", 2, "Invalid/cyclic media asset chain"},
        {"met by two chains", 3, "Invalid/cyclic media asset chain"},
        {"data runs past payload", 4, "Media asset exceeds WAD"},
    };
    for (const Row& r : rows) {
        ByteWriter w;
        w.zeros(16);
        const std::uint32_t a = add_asset(w, 1, "a", 4);
        std::array<std::uint32_t, 12> s{};
        s[0] = a;
        // 191 would put the header before the payload's start. Kind 3 has no loop, but two
        // sections reach the same asset, which is refused as well. In kind 4 the payload ends
        // right after 4 bytes of data, so a size of 5 runs one byte over.
        switch (r.kind) {
            case 0: s[0] = 191; break;
            case 1: s[0] = static_cast<std::uint32_t>(w.size() + 1); break;
            case 2: w.put_u32(a - 192 + 112, a); break;
            case 3: s[5] = a; break;
            case 4: w.put_u32(a - 192 + 104, 5); break;
        }
        // Starts with two entries so that a failure has to clear them.
        std::vector<pel::MediaAsset> out(2);
        std::string err;
        EXPECT_FALSE(pel::read_media_chain({w.bytes.data(), w.size()}, s, out, &err)) << r.what;
        EXPECT_EQ(err, r.message) << r.what;
        EXPECT_TRUE(out.empty()) << r.what;
    }
}
