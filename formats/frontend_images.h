#pragma once
// GIM pictures embedded in the SNR2 front-end module.
#include <string>
#include <vector>

#include "formats/byte_span.h"
#include "formats/gim.h"

namespace pel {

// Scans 4-byte-aligned offsets from 60 on; key = module offset, size = the picture's
// length (with its info block), name = the info block's text. True when at least
// one picture decoded.
bool read_frontend_images(ByteSpan module, std::vector<NamedImage>& out, std::string* error = nullptr);

}  // namespace pel
