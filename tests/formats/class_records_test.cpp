/*
 * Tests the path from a module's raw bytes to named property values. parse_class_declaration turns
 * a C-like declaration into properties with offsets, scan_class_records finds class headers in a
 * module and parses the declaration of each, and PropertyBlock uses the resulting record to read
 * fields from instance bytes. RelWriter builds the modules, and tests patch header words to break
 * one rule at a time. Strictness differs by stage: the parser reports a bad statement but goes on,
 * the scan drops a bad header, and a property read that can't be done yields 0.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "authoring/rel_writer.h"
#include "formats/class_records.h"
#include "formats/name_hash.h"
#include "formats/property_block.h"
#include "tests/formats/byte_span_of.h"

namespace {

using pel::ClassProperty;
using pel::ClassRecord;
using pel::authoring::RelClassSpec;
using pel::authoring::RelWriter;

// The expected form of one ClassProperty. element_size is the size of a single element, so an
// array takes element_size * count bytes.
struct Prop {
    const char* type;
    const char* name;
    std::uint32_t offset, element_size, count;
    bool pointer;
};

// The size check must stay an ASSERT because the loop indexes both lists. It ends only this
// helper, not the calling test, so the caller's loop goes on with its next row; what names the row
// that failed.
void expect_props(const std::vector<ClassProperty>& got, const std::vector<Prop>& want, const std::string& what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].type, want[i].type) << what << " #" << i;
        EXPECT_EQ(got[i].name, want[i].name) << what << " #" << i;
        EXPECT_EQ(got[i].offset, want[i].offset) << what << " #" << i;
        EXPECT_EQ(got[i].element_size, want[i].element_size) << what << " #" << i;
        EXPECT_EQ(got[i].count, want[i].count) << what << " #" << i;
        EXPECT_EQ(got[i].pointer, want[i].pointer) << what << " #" << i;
    }
}

RelClassSpec def(std::string name, std::string declaration, std::uint32_t instance_size) {
    RelClassSpec s;
    s.name = std::move(name);
    s.declaration = std::move(declaration);
    s.instance_size = instance_size;
    return s;
}

}  // namespace

// The layout result is the end of the last property and is not rounded up, as the 13 in the third
// row shows.
TEST(ClassDeclaration, LaysOutStatements) {
    struct Row {
        const char* text;
        std::vector<Prop> props;
        std::uint32_t layout;
        bool ok;
    };
    // Offsets follow each type's alignment: u8, u16, u8, u32 land on 0, 2, 4 and 8 and end at 12.
    // VEC2 after three bytes starts at 4, so it aligns to 4 and not to its size of 8. A pointer
    // takes 4 bytes whatever it points to, and blanks inside brackets are dropped, so [ 1 2 ]
    // means 12. An unknown type makes the result false but is still listed with a size of 4. The
    // last statement may lack its semicolon.
    const Row rows[] = {
        {"", {}, 0, true},
        {"f32 a; u8 b; u32 c;", {{"f32", "a", 0, 4, 1, false}, {"u8", "b", 4, 1, 1, false}, {"u32", "c", 8, 4, 1, false}}, 12, true},
        {"u16 h; s8 i; VEC2 v; char tail;",
         {{"u16", "h", 0, 2, 1, false}, {"s8", "i", 2, 1, 1, false}, {"VEC2", "v", 4, 8, 1, false}, {"char", "tail", 12, 1, 1, false}},
         13, true},
        {"VEC3 grid[4][2];", {{"VEC3", "grid", 0, 12, 8, false}}, 96, true},
        {"u8 a; u16 b; u8 c; u32 d", {{"u8", "a", 0, 1, 1, false}, {"u16", "b", 2, 2, 1, false}, {"u8", "c", 4, 1, 1, false}, {"u32", "d", 8, 4, 1, false}}, 12, true},
        {"const struct MobyLink target;", {{"MobyLink", "target", 0, 4, 1, false}}, 4, true},
        {"u8 a; u8 *p; char s[ 1 2 ];", {{"u8", "a", 0, 1, 1, false}, {"u8", "p", 4, 4, 1, true}, {"char", "s", 8, 1, 12, false}}, 20, true},
        {"  ;\n;\t u8 a;;", {{"u8", "a", 0, 1, 1, false}}, 1, true},
        {"u8 a; Widget w;", {{"u8", "a", 0, 1, 1, false}, {"Widget", "w", 4, 4, 1, false}}, 8, false},
        {"Foo::Bar x;", {{"Foo::Bar", "x", 0, 4, 1, false}}, 4, false},
        {"u8 Bool; bool flag;", {{"u8", "Bool", 0, 1, 1, false}, {"bool", "flag", 1, 1, 1, false}}, 2, true},
        {"U8 x;", {{"U8", "x", 0, 4, 1, false}}, 4, false},  // type words are case-sensitive
    };
    for (const Row& r : rows) {
        // One leftover property and a layout of 99 go in, so the empty declaration also proves
        // that both outputs are reset.
        std::vector<ClassProperty> props(1);
        std::uint32_t layout = 99;
        EXPECT_EQ(pel::parse_class_declaration(r.text, std::strlen(r.text), props, layout), r.ok) << r.text;
        EXPECT_EQ(layout, r.layout) << r.text;
        expect_props(props, r.props, r.text);
    }
}

TEST(ClassDeclaration, BadStatementIsSkippedAndParsingGoesOn) {
    const char* bad[] = {
        "u8 x[0]",   "u8 x[4097]", "u8 x[a]",  "u8 x[]", "u8 x y", "u8 x[4", "u8 x-1", "u8 x]",
        "u8 x[4096][4096][4096]",  // the element count does not fit 32 bits
    };
    for (const char* b : bad) {
        // The bad statement sits between two good ones. It must add neither a property nor any
        // bytes: first ends at 1, after is aligned to 4 and ends at 8, as if nothing stood between
        // them.
        const std::string text = std::string("u8 first; ") + b + "; u32 after;";
        std::vector<ClassProperty> props;
        std::uint32_t layout = 0;
        EXPECT_FALSE(pel::parse_class_declaration(text.data(), text.size(), props, layout)) << b;
        expect_props(props, {{"u8", "first", 0, 1, 1, false}, {"u32", "after", 4, 4, 1, false}}, b);
        EXPECT_EQ(layout, 8u) << b;
    }
    // The largest sizes are accepted.
    std::vector<ClassProperty> props;
    std::uint32_t layout = 0;
    // 4096 is the largest value accepted for one dimension, and two of them give 16777216
    // elements. A third would make 2 to the power 36, which is the last of the bad cases above.
    const std::string big = "u8 x[4096][4096];";
    EXPECT_TRUE(pel::parse_class_declaration(big.data(), big.size(), props, layout));
    EXPECT_EQ(layout, 4096u * 4096u);
}

TEST(ClassRecords, ScanReadsHeadersDeclarationsAndLayout) {
    RelWriter w;
    RelClassSpec a = def("Crate", "u32 boltAmnt; f32 scale; Toggle open;", 12);
    a.header_word7 = 7;
    // Entry 5 is the offset of a level block. The 0 there means none, so has_level_blocks is
    // expected to be false.
    a.extra_words = {8, 9, 10, 11, 12, 0, 0, 15};
    const std::uint32_t ha = w.add_class(a);
    const std::uint32_t hb = w.add_class(def("Plain_Door2", "", 20));
    // These four probe layout_fits. A layout of 1 fits size 16, with 15 bytes to spare, but not
    // 17; a layout of 8 can't fit in 7; and the last has a matching size of 4 but a statement that
    // doesn't parse. All four are still returned as records, so layout_fits has to be checked
    // before the offsets are relied on.
    w.add_class(def("FitsWith15", "u8 a;", 16));
    w.add_class(def("TooLoose", "u8 a;", 17));
    w.add_class(def("TooSmall", "u32 a; u32 b;", 7));
    w.add_class(def("BadStatement", "u32 a; u32 b c;", 4));
    w.pad_to(w.cursor() + 64);
    const auto m = w.take();

    // Three old records and an old message must be gone after a successful scan.
    std::vector<ClassRecord> out(3);
    std::string err = "stale";
    ASSERT_TRUE(pel::scan_class_records(span(m), out, &err));
    EXPECT_EQ(err, "");
    ASSERT_EQ(out.size(), 6u);
    const ClassRecord& r = out[0];
    EXPECT_EQ(r.header_offset, ha);
    EXPECT_EQ(r.name, "Crate");
    // The id matches the hash of the upper-case spelling, while the name itself keeps the case it
    // has in the module.
    EXPECT_EQ(r.class_id, pel::hash_name("CRATE"));
    EXPECT_EQ(r.declaration, "u32 boltAmnt; f32 scale; Toggle open;");
    EXPECT_EQ(r.header_words[0], ha - 16);
    EXPECT_EQ(r.instance_size, 12u);
    EXPECT_EQ(r.header_word7, 7u);
    EXPECT_EQ(r.extra_words[0], 8u);
    EXPECT_EQ(r.extra_words[7], 15u);
    EXPECT_TRUE(r.layout_fits);
    EXPECT_FALSE(r.has_level_blocks);
    ASSERT_EQ(r.properties.size(), 3u);
    EXPECT_EQ(r.find_property("scale")->offset, 4u);
    // Lookup is exact: neither another case nor a prefix finds the property, and the result is
    // then null.
    EXPECT_EQ(r.find_property("Scale"), nullptr);
    EXPECT_EQ(r.find_property("scal"), nullptr);

    EXPECT_EQ(out[1].header_offset, hb);
    EXPECT_EQ(out[1].declaration, "");
    EXPECT_TRUE(out[1].properties.empty());
    // Without a declaration there is no layout to compare, so the flag stays false even though the
    // record is valid.
    EXPECT_FALSE(out[1].layout_fits);
    const std::pair<const char*, bool> fits[] = {{"FitsWith15", true}, {"TooLoose", false}, {"TooSmall", false}, {"BadStatement", false}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(out[2 + i].name, fits[i].first);
        EXPECT_EQ(out[2 + i].layout_fits, fits[i].second) << fits[i].first;
    }
    EXPECT_EQ(out[5].properties.size(), 1u);  // the bad statement adds nothing
}

TEST(ClassRecords, HeaderAcceptanceRules) {
    // Each row breaks one rule of the single class's header; the scan then finds nothing.
    struct Row {
        const char* what;
        std::string name;
        std::string declaration;
        std::uint32_t instance_size;
        int word;             // header word to patch, or -1
        std::uint32_t value;  // new value; kSize means the module size
        bool accepted;
    };
    // The module size is known only once the module has been built, so rows carry this marker and
    // the loop replaces it.
    constexpr std::uint32_t kSize = 0xFFFFFFFF;
    // With "a;" added this makes 8192 characters, the longest declaration accepted, and with " a;"
    // one too many. Neither holds a valid statement, so the accepted row also shows that a
    // declaration that doesn't parse doesn't cost the class its record.
    const std::string long_decl(8190, ' ');
    // Limits are tested on both sides where possible: names of 3 and 48 characters pass while 2
    // and 49 don't, instance size stops at 16384 and word 7 at 65536. "u8 a" is refused here for
    // lack of a semicolon, though the parser alone accepts an unfinished last statement. Size 0 is
    // allowed only without a declaration.
    const Row rows[] = {
        {"valid", "Abc", "u8 a;", 1, -1, 0, true},
        {"name offset below 256", "Abc", "u8 a;", 1, 0, 252, false},
        {"name offset at the end", "Abc", "u8 a;", 1, 0, kSize, false},
        {"word 1 zero", "Abc", "u8 a;", 1, 1, 0, false},
        {"word 1 unaligned", "Abc", "u8 a;", 1, 1, 258, false},
        {"word 1 past the module", "Abc", "u8 a;", 1, 1, kSize, false},
        {"word 3 unaligned", "Abc", "u8 a;", 1, 3, 2, false},
        {"word 4 at the module size", "Abc", "u8 a;", 1, 4, kSize, false},
        {"instance size 16384", "Abc", "u8 a;", 16384, -1, 0, true},
        {"instance size 16385", "Abc", "u8 a;", 16385, -1, 0, false},
        {"word 7 65536", "Abc", "u8 a;", 1, 7, 65536, true},
        {"word 7 65537", "Abc", "u8 a;", 1, 7, 65537, false},
        {"name of 2", "Ab", "u8 a;", 1, -1, 0, false},
        {"name of 48", std::string(48, 'n'), "u8 a;", 1, -1, 0, true},
        {"name of 49", std::string(49, 'n'), "u8 a;", 1, -1, 0, false},
        {"name with a digit first", "9abc", "u8 a;", 1, -1, 0, false},
        {"name with a dash", "ab-c", "u8 a;", 1, -1, 0, false},
        {"name with underscore first", "_a1", "u8 a;", 1, -1, 0, true},
        {"declaration without ;", "Abc", "u8 a", 1, -1, 0, false},
        {"declaration with size 0", "Abc", "u8 a;", 0, -1, 0, false},
        {"declaration of 8192", "Abc", long_decl + "a;", 4, -1, 0, true},
        {"declaration of 8193", "Abc", long_decl + " a;", 4, -1, 0, false},
        {"no declaration, size 6", "Abc", "", 6, -1, 0, false},
        {"no declaration, size 0", "Abc", "", 0, -1, 0, true},
        {"word 1 after the header", "Abc", "u8 a;", 1, 1, 0xFFFFFFFE, false},
    };
    for (const Row& r : rows) {
        RelWriter w;
        const std::uint32_t h = w.add_class(def(r.name, r.declaration, r.instance_size));
        // The padding keeps h + 64 inside the module, so the last row fails because the offset
        // points past the header and not because it leaves the module.
        w.pad_to(w.cursor() + 64);
        if (r.word >= 0) {
            std::uint32_t v = r.value == kSize ? static_cast<std::uint32_t>(w.bytes().size()) : r.value;
            if (r.value == 0xFFFFFFFE) v = h + 64;  // candidate, but refers forwards: not kept
            // Words are numbered from 0 and take 4 bytes, so word 7 is at h + 28.
            w.put_u32(h + 4 * r.word, v);
        }
        const auto m = w.take();
        std::vector<ClassRecord> out;
        // The old text proves that err is written on each path. A scan can return false with err
        // empty, when candidates were found but none was kept, so callers can't use the text to
        // detect failure.
        std::string err = "stale";
        EXPECT_EQ(pel::scan_class_records(span(m), out, &err), r.accepted) << r.what;
        EXPECT_EQ(out.size(), r.accepted ? 1u : 0u) << r.what;
        if (r.accepted) {
            EXPECT_EQ(out[0].name, r.name) << r.what;
        }
        // A candidate that is dropped is no failure message; no candidate at all is.
        const bool candidate = r.accepted || r.value == 0xFFFFFFFE;
        EXPECT_EQ(err, candidate ? "" : "No class records in this module") << r.what;
    }
}

TEST(ClassRecords, LevelBlocks) {
    std::array<float, 11> good{};
    // Values run from 0 to 1.0, all of them accepted, while the 1.5 and the NaN below make a whole
    // block invalid. The NaN is in the last element, so a check that stops early would miss it.
    for (std::size_t i = 0; i < 11; ++i) good[i] = 0.1f * static_cast<float>(i);
    std::array<float, 11> high = good;
    high[3] = 1.5f;
    std::array<float, 11> nan = good;
    nan[10] = std::numeric_limits<float>::quiet_NaN();
    struct Row {
        const char* what;
        std::optional<std::array<float, 11>> one, two;
        bool has;
        bool second_kept;
    };
    // The second block counts only if the first is valid: a bad first block discards a good second
    // one, but a bad second block leaves the first in place.
    const Row rows[] = {
        {"both valid", good, good, true, true},
        {"first holds 1.5", high, good, false, false},
        {"first holds NaN", nan, good, false, false},
        {"second holds 1.5", good, high, true, false},
        {"first only", good, std::nullopt, true, false},
        {"none", std::nullopt, std::nullopt, false, false},
    };
    for (const Row& r : rows) {
        RelWriter w;
        RelClassSpec s = def("Enemy", "", 4);
        s.level_block_1 = r.one;
        s.level_block_2 = r.two;
        w.add_class(s);
        const auto m = w.take();
        std::vector<ClassRecord> out;
        ASSERT_TRUE(pel::scan_class_records(span(m), out)) << r.what;
        EXPECT_EQ(out[0].has_level_blocks, r.has) << r.what;
        const std::array<float, 11> zero{};
        // A refused block must read as all zeros, with no values from the module left in it.
        EXPECT_EQ(out[0].level_block_1, r.has ? good : zero) << r.what;
        EXPECT_EQ(out[0].level_block_2, r.second_kept ? good : zero) << r.what;
    }
}

TEST(ClassRecords, LevelBlockOffsetsAreCheckedIn64Bits) {
    // 0xFFFFFFF0 + 44 wraps to 28 in 32 bits; the block must be refused, not read.
    const std::uint32_t bad[] = {0xFFFFFFF0u, 0xFFFFFFFCu, 0u, 100u /* before the header */, 0x102u /* unaligned */};
    for (std::uint32_t at : bad) {
        RelWriter w;
        RelClassSpec s = def("Enemy", "", 4);
        // The offset is set directly and no block is supplied, so the header carries this raw
        // value.
        s.extra_words[5] = at;
        w.add_class(s);
        const auto m = w.take();
        std::vector<ClassRecord> out;
        // A bad block offset costs only the blocks; the class record itself is still returned.
        ASSERT_TRUE(pel::scan_class_records(span(m), out)) << at;
        EXPECT_FALSE(out[0].has_level_blocks) << at;
    }
    // The block that ends exactly at the module end is read.
    RelWriter w;
    RelClassSpec s = def("Enemy", "", 4);
    s.level_block_1 = std::array<float, 11>{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    w.add_class(s);
    const auto m = w.take();
    std::vector<ClassRecord> out;
    ASSERT_TRUE(pel::scan_class_records(span(m), out));
    EXPECT_TRUE(out[0].has_level_blocks);
    // A block is 11 floats of 4 bytes, hence 44. Here offset + 44 equals the module size, so the
    // upper limit is inclusive.
    EXPECT_EQ(out[0].extra_words[5] + 44, m.size());
}

