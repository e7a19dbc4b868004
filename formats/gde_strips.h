#pragma once
// Triangle strips of GDE VIF packets turned into mesh vertices and a triangle list.
#include "formats/byte_span.h"
#include "formats/gde_model.h"

namespace pel {

// Appends every strip of one VIF stream to `mesh`: positions scaled by `multiplier`,
// texture coordinates divided by `uv_divisor`. False, with the mesh untouched, when the
// stream is refused, holds no strip or a strip whose parts disagree.
bool unpack_vif_streams(ByteSpan stream, GdeMesh& mesh, float multiplier, float uv_divisor);

}  // namespace pel
