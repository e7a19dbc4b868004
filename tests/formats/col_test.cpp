/*
 * Checks read_col against bytes that write_col makes from a small two-triangle model. The success
 * tests compare the decoded model with its source. The failure tests damage either the model
 * before writing or the bytes afterwards, and expect one exact message. Damaged models get as far
 * as validation, while the rows of damaged bytes are stopped at the header or the table bounds.
 * The last test covers moving a ColModel.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "authoring/byte_writer.h"
#include "authoring/col_writer.h"
#include "formats/col.h"

namespace {

using pel::ColModel;
using pel::authoring::make_col_model;
using pel::authoring::write_col;

// Four vertices and two triangles, with surfaces 7 and 9. The grid comes out as one cell that
// refers to both triangles, so its count is 2 and its references are 0 and 1; the failure rows
// below rely on these numbers.
ColModel ramp() {
    return make_col_model({{0, 0, 0}, {4, 0, 0}, {4, 2, 4}, {0, 2, 4}}, {{0, 2, 1, 7}, {0, 3, 2, 9}});
}

bool decode(const std::vector<std::uint8_t>& b, ColModel& m, std::string& err) {
    return pel::read_col({b.data(), b.size()}, m, &err);
}

// The state a failed read must leave: no tables, and cell sizes of 5, 10 and 5 rather than zeros
// or leftovers from the caller's model.
void expect_empty(const ColModel& m) {
    EXPECT_TRUE(m.vertices.empty());
    EXPECT_TRUE(m.faces.empty());
    EXPECT_TRUE(m.cell_counts.empty());
    EXPECT_EQ(m.cell_size[0], 5.0f);
    EXPECT_EQ(m.cell_size[1], 10.0f);
    EXPECT_EQ(m.cell_size[2], 5.0f);
}

}  // namespace

TEST(Col, RoundTripKeepsEveryFieldAndTheTail) {
    ColModel src = ramp();
    src.tail = {1, 2, 3};
    src.faces[1].flags = 0x55;
    const auto bytes = write_col(src);
    ColModel m;
    // Starts non-empty so that the check below shows a successful read clears the message.
    std::string err = "stale";
    ASSERT_TRUE(decode(bytes, m, err)) << err;
    EXPECT_EQ(err, "");
    ASSERT_EQ(m.faces.size(), 2u);
    EXPECT_EQ(m.faces[0].surface, 7u);
    EXPECT_EQ(m.faces[1].flags, 0x55);
    EXPECT_EQ(m.faces[1].indices[1], 3);
    EXPECT_EQ(m.vertices[2][2], 4.0f);
    EXPECT_EQ(m.tail, (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(m.cell_refs, (std::vector<std::uint16_t>{0, 1}));
    EXPECT_FLOAT_EQ(m.faces[0].plane[1], src.faces[0].plane[1]);
}

TEST(Col, EmptyGridIsValid) {
    ColModel src = ramp();
    // One zero dimension makes the cell product 0, so the counts and references are emptied too
    // and the sizes agree.
    src.grid_size[0] = 0;
    src.cell_counts.clear();
    src.cell_refs.clear();
    const auto bytes = write_col(src);
    ColModel m;
    std::string err;
    EXPECT_TRUE(decode(bytes, m, err)) << err;
}

TEST(Col, FailuresInValidationOrder) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Row { const char* what; std::function<void(ColModel&)> mutate; const char* message; };
    // Rows with two faults pin the order of checks. A NaN vertex wins over the bad index 9, the
    // infinite plane of face 0 over the bad index in face 1, and a NaN sphere over a wrong grid
    // size. Index 4 and reference 2 are the first values past four vertices and two faces. Minus
    // zero compares equal to zero, so a test for negative sizes alone would let it through. The
    // overflow row multiplies to 2^93, beyond 64 bits.
    const Row rows[] = {
        {"no faces", [](ColModel& m) { m.faces.clear(); m.cell_refs.clear(); m.cell_counts[0] = 0; },
         "COL requires 1..65535 vertices and triangles"},
        {"vertex nan", [&](ColModel& m) { m.vertices[1][1] = nan; m.faces[0].indices[0] = 9; }, "COL vertex is not finite"},
        {"index equals V", [](ColModel& m) { m.faces[0].indices[2] = 4; }, "COL index outside vertex table"},
        {"plane inf", [&](ColModel& m) { m.faces[0].plane[15] = inf; m.faces[1].indices[0] = 4; },
         "COL plane is not finite"},
        {"inverted bounds", [](ColModel& m) { m.bounds_max[2] = m.bounds_min[2] - 1; }, "COL bounds or cell dimensions are invalid"},
        {"cell size -0", [](ColModel& m) { m.cell_size[1] = -0.0f; }, "COL bounds or cell dimensions are invalid"},
        {"sphere nan", [&](ColModel& m) { m.sphere[3] = nan; m.grid_size[0] = 3; }, "COL sphere is not finite"},
        {"grid product", [](ColModel& m) { m.grid_size[1] = 2; }, "COL grid size mismatch"},
        {"grid product overflows", [](ColModel& m) { m.grid_size[0] = m.grid_size[1] = m.grid_size[2] = 0x80000000u; },
         "COL grid size mismatch"},
        {"ref count", [](ColModel& m) { m.cell_counts[0] = 1; }, "COL grid reference count mismatch"},
        {"ref past faces", [](ColModel& m) { m.cell_refs[1] = 2; }, "COL grid index outside triangle table"},
    };
    for (const Row& r : rows) {
        ColModel src = ramp();
        r.mutate(src);
        // Filled beforehand, so expect_empty can tell a cleared model from an untouched one.
        ColModel m = ramp();
        std::string err;
        EXPECT_FALSE(decode(write_col(src), m, err)) << r.what;
        EXPECT_EQ(err, r.message) << r.what;
        expect_empty(m);
    }
}

TEST(Col, HeaderAndTableBounds) {
    const auto good = write_col(ramp());
    struct Row { const char* what; std::function<void(std::vector<std::uint8_t>&)> mutate; const char* message; };
    // Stores v low byte first: 0xFFFFFFFE becomes FE FF FF FF.
    auto put = [](std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    // A length of 87 is one byte short of the header. The huge grid size 0xFFFFFFFE is even, so a
    // parity check alone would not catch it; the bounds sum has to hold it without wrapping.
    const Row rows[] = {
        {"short", [](auto& b) { b.resize(87); }, "Expected native COL version 8"},
        {"magic", [](auto& b) { b[3] = 'X'; }, "Expected native COL version 8"},
        {"version", [&](auto& b) { put(b, 4, 7); }, "Expected native COL version 8"},
        {"truncated", [](auto& b) { b.pop_back(); }, "COL tables exceed payload bounds"},
        {"odd grid size", [&](auto& b) { put(b, 16, 5); }, "COL tables exceed payload bounds"},
        {"grid smaller than counts", [&](auto& b) { put(b, 20, 4); }, "COL tables exceed payload bounds"},
        {"huge vertex count", [&](auto& b) { put(b, 8, 0xFFFFFFFFu); }, "COL tables exceed payload bounds"},
        {"huge grid table", [&](auto& b) { put(b, 16, 0xFFFFFFFEu); }, "COL tables exceed payload bounds"},
    };
    for (const Row& r : rows) {
        auto b = good;
        r.mutate(b);
        ColModel m;
        std::string err;
        EXPECT_FALSE(decode(b, m, err)) << r.what;
        EXPECT_EQ(err, r.message) << r.what;
    }
    // 88 bytes with no vertices or faces passes the bounds and fails validation.
    pel::authoring::ByteWriter w;
    w.raw("COL ", 4);
    w.u32(8);
    w.pad_to(88);
    ColModel m;
    std::string err;
    EXPECT_FALSE(decode(w.bytes, m, err));
    EXPECT_EQ(err, "COL requires 1..65535 vertices and triangles");
}

TEST(Col, MoveLeavesScalarsAndEmptiesVectors) {
    ColModel a = ramp();
    a.cell_size[0] = 3.0f;
    ColModel b = std::move(a);
    EXPECT_EQ(b.faces.size(), 2u);
    EXPECT_TRUE(a.faces.empty());
    EXPECT_TRUE(a.vertices.empty());
    // A move copies plain floats, so the source keeps its 3.0 while its vectors are emptied.
    EXPECT_EQ(a.cell_size[0], 3.0f);
    ColModel& self = b;
    // Self-assignment through a reference must keep both faces, which std::vector's own move
    // assignment does not promise.
    b = std::move(self);
    EXPECT_EQ(b.faces.size(), 2u);
}
