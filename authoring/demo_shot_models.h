#pragma once
// Level 1's models of weapon shots and armour power effects: class records that
// bind the crate cube, each with one template at the origin.
#include "authoring/bog_writer.h"

namespace pel::authoring {

void add_demo_shot_model_classes(BogContents& s);

}  // namespace pel::authoring
