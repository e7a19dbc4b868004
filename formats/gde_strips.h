#pragma once
// Triangle strips of GDE VIF packets turned into mesh vertices and a triangle list.
#include "formats/byte_span.h"
#include "formats/gde_model.h"

namespace pel {

// Most vertices one model may hold.
inline constexpr std::uint64_t kGdeMaxVertices = std::uint64_t{1} << 22;

// Appends every strip of one VIF stream to `mesh`: positions scaled by `multiplier`,
// texture coordinates divided by `uv_divisor`. False, with the mesh untouched, when the
// stream is refused, holds no strip, a strip whose parts disagree, or more than
// `max_vertices` vertices.
bool unpack_vif_streams(ByteSpan stream, GdeMesh& mesh, float multiplier, float uv_divisor,
                        std::uint64_t max_vertices = kGdeMaxVertices);

}  // namespace pel
