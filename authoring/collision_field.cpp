/*
 * Generates terrain tiles: for each tile a FieldBuilder gathers the ground grid, then walls, slabs
 * and blocks as separate quads, and make_col_model turns the lists into a model. One FieldRandom
 * runs through all the tiles, so the order of draws is part of the result, and adding or moving a
 * draw changes whatever is placed after it. The ground uses no random draws, as its height depends
 * on x and z alone.
 */
#include "authoring/collision_field.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "authoring/col_writer.h"

namespace pel::authoring {
namespace {

using Point = std::array<float, 3>;

// Collects one tile's geometry. Vertices are appended without merging equal ones, and the returned
// index is 16 bits wide.
struct FieldBuilder {
    std::vector<Point> vertices;
    std::vector<ColTriangle> triangles;

    std::uint16_t vertex(const Point& p) {
        vertices.push_back(p);
        return static_cast<std::uint16_t>(vertices.size() - 1);
    }
    void triangle(std::uint16_t a, std::uint16_t b, std::uint16_t c, std::uint32_t surface) {
        triangles.push_back({a, b, c, surface});
    }
    // a, b, c, d in strip order: triangles abc and cbd.
    void quad(const Point& a, const Point& b, const Point& c, const Point& d, std::uint32_t surface) {
        // The second triangle starts at c so that both wind the same way and face the same side.
        const std::uint16_t ia = vertex(a), ib = vertex(b), ic = vertex(c), id = vertex(d);
        triangle(ia, ib, ic, surface);
        triangle(ic, ib, id, surface);
    }
};

}  // namespace

float collision_field_height(float x, float z) {
    // The two terms peak at 1.5 and 0.6, so the height stays within -2.1 to 2.1.
    return 1.5f * std::sin(x * 0.21f) * std::cos(z * 0.17f) + 0.6f * std::sin((x + z) * 0.53f);
}

std::vector<ColModel> collision_field(const CollisionFieldLayout& layout) {
    std::vector<ColModel> tiles;
    // A request for 0 cells still gives a tile with one cell: four ground vertices and two
    // triangles.
    const std::uint32_t cells = std::clamp<std::uint32_t>(layout.cells, 1, 200);
    const float size = layout.cell_size;
    // Unsigned arithmetic wraps here, and the multiplier is odd, so different seeds start from
    // different states.
    FieldRandom random{layout.seed * 2654435761u + 17u};
    for (std::uint32_t ti = 0; ti < layout.tiles_x; ++ti) {
        for (std::uint32_t tj = 0; tj < layout.tiles_z; ++tj) {
            FieldBuilder b;
            // With the default layout tile 1 starts at 1 * 32 * 1.0 = 32, where the last vertex
            // row of tile 0 also lies, so the two share a border.
            const float x0 = static_cast<float>(ti * cells) * size;
            const float z0 = static_cast<float>(tj * cells) * size;
            const float extent = static_cast<float>(cells) * size;
            // Height field; rows of vertices along z.
            for (std::uint32_t i = 0; i <= cells; ++i)
                for (std::uint32_t j = 0; j <= cells; ++j) {
                    const float x = x0 + static_cast<float>(i) * size, z = z0 + static_cast<float>(j) * size;
                    b.vertex({x, collision_field_height(x, z), z});
                }
            for (std::uint32_t i = 0; i < cells; ++i)
                for (std::uint32_t j = 0; j < cells; ++j) {
                    // These indices hold only because the ground vertices are the first ones in
                    // the builder. With 32 cells, i = 1 and j = 0 give v00 = 33, v01 = 34, v10 =
                    // 66 and v11 = 67.
                    const auto v00 = static_cast<std::uint16_t>(i * (cells + 1) + j);
                    const auto v01 = static_cast<std::uint16_t>(v00 + 1);
                    const auto v10 = static_cast<std::uint16_t>(v00 + cells + 1);
                    const auto v11 = static_cast<std::uint16_t>(v10 + 1);
                    // v01 lies along +z and v10 along +x from v00, and that order makes the normal
                    // point up.
                    b.triangle(v00, v01, v10, 1);
                    b.triangle(v10, v01, v11, 1);
                }
            auto ground = [&](float x, float z) { return collision_field_height(x, z); };
            for (std::uint32_t w = 0; w < layout.walls; ++w) {
                // Each draw has a declarator of its own, so the draws happen in the written order.
                // As arguments of one call their order would be unspecified.
                const float x = x0 + random.range(0, extent), z = z0 + random.range(0, extent);
                const float heading = random.range(0, 6.2831853f), len = random.range(1, 6);
                const float height = random.range(0.8f, 4);
                const float x2 = x + len * std::sin(heading), z2 = z + len * std::cos(heading);
                // Starts half a unit under the lower end, so both ends stand in the ground:
                // heights 1.2 and 0.4 give y = -0.1. The wall height counts from there, and a wall
                // may run past the tile's edge.
                const float y = std::min(ground(x, z), ground(x2, z2)) - 0.5f;
                b.quad({x, y, z}, {x, y + height, z}, {x2, y, z2}, {x2, y + height, z2}, 3);
            }
            for (std::uint32_t o = 0; o < layout.overhangs; ++o) {
                const float x = x0 + random.range(0, extent), z = z0 + random.range(0, extent);
                const float w = random.range(1, 4), d = random.range(1, 4);
                const float y = ground(x, z) + random.range(1.5f, 4), tilt = random.range(-0.3f, 0.3f);
                // Facing down.
                b.quad({x, y, z}, {x + w, y + tilt * w, z}, {x, y, z + d}, {x + w, y + tilt * w, z + d}, 4);
            }
            for (std::uint32_t s = 0; s < layout.steps; ++s) {
                const float x = x0 + random.range(0, extent), z = z0 + random.range(0, extent);
                const float w = random.range(0.8f, 3), d = random.range(0.8f, 3);
                // The ground is sampled under the block's centre only; going 2 units below that
                // sinks the sides into sloping ground.
                const float base = ground(x + 0.5f * w, z + 0.5f * d);
                const float top = base + random.range(0.15f, 0.9f), bottom = base - 2.0f;
                // Entries 0 to 3 go round the bottom and 4 to 7 round the top in the same order,
                // so c[i + 4] is above c[i].
                const Point c[8] = {{x, bottom, z},     {x + w, bottom, z},     {x + w, bottom, z + d},
                                    {x, bottom, z + d}, {x, top, z},            {x + w, top, z},
                                    {x + w, top, z + d}, {x, top, z + d}};
                b.quad(c[4], c[7], c[5], c[6], 1);  // top, facing up
                // Each side goes bottom, top, next bottom, next top, which turns its normal away
                // from the block. The underside gets no quad.
                b.quad(c[0], c[4], c[1], c[5], 2);  // sides, facing out
                b.quad(c[1], c[5], c[2], c[6], 2);
                b.quad(c[2], c[6], c[3], c[7], 2);
                b.quad(c[3], c[7], c[0], c[4], 2);
            }
            tiles.push_back(make_col_model(b.vertices, b.triangles));
        }
    }
    return tiles;
}

}  // namespace pel::authoring
