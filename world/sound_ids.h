/*
 * Names the 32-bit ids that gameplay code passes to push_sound. The values are lookup keys, so
 * changing one asks for a different sound, and gameplay code should use the name rather than
 * repeat the number. None of them is 0, which the weapon firing code uses to mean that a shot
 * makes no sound.
 */
#pragma once
// The sound signatures gameplay asks the audio engine for, one name each.
#include <cstdint>

namespace pel {

// The hero.
inline constexpr std::uint32_t kSoundSplash = 0x5b9c5fd5;
inline constexpr std::uint32_t kSoundJump = 0xf4f95945;
inline constexpr std::uint32_t kSoundAirJump = 0x090979ac;
inline constexpr std::uint32_t kSoundGorbuJump = 0xadaa38b8;
inline constexpr std::uint32_t kSoundGlide = 0x1e930d2b;
inline constexpr std::uint32_t kSoundRespawn = 0x1298e61b;
inline constexpr std::uint32_t kSoundScripted = 0xf5f63c3d;
inline constexpr std::uint32_t kSoundHurt = 0x2b583bc3;
inline constexpr std::uint32_t kSoundGorbuHurt = 0xd0dd94bd;
inline constexpr std::uint32_t kSoundKilled = 0xced82c61;
inline constexpr std::uint32_t kSoundGorbuKilled = 0x0d8df1a1;

// Weapons, the wrench and the armour powers.
inline constexpr std::uint32_t kSoundBlaster = 0xb78c792f;
// Pushed once as start_hookshot_from_target enters the hookshot state; a press that finds no
// target stays silent.
inline constexpr std::uint32_t kSoundHookshot = 0x8d38adfe;
// Pushed by aim_sprout on the press itself, not on the later ticks while the button is held.
inline constexpr std::uint32_t kSoundSprout = 0x40077ac9;
// Marks the start of a burst of spray, not its single shots: fire_spray passes 0 instead while its
// sound timer is still running.
inline constexpr std::uint32_t kSoundSpray = 0xdabb9e47;
// Follows the same pattern as the spray sound, with a timer of 0.6 s instead of 0.5 s.
inline constexpr std::uint32_t kSoundRay = 0x7ca9ac90;
// Has two sources in suck_enemies: one push for an enemy swallowed, and one repeated on a 0.8 s
// timer while enemies are being pulled. Both can come in the same tick.
inline constexpr std::uint32_t kSoundSuction = 0x49409c4f;
// Pushed when the ray settles on a new target, so holding it on the same enemy does not repeat the
// sound.
inline constexpr std::uint32_t kSoundCowRay = 0x71ee0217;
inline constexpr std::uint32_t kSoundHookshotAttach = 0x8de63d54;
inline constexpr std::uint32_t kSoundSwing = 0x09b077b5;
inline constexpr std::uint32_t kSoundGorbuSwing = 0x82061018;
inline constexpr std::uint32_t kSoundBlow = 0xbe624601;
inline constexpr std::uint32_t kSoundAcidBurst = 0x94c7661d;
inline constexpr std::uint32_t kSoundAcidPool = 0xc12fd5fe;
inline constexpr std::uint32_t kSoundBlast = 0x58482e4e;
inline constexpr std::uint32_t kSoundSalvoBlast = 0x2ac52a27;
inline constexpr std::uint32_t kSoundBees = 0x4172c8a9;
inline constexpr std::uint32_t kSoundBombBlast = 0xe5bb22e4;
inline constexpr std::uint32_t kSoundPoison = 0x238758cf;
inline constexpr std::uint32_t kSoundSpikes = 0xf6e29637;
inline constexpr std::uint32_t kSoundShock = 0xb3ce430f;
inline constexpr std::uint32_t kSoundBubble = 0xd087e5ed;
inline constexpr std::uint32_t kSoundTotem = 0x2aa7a6d0;
inline constexpr std::uint32_t kSoundWave = 0xcfaf66d4;
inline constexpr std::uint32_t kSoundCrash = 0x1e7ccc7c;
inline constexpr std::uint32_t kSoundBubblePop = 0x3886ec47;
inline constexpr std::uint32_t kSoundMine = 0xfc17adff;

// Grind rails.
inline constexpr std::uint32_t kSoundGrindLoop = 0x18f5f2be;
inline constexpr std::uint32_t kSoundGrindLand = 0xbed6cb15;
inline constexpr std::uint32_t kSoundGateHit = 0x0a653cd9;
inline constexpr std::uint32_t kSoundGateHit2 = 0x15c067fe;
inline constexpr std::uint32_t kSoundLockEnter = 0x647b49d7;
inline constexpr std::uint32_t kSoundSwitchToggle = 0xa3c1cbdb;
inline constexpr std::uint32_t kSoundGateOpen = 0x928266f2;
inline constexpr std::uint32_t kSoundLockReturn = 0xb70abc1b;

// Level objects.
inline constexpr std::uint32_t kSoundBreak = 0x9a914c5a;
inline constexpr std::uint32_t kSoundPickup = 0xc76fbbf0;
inline constexpr std::uint32_t kSoundRise = 0x35a61db1;
inline constexpr std::uint32_t kSoundStatueOpens = 0x995215fa;
inline constexpr std::uint32_t kSoundStepIn = 0xe6d21f57;
inline constexpr std::uint32_t kSoundLoad = 0x99c473ca;
inline constexpr std::uint32_t kSoundFling = 0x5871a775;
inline constexpr std::uint32_t kSoundStepOut = 0x150a68d2;
inline constexpr std::uint32_t kSoundCommand = 0x247dce67;
inline constexpr std::uint32_t kSoundHouseBroken = 0x4fec2174;
inline constexpr std::uint32_t kSoundIntoPort = 0x3fac61ae;
inline constexpr std::uint32_t kSoundLost = 0x5b1a8363;
inline constexpr std::uint32_t kSoundReappears = 0xd0612afa;
inline constexpr std::uint32_t kSoundConveyorRestart = 0xc2ea0e22;
inline constexpr std::uint32_t kSoundSproutToss = 0x7c9706b4;  // cannon toss and berry throw
inline constexpr std::uint32_t kSoundBerryBurst = 0x0840ba74;

// Mechanisms.
inline constexpr std::uint32_t kSoundWalkerAction = 0x4681b921;

}  // namespace pel
