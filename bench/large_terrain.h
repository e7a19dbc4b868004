#pragma once
// The generated terrain of the collision benchmark: 3 x 4 tiles of 100 x 100 one-unit cells
// (height field, walls, overhangs, step blocks), about 260,000 triangles in one indexed mesh.
#include "authoring/collision_field.h"
#include "formats/col.h"
#include "world/collision_mesh.h"

namespace pel::bench {

inline constexpr float kTerrainCells = 100;

inline CollisionMesh large_terrain_mesh() {
    authoring::CollisionFieldLayout layout;
    layout.tiles_x = 3;
    layout.tiles_z = 4;
    layout.cells = static_cast<std::uint32_t>(kTerrainCells);
    layout.walls = 200;
    layout.overhangs = 100;
    layout.steps = 100;
    CollisionMesh mesh;
    for (const ColModel& tile : authoring::collision_field(layout)) {
        CollisionMesh part;
        part.build_from_terrain(tile);
        mesh.triangles.insert(mesh.triangles.end(), part.triangles.begin(), part.triangles.end());
    }
    // One COL model holds at most 65535 faces: the tiles are joined into one terrain here.
    mesh.static_count = mesh.triangles.size();
    mesh.terrain_index.build(mesh.triangles.data(), 0, mesh.static_count);
    mesh.prop_index.build(mesh.triangles.data(), mesh.static_count, 0);
    return mesh;
}

}  // namespace pel::bench
