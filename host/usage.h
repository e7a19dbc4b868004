#pragma once
#include <string_view>

namespace pel {

// The usage text, without the final line feed.
std::string_view usage_text();

}  // namespace pel
