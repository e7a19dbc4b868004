#include "authoring/demo_level02.h"

#include "authoring/demo_extra_level.h"

namespace pel::authoring {

void add_demo_level02(DemoDisc& disc) {
    DemoExtraLevel level(2);
    add_demo_extra_level(disc, std::move(level));
}

}  // namespace pel::authoring
