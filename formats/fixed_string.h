#pragma once
// Short NUL-terminated name fields of animation banks and skinned models.
#include <cstdint>
#include <string>

#include "formats/byte_span.h"

namespace pel {

// The bytes from offset up to the first NUL, at most n of them. Bytes that
// lie outside the span end the text.
std::string read_fixed_string(ByteSpan span, std::uint64_t offset, std::uint64_t n);

}  // namespace pel
