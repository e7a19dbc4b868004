#pragma once
// The headless menu script: drives the disc's title menu and prints one trace line per step.
#include <stdexcept>
#include <string>
#include <vector>

#include "formats/loc_data.h"
#include "formats/menu_list.h"

namespace pel {

// Pieces of a script between commas, as a stream read with getline gives them:
// empty pieces count, a trailing comma adds none.
std::vector<std::string> split_script(const std::string& script);

// A script's refusal of a token: the message with the token after it, "message (token)".
std::runtime_error script_refusal(const std::string& message, const std::string& token);

// Throws std::runtime_error on a token it does not know.
void run_menu_script(const std::string& script, MenuList& menu, const LocTable& text);

}  // namespace pel
