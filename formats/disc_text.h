#pragma once
// Text from the disc made safe for a terminal. Every name, label or message
// that carries disc text goes through disc_text before it reaches standard
// output or standard error.
#include <string>
#include <string_view>

namespace pel {

// The text with every control character (bytes below 0x20, 0x7F and the C1
// controls U+0080..U+009F) and every byte that is not part of valid UTF-8
// written as a visible escape "\xHH" (two lower-case hexadecimal digits).
// Ordinary text, UTF-8 letters included, comes back unchanged.
std::string disc_text(std::string_view text);

}  // namespace pel
