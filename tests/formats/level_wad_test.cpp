#include <gtest/gtest.h>

#include "formats/level_wad.h"

TEST(LevelWad, LevelNameFromArchiveName) {
    struct Row {
        const char* archive;
        const char* name;
    };
    const Row rows[] = {
        {"C:\\pel\\wad\\vozadado.wad   ", "vozadado"},
        {"   ", "level"},
        {"", "level"},
        {"a b.c", "ab"},
        {"lvl/demo01.wad\t", "demo01"},
        // Only a separator before the last character cuts the name.
        {"C:\\pel\\demo01\\", "demo01"},
        {"demo02/ ", "demo02"},
        {"\\", "level"},
    };
    for (const Row& r : rows) {
        pel::WadHeader header;
        header.name = r.archive;
        EXPECT_EQ(pel::level_name_from_wad(header), r.name) << '"' << r.archive << '"';
    }
}
