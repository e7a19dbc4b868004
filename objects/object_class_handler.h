#pragma once
// A row of a class-handler table: the class it serves and its behaviour.
#include <cstddef>
#include <cstdint>

namespace pel {

struct LevelObject;
struct ObjectWorld;
struct World;

using ObjectInitFn = void (*)(ObjectWorld&, LevelObject&, World&);
using ObjectUpdateFn = void (*)(ObjectWorld&, LevelObject&, World&, float dt);

struct ObjectClassHandler {
    const char* name = nullptr;       // matched by hash_name against the class id
    ObjectInitFn init = nullptr;      // once, on the first object tick
    ObjectUpdateFn update = nullptr;  // every tick while the object is active
    std::uint64_t flag = 0;           // 0: an invisible controller, never drawn or solid
};
static_assert(sizeof(ObjectClassHandler) == 32);

// A constant table of rows as its getter returns it.
struct HandlerTable {
    const ObjectClassHandler* rows = nullptr;
    std::size_t count = 0;
};

}  // namespace pel
