/*
 * Builds, composes and applies 4 x 4 matrices held as 16 floats, with element (row, col) at row *
 * 4 + col.
 */
#include "math/matrix.h"

namespace pel {

Mat4 identity_mat4() {
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

Mat4 multiply_mat4(const Mat4& a, const Mat4& b) {
    // Left uninitialised, since the loops below write all 16 elements.
    Mat4 r;
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) sum += a[row * 4 + k] * b[k * 4 + col];
            r[row * 4 + col] = sum;
        }
    }
    return r;
}

Float3 transform_point(const Float3& p, const Mat4& m) {
    return {p[0] * m[0] + p[1] * m[4] + p[2] * m[8] + m[12],
            p[0] * m[1] + p[1] * m[5] + p[2] * m[9] + m[13],
            p[0] * m[2] + p[1] * m[6] + p[2] * m[10] + m[14]};
}

}  // namespace pel
