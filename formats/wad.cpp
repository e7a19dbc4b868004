/*
 * Reads the fixed header of a WAD and, on request, unpacks the payload behind it. The payload
 * reader goes through the header reader first and takes both sizes from the words it filled in.
 */
#include "formats/wad.h"

#include <cstring>

#include "formats/decode_error.h"
#include "formats/wozip.h"

namespace pel {

bool read_wad_header(ByteSpan file, WadHeader& out, std::string* error) {
    out = WadHeader{};
    if (file.size < kWadHeaderSize || std::memcmp(file.data, "QVX!", 4) != 0)
        return decode_fail(error, "not a QVX! wad");
    for (int i = 0; i < 16; ++i) out.words[i] = file.u32_at(4 + 4 * static_cast<std::uint64_t>(i));
    const char* name = reinterpret_cast<const char*>(file.data + kWadNameOffset);
    // The name field runs to the end of the header (68 + 124 = 192), so a name without a zero
    // takes all 124 bytes and no more.
    std::size_t n = 0;
    while (n < kWadNameSize && name[n] != 0) ++n;
    out.name.assign(name, n);
    const std::uint64_t available = file.size - kWadHeaderSize;
    // A file that ends at the header passes, which lets a header be read on its own.
    if (available > 0 && out.packed_size() > available) {
        if (error)
            *error = "QVX! comp_size mismatch (" + std::to_string(out.packed_size()) + " vs " +
                     std::to_string(available) + " available)";
        return false;
    }
    return decode_ok(error);
}

bool read_wad_payload(ByteSpan file, WadHeader& header, std::vector<std::uint8_t>& payload, std::string* error) {
    if (!read_wad_header(file, header, error)) return false;
    // Catches the header-only file that read_wad_header accepts, unless its packed size is 0.
    if (file.size - kWadHeaderSize < header.packed_size())
        return decode_fail(error, "QVX! compressed payload is missing");
    return wozip_decompress(file.slice(kWadHeaderSize, header.packed_size()), header.unpacked_size(), payload, error);
}

}  // namespace pel
