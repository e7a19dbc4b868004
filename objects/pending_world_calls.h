#pragma once
// World operations that the object system calls but whose World pieces have not
// landed yet. Each stands here in one place and becomes a plain call of the
// World's member once it exists; until then it does nothing.
#include <cstddef>
#include <cstdint>

#include "world/world.h"

namespace pel {

// Pending: World::attach_slide (the slide piece of the World).
inline void world_attach_slide(World&, const Float3* /*points*/, std::size_t /*count*/, float /*speed*/) {}

}  // namespace pel
