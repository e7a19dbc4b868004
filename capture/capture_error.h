#pragma once
// The capture module's error text for a failed system step.
#include <cstdint>
#include <string>

namespace pel {

// step + " failed (0x" + eight lower-case hex digits + ")", then ": " + words when there are any.
std::string hresult_message(const std::string& step, std::uint32_t code, const std::string& words = {});

}  // namespace pel
