#pragma once
// The block of status lines the gameplay script prints after every command.
#include <string>

namespace pel {

struct LevelLoop;
struct PlayerAssets;
struct World;

struct StatusLineContext {
    const World& world;
    LevelLoop& level_loop;  // read only; its object lookups are not const
    const PlayerAssets& player;
};

// Prints the hero, vendor, enemy, weapon, armour and object lines and those of the
// level's classes. Changes nothing but the three one-shot dump variables.
void print_status_lines(const StatusLineContext& ctx, const std::string& token);

}  // namespace pel
