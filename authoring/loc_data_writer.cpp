/*
 * Writes one LOC_DATA container: a fixed header, the language ids, a table with one row per
 * language, and then the language blocks. Table rows and text records are reserved as zeros first
 * and patched once the positions they hold are known.
 */
#include "authoring/loc_data_writer.h"

#include <stdexcept>

#include "authoring/byte_writer.h"

namespace pel::authoring {

std::vector<std::uint8_t> write_loc_data(const LocDataSpec& def) {
    const std::size_t count = def.languages.empty() ? 0 : def.languages[0].texts.size();
    for (const LocLanguageSpec& l : def.languages)
        if (l.texts.size() != count) throw std::invalid_argument("LOC_DATA languages differ in text count");

    ByteWriter w;
    w.raw("LOC_DATA", 8);
    w.u32(def.header_word);
    w.u8(static_cast<std::uint8_t>(def.languages.size()));
    w.u16(static_cast<std::uint16_t>(count));
    w.u8(0);
    w.raw("SCOL", 4);
    for (std::uint32_t id : def.language_ids) w.u32(id);
    w.raw("LTOC", 4);
    const std::size_t ltoc = w.size();
    w.zeros(12 * def.languages.size());

    for (std::size_t i = 0; i < def.languages.size(); ++i) {
        w.align(4);
        const std::size_t f = w.size();
        w.zeros(12 * count);
        for (std::size_t j = 0; j < count; ++j) {
            const auto& [id, text] = def.languages[i].texts[j];
            w.align(4);
            w.raw("ENTR", 4);
            // Offset of the text itself, past its ENTR tag, counted from the start of the language
            // block.
            const std::size_t t = w.size() - f;
            w.raw(text.data(), text.size());
            w.u8(0);
            // Hides the parameter def until the end of the loop body, so the spec must be read
            // above this line.
            const std::size_t def = f + 12 * j;
            w.bytes[def] = 'T';
            w.bytes[def + 1] = 'D';
            w.bytes[def + 2] = 'E';
            w.bytes[def + 3] = 'F';
            w.put_u32(def + 4, id);
            w.put_u32(def + 8, static_cast<std::uint32_t>(t));
        }
        // Length before the final padding; the table row stores both. One text "Hi" gives 12 + 4 +
        // 3 = 19, padded to 20.
        const std::size_t h = w.size() - f;
        w.align(4);
        w.put_u32(ltoc + 12 * i, static_cast<std::uint32_t>(f));
        w.put_u32(ltoc + 12 * i + 4, static_cast<std::uint32_t>(w.size() - f));
        w.put_u32(ltoc + 12 * i + 8, static_cast<std::uint32_t>(h));
    }
    w.pad_to(56);
    return std::move(w.bytes);
}

}  // namespace pel::authoring
