#pragma once
// The demo level's terrain collision (floor, ramp, the wall at x = 15, the
// movement course and the ceiling) as a collision mesh.
#include <string>

#include "authoring/demo_level.h"
#include "formats/col.h"
#include "world/collision_mesh.h"

namespace pel::test {

inline bool load_demo_terrain(CollisionMesh& mesh, std::string& error) {
    const auto sections = authoring::demo_level_sections();
    const auto& col = sections[2].at(0).data;
    ColModel model;
    if (!read_col({col.data(), col.size()}, model, &error)) return false;
    mesh.build_from_terrain(model);
    return true;
}

}  // namespace pel::test
