#pragma once
// Helpers shared by the BOG tests: byte edits of a written section, run as tables.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

#include "authoring/bog_writer.h"
#include "formats/byte_span.h"

namespace pel::test {

inline void put_u32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

inline std::uint32_t get_u32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

using BogEdit = std::function<void(std::vector<std::uint8_t>&, const authoring::BogLayout&)>;

struct BogFailureRow {
    const char* what;
    BogEdit edit;
    const char* message;
};

// For each row, edits a copy of the written bytes and calls check(span, row).
template <class Check>
void for_each_edit(const authoring::BogLayout& layout, std::initializer_list<BogFailureRow> rows, Check check) {
    for (const BogFailureRow& row : rows) {
        std::vector<std::uint8_t> bytes = layout.bytes;
        row.edit(bytes, layout);
        SCOPED_TRACE(row.what);
        check(ByteSpan{bytes.data(), bytes.size()}, row);
    }
}

}  // namespace pel::test
