/*
 * Decodes arbitrary bytes as an asset, as a model behind its header and as a bare VIF stream.
 * Meshes from successful decodes go through check_mesh, which traps on inconsistent arrays.
 */
#include <cstddef>
#include <cstdint>
#include <string>

#include "formats/gde.h"
#include "formats/gde_strips.h"

namespace {

void check_mesh(const pel::GdeMesh& m) {
    const std::size_t n = m.vertex_count();
    // Three vertices need 9 normal, 6 uv and 12 color values; indices come in whole triangles.
    if (m.normals.size() != n * 3 || m.uvs.size() != n * 2 || m.colors.size() != n * 4 || m.indices.size() % 3)
        __builtin_trap();
    for (std::uint32_t i : m.indices)
        if (i >= n) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const pel::ByteSpan in{data, size};
    pel::GdeModel model;
    std::string err;
    if (pel::decode_gde_asset(in, model, &err)) {
        for (const pel::GdeMesh& m : model.meshes) check_mesh(m);
    } else if (err.empty() || !model.meshes.empty()) {
        // A refused asset must give a message and leave no meshes.
        __builtin_trap();
    }
    pel::GdeHeader header;
    if (pel::read_gde_header(in, header)) {
        pel::GdeModel far;
        if (pel::decode_gde_model(in, header, far, &err, 1))
            for (const pel::GdeMesh& m : far.meshes) check_mesh(m);
    }
    // The input as one VIF stream.
    pel::GdeMesh mesh;
    if (pel::unpack_vif_streams(in, mesh, 1.0f, 256.0f)) check_mesh(mesh);
    return 0;
}
