#pragma once
// The headless menu script: drives the disc's title menu and prints one trace line per step.
#include <string>
#include <vector>

#include "formats/loc_data.h"
#include "formats/menu_list.h"

namespace pel {

// Pieces of a script between commas, as a stream read with getline gives them:
// empty pieces count, a trailing comma adds none.
std::vector<std::string> split_script(const std::string& script);

// Throws std::runtime_error on a token it does not know.
void run_menu_script(const std::string& script, MenuList& menu, const LocTable& text);

}  // namespace pel
