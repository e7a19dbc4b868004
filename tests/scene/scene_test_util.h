#pragma once
// The demo level decoded from the demo disc's writers, and a Wavefront OBJ dump of a draw list.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "authoring/demo_level.h"
#include "authoring/level_wad_writer.h"
#include "formats/level_wad.h"
#include "formats/wad.h"
#include "scene/draw_list.h"

namespace pel::testing {

inline LevelContent demo_level_content() {
    const std::vector<std::uint8_t> wad =
        authoring::write_level_wad(authoring::demo_level_sections(), "C:\\pel\\wad\\demo01.wad");
    WadHeader header;
    std::vector<std::uint8_t> payload;
    LevelContent content;
    std::string error;
    EXPECT_TRUE(read_wad_payload({wad.data(), wad.size()}, header, payload, &error)) << error;
    EXPECT_TRUE(decode_level_wad({payload.data(), payload.size()}, header, content, &error)) << error;
    return content;
}

// One "v" and one "vt" line per vertex, then one "f" line per triangle of every command.
inline std::string draw_list_obj(const DrawList& list) {
    std::string out = "# pel draw list\n";
    char line[160];
    for (const DrawVertex& v : list.vertices) {
        std::snprintf(line, sizeof line, "v %.9g %.9g %.9g\n", v.position[0], v.position[1], v.position[2]);
        out += line;
    }
    for (const DrawVertex& v : list.vertices) {
        std::snprintf(line, sizeof line, "vt %.9g %.9g\n", v.uv[0], v.uv[1]);
        out += line;
    }
    for (std::size_t c = 0; c < list.commands.size(); ++c) {
        const DrawCommand& cmd = list.commands[c];
        std::snprintf(line, sizeof line, "g command%zu\n", c);
        out += line;
        for (std::uint32_t i = 0; i + 2 < cmd.index_count; i += 3) {
            const std::uint32_t* t = list.indices.data() + cmd.first_index + i;
            std::snprintf(line, sizeof line, "f %u/%u %u/%u %u/%u\n", t[0] + 1, t[0] + 1, t[1] + 1, t[1] + 1,
                          t[2] + 1, t[2] + 1);
            out += line;
        }
    }
    return out;
}

}  // namespace pel::testing