TEST(ClassRecords, SmallModulesHaveNoRecords) {
    // 63 bytes can't hold a 64-byte header. 64 zero bytes can, but a name offset of 0 is below the
    // minimum of 256. Both the empty module and these must return the message and clear the old
    // record.
    for (std::size_t n : {0u, 63u, 64u}) {
        std::vector<std::uint8_t> m(n);
        std::vector<ClassRecord> out(1);
        std::string err;
        EXPECT_FALSE(pel::scan_class_records(span(m), out, &err)) << n;
        EXPECT_EQ(err, "No class records in this module") << n;
        EXPECT_TRUE(out.empty());
    }
}

TEST(ClassRecords, SharedDeclarationsHaveABudget) {
    // Thousands of headers naming one 8 KB declaration are refused, not copied.
    RelWriter w;
    const std::uint32_t name = w.add_text("Spam");
    // The text is 8005 characters, below the limit for one declaration. A thousand records would
    // each hold a copy, about 8 MB from a module of under 100 KB, so the limit has to apply to the
    // total.
    const std::uint32_t decl = w.add_text(std::string(8000, ' ') + "u8 a;");
    const std::uint32_t data = w.reserve(16);
    for (int i = 0; i < 1000; ++i) {
        // The headers are written by hand so that they can share one name and one declaration.
        // Words 0, 1, 5 and 6 are the name, the data offset, the declaration and the instance
        // size, and size 1 matches the single u8. Each header is valid on its own, which leaves
        // the total as the only reason to refuse.
        const std::uint32_t h = w.reserve(64);
        w.put_u32(h, name);
        w.put_u32(h + 4, data);
        w.put_u32(h + 20, decl);
        w.put_u32(h + 24, 1);
    }
    const auto m = w.take();
    std::vector<ClassRecord> out;
    std::string err;
    EXPECT_FALSE(pel::scan_class_records(span(m), out, &err));
    EXPECT_EQ(err, "Class record declarations exceed the size limit");
    // Records collected before the limit was reached must not be left behind.
    EXPECT_TRUE(out.empty());
}

