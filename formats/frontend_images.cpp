/*
 * Collects the GIM pictures embedded in a module by searching for their signature. For each hit,
 * read_frontend_images takes the root block's length, lets take_info_block extend it and supply a
 * name, and passes that slice to decode_gim. One bad picture fails the whole read and empties the
 * list.
 */
#include "formats/frontend_images.h"

#include <cstring>

#include "formats/decode_error.h"
#include "formats/frontend_menu.h"

namespace pel {

namespace {

constexpr std::uint8_t kSignature[11] = {'M', 'I', 'G', '.', '0', '0', '.', '1', 'P', 'S', 'P'};
constexpr std::uint32_t kInfoBlockId = 0xFF;

// Adds a following info block to the picture's length and takes its name.
void take_info_block(ByteSpan m, std::uint64_t at, std::uint64_t& length, std::string& name) {
    if (!m.has_range(at, 16) || m.u32_at(at) != kInfoBlockId) return;
    const std::uint64_t size = m.u32_at(at + 4);
    const std::uint64_t text = m.u32_at(at + 12);
    // The text offset counts from the start of the info block and must lie past its 16-byte
    // header.
    if (size < 16 || !m.has_range(at, size) || text <= 15 || text >= size) return;
    length += size;
    const std::uint8_t* begin = m.data + at + text;
    const void* nul = std::memchr(begin, 0, size - text);
    // Without a NUL inside the block the name stays empty, but the block still counts towards the
    // length.
    if (nul) name.assign(reinterpret_cast<const char*>(begin), static_cast<const std::uint8_t*>(nul) - begin);
}

}  // namespace

bool read_frontend_images(ByteSpan module, std::vector<NamedImage>& out, std::string* error) {
    out.clear();
    auto fail = [&](const char* message) {
        out.clear();
        return decode_fail(error, message);
    };
    if (module.size < 60 || module.u32_at(0) != kSnr2Magic) return fail("Frontend data expects an SNR2 module");
    for (std::uint64_t b = 60; module.has_range(b, 32);) {
        if (std::memcmp(module.data + b, kSignature, sizeof kSignature) != 0) {
            b += 4;
            continue;
        }
        const std::uint64_t root = module.u32_at(b + 20);
        // The root size counts from b + 16, hence the 16 added to the length below.
        if (module.u32_at(b + 16) != 2 || root < 16 || !module.has_range(b + 16, root))
            return fail("Embedded frontend GIM exceeds its module");
        std::uint64_t length = 16 + root;
        NamedImage picture;
        take_info_block(module, b + length, length, picture.name);
        std::string gim_error;
        if (!decode_gim(module.slice(b, length), picture.image, &gim_error)) {
            out.clear();
            if (error) *error = gim_error;
            return false;
        }
        picture.key = static_cast<std::uint32_t>(b);
        picture.size = static_cast<std::uint32_t>(length);
        out.push_back(std::move(picture));
        // Skips the whole picture, so signatures inside it are not matched, and rounds up to keep
        // the 4-byte step: length 50 advances by 52.
        b += (length + 3) / 4 * 4;
    }
    if (out.empty()) return fail("No embedded frontend GIM images found");
    return decode_ok(error);
}

}  // namespace pel
