#pragma once
#include <string_view>

namespace pel {

// The usage text, without the final line feed.
std::string_view usage_text();

// "--help" or "-h" in the place of the disc image: the usage, and exit code 0.
bool is_help_request(std::string_view first_argument);

}  // namespace pel
