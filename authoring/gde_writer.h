#pragma once
// Writes GDE static, rigid and shrub models whose geometry is VIF UNPACK packets.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "authoring/byte_writer.h"

namespace pel::authoring {

struct GdeVertex {
    std::int16_t x = 0, y = 0, z = 0;
    std::int16_t u = 0, v = 0;
    std::uint8_t color[4] = {128, 128, 128, 128};
    std::int8_t normal[3] = {0, 127, 0};
};

struct GdeStrip {
    std::vector<GdeVertex> vertices;
    bool uvs = true;
    bool colors = true;
    bool normals = true;
    bool v4_positions = false;  // V4-16 instead of V3-16
    bool alpha_blend = false;
    std::uint32_t primitive = 4;  // triangle strip
};

// VIF codes of one stream.
struct VifWriter {
    ByteWriter w;

    void code(std::uint16_t immediate, std::uint8_t num, std::uint8_t command);
    void stcycl(std::uint8_t cl, std::uint8_t wl) { code(static_cast<std::uint16_t>(cl | (wl << 8)), 0, 0x01); }
    // An UNPACK of `format` (vn << 2 | vl) with its data, padded to 4 bytes.
    void unpack(std::uint32_t format, std::uint16_t address, bool is_unsigned, std::uint32_t num,
                const std::vector<std::uint8_t>& data);
    void gif_tag(std::uint32_t vertex_count, std::uint32_t primitive);
    void strip(const GdeStrip& s);
    void pad16();  // NOPs up to a multiple of 16 bytes
};

// A stream of STCYCL 1,1 followed by the strips, padded to 16 bytes.
std::vector<std::uint8_t> vif_strips(const std::vector<GdeStrip>& strips);

struct GdeMaterialSpec {
    std::string name;
    std::uint32_t kind = 1;
    bool textured = true;
    std::uint16_t texture_slot = 0;
    std::uint8_t alpha_mode = 0;
};

struct GdeStreamSpec {
    std::uint8_t material = 0;
    std::uint8_t flags = 0;  // 0x10 skips a rigid stream
    std::vector<std::uint8_t> vif;
};

struct GdeLodSpec {
    float scale = 1.0f;
    std::vector<GdeStreamSpec> streams;
};

// Static models write one group (with one cluster and packet) per stream of LOD 0;
// shrubs write the first stream of LOD 0; rigid models write every LOD.
struct GdeSpec {
    std::uint32_t type = 0x10000004;
    std::vector<GdeMaterialSpec> materials;
    std::vector<std::uint32_t> texture_ids;
    std::vector<GdeLodSpec> lods;
};

// The asset and where its tables start.
struct GdeFile {
    std::vector<std::uint8_t> bytes;
    std::size_t material_table = 0;
    std::size_t texture_table = 0;
    std::size_t render_header = 0;
    std::size_t group_table = 0;    // static
    std::size_t cluster_table = 0;  // static, of the first group
    std::size_t packet_table = 0;   // static, of the first group
    std::size_t stream_table = 0;   // rigid, of LOD 0
    std::vector<std::size_t> streams;  // VIF data of LOD 0's streams
};

GdeFile write_gde(const GdeSpec& def);

}  // namespace pel::authoring
