/*
 * Writes the directory first, working out each file's offset in advance, then appends the files in
 * the same order.
 */
#include "authoring/vags_wad_writer.h"

#include "authoring/byte_writer.h"
#include "formats/name_hash.h"

namespace pel::authoring {

std::vector<std::uint8_t> write_vags_wad(const std::vector<VagsFile>& files) {
    ByteWriter w;
    w.u32(static_cast<std::uint32_t>(files.size()));
    std::size_t offset = 4 + 12 * files.size();
    for (const VagsFile& f : files) {
        // Must round exactly as align(16) does below: two files end the directory at 28, so the
        // first starts at 32.
        offset = (offset + 15) / 16 * 16;
        w.u32(hash_name(f.name));
        w.u32(static_cast<std::uint32_t>(f.data.size()));
        w.u32(static_cast<std::uint32_t>(offset));
        offset += f.data.size();
    }
    for (const VagsFile& f : files) {
        w.align(16);
        w.raw(f.data);
    }
    return std::move(w.bytes);
}

}  // namespace pel::authoring