TEST(PropertyBlock, ReadsByNameWithinTheBlock) {
    ClassRecord rec;
    std::uint32_t layout = 0;
    const std::string decl = "u8 flag; u16 pair[2]; f32 speed; VEC3 pos; u32 word;";
    ASSERT_TRUE(pel::parse_class_declaration(decl.data(), decl.size(), rec.properties, layout));
    ASSERT_EQ(layout, 28u);  // flag 0, pair 2, speed 8, pos 12, word 24
    std::vector<std::uint8_t> bytes(28);
    // Each byte is 0x10 plus its position, so a value shows where it was read: pair[0] covers
    // bytes 2 and 3 and reads as 0x1312, low byte first. The float then replaces bytes 8 to 11.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(0x10 + i);
    const float speed = 2.5f;
    std::memcpy(&bytes[8], &speed, 4);
    pel::PropertyBlock b{bytes.data(), bytes.size(), &rec};

    EXPECT_EQ(b.get_int("flag"), 0x10u);
    EXPECT_EQ(b.get_int("pair", 0), 0x1312u);
    EXPECT_EQ(b.get_int("pair", 1), 0x1514u);
    // The index is checked against the property's count. Without that, pair[2] would read bytes 6
    // and 7, which are only padding before speed.
    EXPECT_EQ(b.get_int("pair", 2), 0u);
    EXPECT_EQ(b.get_float("speed"), 2.5f);
    EXPECT_EQ(b.get_float("flag"), 0.0f);  // too small for a float
    // An element of pair has 2 bytes, and get_float doesn't join neighbouring elements to reach 4.
    EXPECT_EQ(b.get_float("pair"), 0.0f);
    EXPECT_EQ(b.get_int("pos"), 0x1F1E1D1Cu);  // first word of the element
    // get_byte returns the first byte of the element whatever its type, even for a float.
    EXPECT_EQ(b.get_byte("speed"), bytes[8]);
    EXPECT_EQ(b.get_byte("pair", 1), 0x14u);
    EXPECT_EQ(b.get_int("word"), 0x2B2A2928u);
    EXPECT_EQ(b.get_int("Word"), 0u);
    // An unknown name gives 0, the same as a stored 0, so the result alone can't tell whether a
    // property exists.
    EXPECT_EQ(b.get_int("missing"), 0u);
    EXPECT_EQ(b.get_int("flag", ~0u), 0u);

    // One byte is missing at the end. word needs bytes 24 to 27, so the integer read gives 0 while
    // its first byte can still be read. Reads by offset keep the same limit: 23 + 4 = 27 fits and
    // 24 + 4 = 28 does not.
    pel::PropertyBlock shorter{bytes.data(), 27, &rec};
    EXPECT_EQ(shorter.get_int("word"), 0u);
    EXPECT_EQ(shorter.get_byte("word"), 0x28u);
    EXPECT_EQ(shorter.get_u32_at(23), 0x2A292827u);
    EXPECT_EQ(shorter.get_u32_at(24), 0u);
    // This offset plus 4 would wrap around to 1 in 64 bits, so the range check must not rest on
    // that sum.
    EXPECT_EQ(shorter.get_f32_at(~0ull - 2), 0.0f);

    // Reads by name need the class record to find an offset, so without one they give 0.
    pel::PropertyBlock no_class{bytes.data(), bytes.size(), nullptr};
    EXPECT_EQ(no_class.get_int("flag"), 0u);
    EXPECT_EQ(no_class.get_u32_at(24), 0x2B2A2928u);  // offset reads need no class
    // Here the data pointer is null and the size 0, so the size must be checked before anything is
    // read.
    pel::PropertyBlock empty{};
    EXPECT_EQ(empty.get_u32_at(0), 0u);
}
