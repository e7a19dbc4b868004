/*
 * Lists the assets of a payload by following a linked chain from each of the twelve section words.
 * Offsets point at an asset's data, and the 192-byte header before it holds the id, name, size and
 * next offset; zero ends a chain.
 */
#include "formats/media_chain.h"

#include <unordered_set>

#include "formats/decode_error.h"

namespace pel {

bool read_media_chain(ByteSpan payload, const std::array<std::uint32_t, 12>& sections,
                      std::vector<MediaAsset>& out, std::string* error) {
    out.clear();
    // Shared by all sections, so an offset reached twice fails the read, whether through a loop or
    // through two chains that meet.
    std::unordered_set<std::uint32_t> visited;
    // Drops the assets gathered so far, so a failure leaves no partial list.
    auto fail = [&](const char* message) {
        out.clear();
        return decode_fail(error, message);
    };
    for (std::uint32_t head : sections) {
        for (std::uint32_t value = head; value != 0;) {
            if (value < kMediaHeaderSize || value > payload.size || !visited.insert(value).second)
                return fail("Invalid/cyclic media asset chain");
            const std::uint64_t header = value - kMediaHeaderSize;
            if (!payload.has_range(header, kMediaHeaderSize)) return fail("HUD/media read exceeds asset");
            MediaAsset asset;
            asset.id = payload.u32_at(header);
            asset.offset = value;
            asset.size = payload.u32_at(header + 104);
            if (asset.size > payload.size - value) return fail("Media asset exceeds WAD");
            const std::uint8_t* name = payload.data + header + 4;
            // The name field holds at most 96 bytes and may fill them without a NUL.
            std::size_t n = 0;
            while (n < 96 && name[n] != 0) ++n;
            asset.name.assign(reinterpret_cast<const char*>(name), n);
            out.push_back(std::move(asset));
            value = payload.u32_at(header + 112);
        }
    }
    return decode_ok(error);
}

}  // namespace pel
