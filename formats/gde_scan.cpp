#include "formats/gde_scan.h"

#include "formats/fixed_string.h"

namespace pel {

std::vector<GdeEntry> scan_gde_assets(ByteSpan in) {
    std::vector<GdeEntry> out;
    std::uint64_t p = 0;
    while (in.size >= kAssetHeaderSize && p <= in.size - kAssetHeaderSize) {
        const std::uint64_t size = in.u32_at(p + 104);
        const bool header = in.data[p + 4] == 'C' && in.data[p + 5] == ':' && in.data[p + 6] == '\\';
        if (header && size != 0 && size <= in.size - p - kAssetHeaderSize) {
            out.push_back({in.u32_at(p), read_fixed_string(in, p + 4, 96), in.slice(p + kAssetHeaderSize, size)});
            // Rounded up to 16: size 100 moves on by 304.
            p += (size + kAssetHeaderSize + 15) / 16 * 16;
        } else {
            p += 16;
        }
    }
    return out;
}

}  // namespace pel
