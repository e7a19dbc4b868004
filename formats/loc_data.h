#pragma once
// LOC_DATA text tables: numbered texts per language in the disc's 8-bit encoding.
#include <cstdint>
#include <string>
#include <vector>

#include "formats/byte_span.h"

namespace pel {

struct LocText {
    std::uint32_t id = 0;      // unique within its language
    std::uint32_t offset = 0;  // file offset of the text
    std::string text;          // raw bytes without the NUL
};

struct LocLanguage {
    std::uint32_t offset = 0;    // extent start f
    std::uint32_t size = 0;      // extent size g
    std::uint32_t text_end = 0;  // end of the text area h, relative to f
    std::vector<LocText> texts;  // in definition order
};

struct LocTable {
    std::uint32_t header_word = 0;
    std::vector<std::uint32_t> language_ids;
    std::vector<LocLanguage> languages;  // in LTOC order

    LocTable() = default;

    // Text by id in the given language; null when either is absent.
    const LocText* find(std::uint32_t id, std::uint64_t language = 0) const;
};

inline constexpr std::uint64_t kMaxLocTextLength = 65536;

bool read_loc_data(ByteSpan file, LocTable& out, std::string* error = nullptr);

// UTF-8 for display: control pairs dropped, font glyph codes as "[glyph XX]",
// 0xA0..0xFF as Latin-1.
std::string loc_text_to_utf8(const LocText& text);

}  // namespace pel
