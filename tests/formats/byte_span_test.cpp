#include <gtest/gtest.h>

#include <vector>

#include "formats/byte_span.h"

using pel::ByteSpan;

TEST(ByteSpan, ReadersStayInsideTheSpan) {
    std::vector<std::uint8_t> b = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    ByteSpan s{b.data(), b.size()};
    EXPECT_EQ(s.u32_at(6), 0x0A090807u);
    EXPECT_EQ(s.u32_at(7), 0u);
    EXPECT_EQ(s.u32_at(~0ull - 1), 0u);
    EXPECT_EQ(s.u16_at(9), 0u);
    EXPECT_EQ(s.u8_at(10), 0u);
    EXPECT_EQ(s.slice(4, ByteSpan::npos).size, 6u);
}

TEST(ByteSpan, HasRange) {
    std::vector<std::uint8_t> b(10);
    ByteSpan s{b.data(), b.size()};
    struct Row { std::uint64_t off, count, stride; bool ok; };
    const Row rows[] = {
        {100, 0, 4, true},   // nothing to read
        {10, 1, 1, false},   // one past the end
        {9, 1, 1, true},
        {2, 2, 4, true},
        {2, 3, 4, false},
        {0, ~0ull, ~0ull, false},  // no overflow in count * stride
        {4, 5, 0, true},     // zero stride never divides by zero
        {11, 5, 0, false},
    };
    for (const Row& r : rows) EXPECT_EQ(s.has_range(r.off, r.count, r.stride), r.ok) << r.off << " " << r.count;
}

TEST(ByteSpan, PrintableName) {
    std::vector<std::uint8_t> b = {'a', 'b', 'c', 0, 'x', 0x7F, 0, 'q', 'r', 's'};
    ByteSpan s{b.data(), b.size()};
    EXPECT_EQ(pel::read_printable_name(s, 0, 4), "abc");
    EXPECT_EQ(pel::read_printable_name(s, 4, 3), "");   // 0x7F before the NUL
    EXPECT_EQ(pel::read_printable_name(s, 7, 3), "qrs");  // ends at the span's end
    EXPECT_EQ(pel::read_printable_name(s, 7, 4), "");   // one byte past it
    EXPECT_EQ(pel::read_printable_name(s, 0, 0), "");
}
