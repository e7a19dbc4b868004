/*
 * Writes a small BOG section, reads it back with read_bog_gameplay and compares classes, instances
 * and error text. The tests share sample_bog; write_bog turns it into bytes plus the offsets of
 * the rows and records inside them, and a test reads those bytes as they are or patches words at
 * those offsets first. Classes own runs in one flat instance list, and an instance refers back to
 * its class by index. A failed read has to leave both output lists empty.
 */
#include <gtest/gtest.h>

#include "authoring/bog_writer.h"
#include "formats/bog.h"
#include "tests/formats/bog_test_util.h"

namespace {

using namespace pel;
using namespace pel::authoring;

using test::put_u32;

// Two classes with instances (the first with variants and properties), an
// empty class and one instance that no class covers.
BogContents sample_bog() {
    BogContents s;
    BogClassDef crate;
    crate.class_id = 0x1111;
    crate.class_word = 0x03000007;
    // A variant row holds four words that come back as model_id, anim_id, collision_id and
    // type_word, in that order.
    crate.variants = {{10, 11, 12, 13}, {20, 21, 22, 23}};
    // Variant 1 selects the second row, 20 to 23. The z of -0.5 sits exactly on the limit that
    // still counts as not placed, so this instance pins the comparison as inclusive.
    crate.instances.push_back({translation_matrix(0.2f, 0.4f, -0.5f), 1, {1, 2, 3, 4, 5, 6, 7, 8}});
    crate.instances.push_back({translation_matrix(0, 0, 0), 0, {}});
    BogClassDef empty;
    empty.class_id = 0x2222;
    BogClassDef door;
    door.class_id = 0x3333;
    // Variant 5 has no table to index, since this class defines no variants. The y of -0.6 is past
    // the 0.5 limit and makes the class placed, which also shows that the size counts and not the
    // sign.
    door.instances.push_back({translation_matrix(0, -0.6f, 0), 5, {}});
    s.classes = {crate, empty, door};
    s.loose_instances.push_back({translation_matrix(9, 9, 9), 0, {}});
    return s;
}

TEST(BogGameplay, RoundTrip) {
    const BogLayout layout = write_bog(sample_bog());
    // The lists and the error text start with leftovers, so the checks below also prove that a
    // successful read replaces the old entries and clears the message.
    std::vector<LevelInstance> instances(3);
    std::vector<LevelClass> classes(1);
    std::string err = "stale";
    ASSERT_TRUE(read_bog_gameplay({layout.bytes.data(), layout.bytes.size()}, instances, classes, &err)) << err;
    EXPECT_EQ(err, "");
    ASSERT_EQ(classes.size(), 3u);
    ASSERT_EQ(instances.size(), 4u);

    EXPECT_EQ(classes[0].class_id, 0x1111u);
    EXPECT_EQ(classes[0].first_instance, 0u);
    EXPECT_EQ(classes[0].instance_count, 2u);
    EXPECT_EQ(classes[0].kind(), kInertClassKind);
    EXPECT_FALSE(classes[0].placed);  // every component within 0.5
    EXPECT_EQ(classes[1].instance_count, 0u);
    // first_instance indexes the flat list across classes: the crate takes 0 and 1, the empty
    // class adds nothing, so the door starts at 2.
    EXPECT_EQ(classes[2].first_instance, 2u);
    EXPECT_TRUE(classes[2].placed);  // |y| = 0.6
    EXPECT_TRUE(classes[0].name.empty());

    // The uid is the byte offset of the instance's record in the section, which makes it unique
    // within one section.
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(instances[i].uid, layout.instance_records[i]);
    EXPECT_EQ(instances[0].class_index, 0u);
    EXPECT_EQ(instances[0].variant, 1u);
    EXPECT_EQ(instances[0].model_id, 20u);
    EXPECT_EQ(instances[0].anim_id, 21u);
    EXPECT_EQ(instances[0].collision_id, 22u);
    EXPECT_EQ(instances[0].type_word, 23u);
    EXPECT_EQ(instances[0].properties, (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_FLOAT_EQ(instances[0].transform[14], -0.5f);
    EXPECT_EQ(instances[1].model_id, 10u);
    // The second crate has no property bytes of its own even though its class has a size.
    EXPECT_TRUE(instances[1].properties.empty());
    // A class without a variant table leaves the ids at 0.
    EXPECT_EQ(instances[2].class_index, 2u);
    EXPECT_EQ(instances[2].variant, 5u);
    EXPECT_EQ(instances[2].model_id, 0u);

    // The uncovered instance has no class and is never dispatched as class 0.
    EXPECT_EQ(instances[3].class_index, kNoClass);
    EXPECT_FALSE(instances[3].has_class());
    EXPECT_EQ(class_of(instances[3], classes), nullptr);
    // class_of returns the address of the element inside the list passed in, so the pointer lasts
    // only until that vector is resized or destroyed.
    EXPECT_EQ(class_of(instances[2], classes), &classes[2]);
}

TEST(BogGameplay, VariantRowPastBogLengthLeavesIdsZero) {
    BogContents s = sample_bog();
    s.classes[0].instances[0].variant = 0x01000000;  // 52 x variant lies far past the section
    const BogLayout layout = write_bog(s);
    std::vector<LevelInstance> instances;
    std::vector<LevelClass> classes;
    // A variant row out of reach is not an error: the read succeeds, the four ids stay 0, and the
    // property bytes are still read because they don't depend on the variant.
    ASSERT_TRUE(read_bog_gameplay({layout.bytes.data(), layout.bytes.size()}, instances, classes));
    EXPECT_EQ(instances[0].model_id, 0u);
    EXPECT_EQ(instances[0].anim_id, 0u);
    EXPECT_EQ(instances[0].collision_id, 0u);
    EXPECT_EQ(instances[0].type_word, 0u);
    EXPECT_EQ(instances[0].properties.size(), 8u);
}

TEST(BogGameplay, Failures) {
    const BogLayout layout = write_bog(sample_bog());
    // Header words patched here: 4 is a format word, 8 the length, 44 the class directory offset,
    // 48 the class count and 56 the instance count. In a class row, 12 is the offset of its first
    // record, 44 the property size and 48 the run count. In a 128-byte instance record, 64 refers
    // back to the class row and 84 locates the properties. For the run past the table, the door
    // starts at record 2 of 4, so a count of 3 would need 2 + 3 = 5 records.
    test::for_each_edit(layout, {
        {"wrong tag", [](auto& b, auto&) { b[3] = 'X'; }, "not a BOG section"},
        {"shorter than a header", [](auto& b, auto&) { b.resize(127); }, "not a BOG section"},
        {"header word", [](auto& b, auto&) { put_u32(b, 4, 61); }, "Unsupported or truncated BOG"},
        {"length past section", [](auto& b, auto&) { put_u32(b, 8, static_cast<std::uint32_t>(b.size() + 1)); },
         "Unsupported or truncated BOG"},
        {"length below 128", [](auto& b, auto&) { put_u32(b, 8, 127); }, "Unsupported or truncated BOG"},
        {"4097 classes", [](auto& b, auto&) { put_u32(b, 48, 4097); }, "BOG gameplay directories exceed section"},
        {"instance table past length",
         [](auto& b, auto&) { put_u32(b, 56, static_cast<std::uint32_t>(b.size() / 128 + 1)); },
         "BOG gameplay directories exceed section"},
        {"directory offset near 2^32", [](auto& b, auto&) { put_u32(b, 44, 0xFFFFFFF0u); },
         "BOG gameplay directories exceed section"},
        {"run not on a record", [](auto& b, auto& l) { put_u32(b, l.class_rows[2] + 12, l.instance_records[2] + 4); },
         "BOG gameplay instance run exceeds table"},
        {"run before the table", [](auto& b, auto& l) { put_u32(b, l.class_rows[0] + 12, l.instance_records[0] - 128); },
         "BOG gameplay instance run exceeds table"},
        {"run past the table", [](auto& b, auto& l) { put_u32(b, l.class_rows[2] + 48, 3); },
         "BOG gameplay instance run exceeds table"},
        {"huge run count", [](auto& b, auto& l) { put_u32(b, l.class_rows[2] + 48, 0xFFFFFFFFu); },
         "BOG gameplay instance run exceeds table"},
        {"back-reference to another row", [](auto& b, auto& l) { put_u32(b, l.instance_records[1] + 64, l.class_rows[2]); },
         "BOG gameplay instance back-reference mismatch"},
        {"NaN in a transform", [](auto& b, auto& l) { put_u32(b, l.instance_records[2] + 60, 0x7FC00000u); },
         "BOG gameplay transform is not finite"},
        {"property size 65537", [](auto& b, auto& l) { put_u32(b, l.class_rows[0] + 44, 65537); },
         "BOG properties exceed section"},
        {"property bytes past length",
         [](auto& b, auto& l) { put_u32(b, l.instance_records[0] + 84, static_cast<std::uint32_t>(b.size() - 4)); },
         "BOG properties exceed section"},
    }, [](ByteSpan in, const test::BogFailureRow& r) {
        // Both lists start filled, so a failure that returned early without clearing them would be
        // caught. The trigger and placement readers follow the other rule and keep what the caller
        // had.
        std::vector<LevelInstance> instances(2);
        std::vector<LevelClass> classes(2);
        std::string err;
        EXPECT_FALSE(read_bog_gameplay(in, instances, classes, &err));
        EXPECT_EQ(err, r.message);
        EXPECT_TRUE(instances.empty() && classes.empty());
    });
}

TEST(BogGameplay, ZeroCountClassIsNotValidated) {
    BogLayout layout = write_bog(sample_bog());
    // The same word makes the read fail when the class has instances. With a count of 0 there is
    // no run to locate, so the offset is not looked at and the classes after it keep their
    // instances.
    put_u32(layout.bytes, layout.class_rows[1] + 12, 0xFFFFFFF0u);  // nonsense offset, no instances
    std::vector<LevelInstance> instances;
    std::vector<LevelClass> classes;
    ASSERT_TRUE(read_bog_gameplay({layout.bytes.data(), layout.bytes.size()}, instances, classes));
    EXPECT_EQ(classes[1].instance_count, 0u);
    EXPECT_EQ(instances[2].class_index, 2u);
}

}  // namespace
