#pragma once
// Small collision meshes of level pieces for the walk grid, and a world standing on them.
#include <array>
#include <vector>

#include "authoring/col_writer.h"
#include "formats/col.h"
#include "world/world.h"

namespace pel::test {

struct MeshBuilder {
    std::vector<std::array<float, 3>> vertices;
    std::vector<authoring::ColTriangle> faces;

    void quad(const std::array<float, 3>& a, const std::array<float, 3>& b, const std::array<float, 3>& c,
              const std::array<float, 3>& d) {
        const auto base = static_cast<std::uint16_t>(vertices.size());
        vertices.insert(vertices.end(), {a, b, c, d});
        faces.push_back({base, static_cast<std::uint16_t>(base + 1), static_cast<std::uint16_t>(base + 2), 0});
        faces.push_back({static_cast<std::uint16_t>(base + 2), static_cast<std::uint16_t>(base + 1),
                         static_cast<std::uint16_t>(base + 3), 0});
    }
    // A level slab over x0..x1, z0..z1 at height y; it faces up, or down for a ceiling.
    void floor(float x0, float x1, float z0, float z1, float y, bool up = true) {
        if (up) quad({x0, y, z0}, {x0, y, z1}, {x1, y, z0}, {x1, y, z1});
        else quad({x0, y, z0}, {x1, y, z0}, {x0, y, z1}, {x1, y, z1});
    }
    // A slab over x0..x1, z0..z1 that rises by rise from x0 to x1.
    void ramp(float x0, float x1, float z0, float z1, float y, float rise) {
        quad({x0, y, z0}, {x0, y, z1}, {x1, y + rise, z0}, {x1, y + rise, z1});
    }
    // A wall across x at x, over z0..z1 and y0..y1, facing -x.
    void wall_x(float x, float z0, float z1, float y0, float y1) {
        quad({x, y0, z0}, {x, y1, z0}, {x, y0, z1}, {x, y1, z1});
    }

    CollisionMesh mesh() const {
        CollisionMesh m;
        m.build_from_terrain(authoring::make_col_model(vertices, faces));
        return m;
    }
};

// A floor 200 x 200 with a deck 2 above it over all but the band |z| < 5, and a ramp up
// to each half of the deck: more than the grid's node cap within its radius.
inline MeshBuilder two_decks() {
    MeshBuilder b;
    b.floor(-100, 100, -100, 100, 0);
    b.floor(-100, 100, 5, 100, 2);
    b.floor(-100, 100, -100, -5, 2);
    b.quad({60, 0, -5}, {60, 2, 5}, {70, 0, -5}, {70, 2, 5});
    b.quad({-70, 0, 5}, {-70, 2, -5}, {-60, 0, 5}, {-60, 2, -5});
    return b;
}

// A world of only collision, with the hero standing at the point.
inline World world_on(const MeshBuilder& b, const Float3& hero) {
    World w;
    w.collision = b.mesh();
    w.position = hero;
    w.grounded = 1;
    return w;
}

}  // namespace pel::test
