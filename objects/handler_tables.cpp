// The handler tables that population matches classes against. Each level
// mechanism table is added here by one line, in this order.
#include "objects/handlers/gorbubot.h"
#include "objects/object_world.h"

namespace pel {

std::vector<HandlerTable> gather_handler_tables(std::uint32_t level_number) {
    std::vector<HandlerTable> tables;
    tables.push_back(common_class_handlers());
    tables.push_back(sprout_class_handlers());
    tables.push_back(gorbubot_class_handlers());
    tables.push_back(grindrail_class_handlers());
    switch (level_number) {
        case 2: tables.push_back(level02_class_handlers()); break;
        case 3: tables.push_back(level03_class_handlers()); break;
        case 4: tables.push_back(level04_class_handlers()); break;
        case 5: tables.push_back(level05_class_handlers()); break;
        default: break;
    }
    return tables;
}

}  // namespace pel
