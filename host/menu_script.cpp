/*
 * Drives a menu from a comma-separated script without a window and prints the state after every
 * step. A token becomes a pad word, handle_menu_pad applies it to the menu, and the action it
 * returns goes into the trace line. Tokens are checked as they are reached, so the steps before a
 * refused one have already run and printed.
 */
#include "host/menu_script.h"

#include <cstdio>
#include <sstream>
#include <stdexcept>

#include "formats/disc_text.h"
#include "input/pad_state.h"
#include "ui/menu_navigation.h"

namespace pel {
namespace {

void print_menu_trace(const char* step, const MenuList& menu, const LocTable& text, std::uint32_t action) {
    std::string label;
    // An empty menu, or a label the table has no text for, prints an empty label.
    if (menu.selected < menu.items.size())
        if (const LocText* t = text.find(menu.items[menu.selected].label, 0)) label = loc_text_to_utf8(*t);
    std::printf("%s: selection=%u label=%s action=%u\n", step, static_cast<unsigned>(menu.selected), disc_text(label).c_str(),
                action);
}

}  // namespace

std::vector<std::string> split_script(const std::string& script) {
    std::vector<std::string> tokens;
    std::istringstream in(script);
    // For "up,,down" this gives three tokens; run_menu_script then refuses the empty middle one.
    for (std::string token; std::getline(in, token, ',');) tokens.push_back(token);
    return tokens;
}

std::runtime_error script_refusal(const std::string& message, const std::string& token) {
    return std::runtime_error(message + " (" + token + ")");
}

void run_menu_script(const std::string& script, MenuList& menu, const LocTable& text) {
    std::printf("Native retail title menu: %zu items; save availability is a fixture, no progress file is written\n",
                menu.items.size());
    print_menu_trace("initial", menu, text, 0);
    for (const std::string& token : split_script(script)) {
        // An idle step keeps 0 here and still goes through handle_menu_pad.
        std::uint32_t pad = 0;
        if (token == "up") pad = kPadUp;
        else if (token == "down") pad = kPadDown;
        else if (token == "accept") pad = kPadA;
        else if (token != "idle") throw script_refusal("Menu script supports up,down,accept,idle", token);
        const std::uint32_t action = handle_menu_pad(menu, pad);
        print_menu_trace(token.c_str(), menu, text, action);
    }
}

}  // namespace pel
