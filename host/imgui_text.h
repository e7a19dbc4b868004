#pragma once
// Text lines of the host's Dear ImGui windows.
#include <imgui.h>

#include <string>

namespace pel {

// The whole string as one unformatted line.
inline void text_line(const std::string& s) { ImGui::TextUnformatted(s.c_str(), s.c_str() + s.size()); }

}  // namespace pel
