#pragma once
// The per-frame animation of the WaterWaves ocean's texture and of the sky shell.
#include "formats/water.h"
#include "math/matrix.h"

namespace pel {

struct WaterUv {
    float u = 0, v = 0;
};

// Texture offsets of the ocean at time t; zero when t is not finite.
WaterUv water_uv_scroll(float t);

// Model matrix of level model `model_index`: the sky shell turns about y, and
// with the ocean enabled every model is centred on the point's x and z.
Mat4 spin_matrix(const WaterParams& water, int model_index, float x, float y, float z, float t);

}  // namespace pel
