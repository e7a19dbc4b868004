#pragma once
// The view of a test's byte buffer.
#include <cstdint>
#include <vector>

#include "formats/byte_span.h"

inline pel::ByteSpan span(const std::vector<std::uint8_t>& b) { return {b.data(), b.size()}; }
