#pragma once
// Placements of the demo cube in the demo level, with baked-light entries, so
// the level's draw list holds placed models.
#include "authoring/bog_writer.h"

namespace pel::authoring {

// Three placements of the demo cube (table A): lit from above, lit from the
// side and turned, and one with an ambient colour only.
void add_demo_cube_placements(BogContents& contents);

}  // namespace pel::authoring
