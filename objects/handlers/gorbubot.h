#pragma once
// The robot-helper squad: handler words of its classes, shared by the squad,
// the bot flinger and the level-2 mechanisms that the robots stand on.
#include <cstddef>
#include <cstdint>

#include "formats/name_hash.h"
#include "objects/object_world.h"

namespace pel {

// The robots' class.
inline const std::uint32_t kBotClass = hash_name("GorbuBot");

// GorbuBot states.
inline constexpr std::uint8_t kBotHidden = 0;
inline constexpr std::uint8_t kBotWaiting = 3;
inline constexpr std::uint8_t kBotAboutToFollow = 6;
inline constexpr std::uint8_t kBotWalking = 7;
inline constexpr std::uint8_t kBotClose = 8;
inline constexpr std::uint8_t kBotPortSearch = 16;
inline constexpr std::uint8_t kBotEnteringPort = 17;
inline constexpr std::uint8_t kBotLoaded = 20;
inline constexpr std::uint8_t kBotFlying = 21;

// GorbuBot words.
inline constexpr std::size_t kBotVelocity = 0;  // f32[3], words 0 to 2
inline constexpr std::size_t kBotTimer = 3;
inline constexpr std::size_t kBotHeading = 4;
inline constexpr std::size_t kBotTrailIndex = 5;  // f32, -1 none
inline constexpr std::size_t kBotStallTicks = 6;
inline constexpr std::size_t kBotSide = 8;
inline constexpr std::size_t kBotTargetPort = 9;
inline constexpr std::size_t kBotSeenSerial = 10;
inline constexpr std::size_t kBotFate = 11;  // 0 none, 1 in a port, 2 lost
inline constexpr std::size_t kBotSquadIndex = 12;

// GorbuBotController words.
inline constexpr std::size_t kControllerSerial = 0;
inline constexpr std::size_t kControllerSquadSize = 1;
inline constexpr std::size_t kControllerPortLock = 2;
inline constexpr std::size_t kControllerCommand = 8;

// GorbuBotPort word.
inline constexpr std::size_t kPortBotsNeeded = 8;

// BotFlinger words.
inline constexpr std::size_t kFlingerFacing = 0;
inline constexpr std::size_t kFlingerForce = 1;
inline constexpr std::size_t kFlingerLanding = 2;  // f32[3], words 2 to 4
inline constexpr std::size_t kFlingerTimer = 5;
inline constexpr std::size_t kFlingerLoadedBot = 6;
inline constexpr std::size_t kFlingerAim = 9;
inline constexpr std::size_t kFlingerThrows = 10;

// Squad commands.
inline constexpr std::int32_t kCommandWait = 0;
inline constexpr std::int32_t kCommandFollow = 1;
inline constexpr std::int32_t kCommandEnter = 2;
inline constexpr std::int32_t kCommandAttack = 3;

// The squad's handler table: controller, bot, house, port and flinger.
HandlerTable gorbubot_class_handlers();

// Appends the player's position to the object world's trail while he stands on ground.
void record_hero_trail(ObjectWorld& objects, const World& world);

// Turns an object to face yaw a, at the position p.
void face_yaw(LevelObject& object, float a, const Float3& p);

// A bot touching down at the point: spreads from other bots, waits, or walks into a port.
void gorbubot_pick_target(ObjectWorld& objects, World& world, LevelObject& bot, Float3 touchdown);

void bot_flinger_init(ObjectWorld& objects, LevelObject& flinger, World& world);
void bot_flinger_update(ObjectWorld& objects, LevelObject& flinger, World& world, float dt);
// True while the player is in a flinger, aiming it.
bool bot_flinger_in_use(const ObjectWorld& objects);
// Ends the player's use of the flinger, dropping a loaded bot behind it.
void flinger_launch(ObjectWorld& objects, LevelObject& flinger, World& world);

// The level-2 mechanisms: wall pieces, doors, buttons, columns, the bridge and the statue.
HandlerTable level02_class_handlers();
// True when the point stands on the button (a flat one or one in a wall).
bool button_contains(const LevelObject& button, const Float3& point);

}  // namespace pel
