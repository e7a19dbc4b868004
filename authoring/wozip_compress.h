#pragma once
// wozip compressor: hash-chain matching over every code form of the stream.
#include <cstdint>
#include <vector>

#include "formats/byte_span.h"

namespace pel::authoring {

std::vector<std::uint8_t> wozip_compress(ByteSpan data);

}  // namespace pel::authoring
