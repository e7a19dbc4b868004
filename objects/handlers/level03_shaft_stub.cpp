// Stands in for the shaft rows until they land; delete this file then.
#include "objects/object_world.h"

namespace pel {

HandlerTable level03_shaft_class_handlers() { return {}; }

}  // namespace pel
