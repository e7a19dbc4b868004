/*
 * Reads arbitrary bytes as a text table and, when it is accepted, converts every text of every
 * language to UTF-8.
 */
#include <cstddef>
#include <cstdint>
#include <string>

#include "formats/loc_data.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    pel::LocTable table;
    std::string error;
    if (pel::read_loc_data({data, size}, table, &error))
        for (const pel::LocLanguage& l : table.languages)
            for (const pel::LocText& t : l.texts) pel::loc_text_to_utf8(t);
    return 0;
}
