#pragma once
// Dear ImGui's fonts for the interface: its built-in font with the characters it
// lacks merged in from a system font.
#include <string>

struct ImFontAtlas;

namespace pel {

// From Debian's fonts-dejavu-core.
inline constexpr const char* kUiFallbackFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline constexpr float kUiFontSize = 13.0f;

// Adds the built-in font, then the em dash from the font file merged into it.
// Before the atlas is built (the first frame). False with a message when the
// file cannot be read or used; the built-in font is there either way. Throws
// platform::OutOfMemory when the copy of the file cannot be allocated.
bool add_ui_fonts(ImFontAtlas& atlas, std::string* error, const std::string& font_path = kUiFallbackFontPath);

}  // namespace pel
