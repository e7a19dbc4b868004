#pragma once
// The factory mechanisms of level 3: their handler words and behaviours.
#include <cstddef>
#include <cstdint>

#include "objects/object_class_handler.h"
#include "world/sound_ids.h"

namespace pel {

struct LevelObject;
struct ObjectWorld;
struct World;

// Lvl3Door words beside its progress in word 0 (state 0 closed, 1 opening, 2 closing,
// 3 locked, 4 waiting for its controller, 5 held open, 255 inert). The link word is
// the activation area (0: "activate").
inline constexpr std::size_t kDoorA = 1;  // words 1 to 3
inline constexpr std::size_t kDoorB = 4;  // words 4 to 6
inline constexpr std::size_t kDoorRate = 9;
inline constexpr std::size_t kDoorHoldOpen = 10;
inline constexpr std::size_t kDoorAreaIgnored = 11;
inline constexpr std::size_t kDoorUnlocked = 12;

// Lvl3SinkingPlatform words (state 0 up, 1 about to sink, 2 sinking, 3 down, 4 rising).
inline constexpr std::size_t kSinkTimer = 0;
inline constexpr std::size_t kSinkTop = 1;
inline constexpr std::size_t kSinkBottom = 2;

// ConveyerItem words (item state 1 idle, 2 on the belt, 4 falling off).
inline constexpr std::size_t kItemState = 0;
inline constexpr std::size_t kItemNextPoint = 1;

// The shaft and boss rows that end the level-3 table.
HandlerTable level03_shaft_class_handlers();

void magna_room_init(ObjectWorld& w, LevelObject& o, World& world);
void magna_room_update(ObjectWorld& w, LevelObject& o, World& world, float dt);
void showcase_init(ObjectWorld& w, LevelObject& o, World& world);
void showcase_update(ObjectWorld& w, LevelObject& o, World& world, float dt);
void hooks_init(ObjectWorld& w, LevelObject& o, World& world);
void hooks_update(ObjectWorld& w, LevelObject& o, World& world, float dt);
void sinking_platform_init(ObjectWorld& w, LevelObject& o, World& world);
void sinking_platform_update(ObjectWorld& w, LevelObject& o, World& world, float dt);
void bolt_cranker_init(ObjectWorld& w, LevelObject& o, World& world);
void bolt_cranker_update(ObjectWorld& w, LevelObject& o, World& world, float dt);
void door_init(ObjectWorld& w, LevelObject& o, World& world);
void door_update(ObjectWorld& w, LevelObject& o, World& world, float dt);
void hut_door_init(ObjectWorld& w, LevelObject& o, World& world);
void hut_door_update(ObjectWorld& w, LevelObject& o, World& world, float dt);
void conveyor_item_init(ObjectWorld& w, LevelObject& o, World& world);
void conveyor_init(ObjectWorld& w, LevelObject& o, World& world);
void conveyor_update(ObjectWorld& w, LevelObject& o, World& world, float dt);
void deadly_fluid_update(ObjectWorld& w, LevelObject& o, World& world, float dt);

}  // namespace pel
