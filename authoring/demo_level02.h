#pragma once
// The demo disc's level "/WAD/02.WAD": the robot squad's level with its mechanisms.
namespace pel::authoring {

struct DemoDisc;

void add_demo_level02(DemoDisc& disc);

}  // namespace pel::authoring
