/*
 * Serialises a collision model to COL bytes, and builds a simple model from vertices and
 * triangles. write_col takes the header counts from the vectors' sizes but copies bounds, grid,
 * sphere and planes as they stand, so those must already agree with the geometry. make_col_model
 * derives them, and its result can go straight to write_col.
 */
#include "authoring/col_writer.h"

#include <algorithm>
#include <cmath>

#include "authoring/byte_writer.h"

namespace pel::authoring {

std::vector<std::uint8_t> write_col(const ColModel& m) {
    ByteWriter w;
    w.raw("COL ", 4);
    w.u32(8);
    w.u32(static_cast<std::uint32_t>(m.vertices.size()));
    w.u32(static_cast<std::uint32_t>(m.faces.size()));
    // Byte size of the two 16-bit arrays that follow the faces: one cell with 12 refs gives 2 * (1
    // + 12) = 26.
    w.u32(static_cast<std::uint32_t>(2 * (m.cell_counts.size() + m.cell_refs.size())));
    w.u32(static_cast<std::uint32_t>(m.cell_counts.size()));
    for (std::uint32_t g : m.grid_size) w.u32(g);
    for (float c : m.cell_size) w.f32(c);
    for (float b : m.bounds_min) w.f32(b);
    for (float b : m.bounds_max) w.f32(b);
    for (float s : m.sphere) w.f32(s);
    for (const auto& v : m.vertices)
        for (float c : v) w.f32(c);
    for (const ColFace& f : m.faces) {
        for (std::uint16_t i : f.indices) w.u16(i);
        w.u16(f.flags);
        for (float p : f.plane) w.f32(p);
        w.u32(f.surface);
    }
    for (std::uint16_t c : m.cell_counts) w.u16(c);
    for (std::uint16_t r : m.cell_refs) w.u16(r);
    w.raw(m.tail);
    return w.bytes;
}

ColModel make_col_model(const std::vector<std::array<float, 3>>& vertices, const std::vector<ColTriangle>& triangles) {
    ColModel m;
    m.vertices = vertices;
    for (int a = 0; a < 3; ++a) {
        // Starting from the first vertex instead of zero keeps the box tight for geometry far from
        // the origin. With no vertices the box collapses to the origin.
        m.bounds_min[a] = vertices.empty() ? 0.0f : vertices[0][a];
        m.bounds_max[a] = m.bounds_min[a];
    }
    for (const auto& v : vertices)
        for (int a = 0; a < 3; ++a) {
            m.bounds_min[a] = std::min(m.bounds_min[a], v[a]);
            m.bounds_max[a] = std::max(m.bounds_max[a], v[a]);
        }
    float r2 = 0;
    for (int a = 0; a < 3; ++a) {
        // The sphere sits at the centre of the box and reaches its corners: a box of 6 by 8 by 0
        // has half sizes 3, 4 and 0, so r2 is 25 and the radius 5.
        m.sphere[a] = 0.5f * (m.bounds_min[a] + m.bounds_max[a]);
        const float h = m.bounds_max[a] - m.sphere[a];
        r2 += h * h;
        // A flat model still gets a cell at least 1 wide on each axis, so the cell size is never
        // zero.
        m.cell_size[a] = std::max(1.0f, m.bounds_max[a] - m.bounds_min[a]);
        m.grid_size[a] = 1;
    }
    m.sphere[3] = std::sqrt(r2);
    for (std::size_t i = 0; i < triangles.size(); ++i) {
        const ColTriangle& t = triangles[i];
        ColFace f;
        f.indices[0] = t.a; f.indices[1] = t.b; f.indices[2] = t.c;
        f.surface = t.surface;
        // at() throws std::out_of_range when a triangle names a vertex that does not exist.
        const auto& p0 = vertices.at(t.a); const auto& p1 = vertices.at(t.b); const auto& p2 = vertices.at(t.c);
        const float e1[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
        const float e2[3] = {p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]};
        // Cross product of the edges from p0, so the order a, b, c decides the facing: edges along
        // +z and then +x give (0, 1, 0), which is up.
        float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
        const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        // A triangle without area gets a zero plane instead of a division by zero. Its face is
        // still added, so face and triangle indices stay equal.
        for (int a = 0; a < 3; ++a) f.plane[a] = len > 0 ? n[a] / len : 0.0f;
        // Chosen so that normal * p + plane[3] is zero on the face: an upward floor at y = 2 gets
        // (0, 1, 0, -2).
        f.plane[3] = -(f.plane[0] * p0[0] + f.plane[1] * p0[1] + f.plane[2] * p0[2]);
        m.faces.push_back(f);
        m.cell_refs.push_back(static_cast<std::uint16_t>(i));
    }
    m.cell_counts.push_back(static_cast<std::uint16_t>(triangles.size()));
    return m;
}

}  // namespace pel::authoring
