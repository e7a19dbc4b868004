/*
 * Lays assets end to end, each as a header and its raw bytes. As 192 is a multiple of 16, aligning
 * the header aligns the data too.
 */
#include "authoring/asset_container_writer.h"

namespace pel::authoring {

std::size_t append_asset(ByteWriter& w, const ContainerAsset& asset) {
    w.align(16);
    const std::size_t header = w.size();
    w.u32(asset.id);
    w.fixed_string(asset.name, 96);
    w.u32(0);
    w.u32(static_cast<std::uint32_t>(asset.data.size()));
    w.pad_to(header + 192);
    w.raw(asset.data);
    return header + 192;
}

std::vector<std::uint8_t> write_asset_container(const std::vector<ContainerAsset>& assets) {
    ByteWriter w;
    for (const ContainerAsset& a : assets) append_asset(w, a);
    // Pads the last asset as well, so the total length is a multiple of 16.
    w.align(16);
    return std::move(w.bytes);
}

}  // namespace pel::authoring
