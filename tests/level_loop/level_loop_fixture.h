/*
 * Provides the inputs of the level loop tests: disc files held in memory, a level made of
 * placements, and the pad state of one tick. A test takes the list from loop_files, may change an
 * entry through file_of, opens it with LoopDisc, fills a LoopLevel and then calls load. The level
 * never comes from the disc, whose WAD files hold only four filler bytes.
 */
#pragma once
// A small disc with the level loop's files, and a level built in memory.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "authoring/demo_text_rel.h"
#include "authoring/iso_writer.h"
#include "authoring/loc_data_writer.h"
#include "level_loop/level_loop.h"
#include "levels/game_disc.h"
#include "tests/formats/disc_fixture.h"
#include "world/player_assets.h"
#include "world/world.h"

namespace pel::test {

// Zeros except for the price, stored low byte first: 10 becomes 0A 00 00 00. A size that ends
// inside the price cuts it off instead of writing past the end, which lets tests ask for short
// modules.
inline std::vector<std::uint8_t> vendor_module(std::size_t size, std::uint32_t price) {
    std::vector<std::uint8_t> bytes(size, 0);
    for (std::size_t k = 0; k < 4 && kVendorAmmoPriceOffset + k < size; ++k)
        bytes[kVendorAmmoPriceOffset + k] = static_cast<std::uint8_t>(price >> (8 * k));
    return bytes;
}

inline std::vector<authoring::IsoFile> loop_files(std::vector<std::string> wads = {"/WAD/01.WAD", "/WAD/05.WAD"},
                                                  std::uint32_t price = 10) {
    std::vector<authoring::IsoFile> files = {
        {"/HUD/HELPDAT.BIN", authoring::demo_helpdat()},
        {"/HUD/LOCALDAT.BIN", authoring::demo_localdat()},
        {"/LVL/LEVEL_01.REL", vendor_module(0x1F1028, price)},
    };
    for (const std::string& w : wads) files.push_back({w, {1, 2, 3, 4}});
    return files;
}

// Points into the list, so use the result before adding or removing files. Null if the path is not
// there.
inline authoring::IsoFile* file_of(std::vector<authoring::IsoFile>& files, const std::string& path) {
    for (auto& f : files)
        if (f.path == path) return &f;
    return nullptr;
}

// A level with the placements and areas the tests add.
struct LoopLevel {
    LevelData data;
    explicit LoopLevel(std::string path = "/WAD/01.WAD") { data.wad_path = std::move(path); }
    // Adds a placement of the class (one class per id) at the point.
    void place(std::uint32_t class_id, float x, float y, float z, std::vector<std::uint8_t> props,
               std::uint32_t variant = 0) {
        std::uint32_t index = 0;
        while (index < data.content.classes.size() && data.content.classes[index].class_id != class_id) ++index;
        if (index == data.content.classes.size()) {
            LevelClass c;
            c.class_id = class_id;
            data.content.classes.push_back(c);
        }
        LevelInstance i;
        i.transform = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1};
        i.class_index = index;
        // Uids count up from 0x100 in order of placement, so they stay unique while instances are
        // only added here.
        i.uid = static_cast<std::uint32_t>(0x100 + data.content.instances.size());
        i.variant = variant;
        i.properties = std::move(props);
        data.content.instances.push_back(std::move(i));
    }
};

struct LoopDisc {
    GameDisc disc;
    ActorAssets assets;
    explicit LoopDisc(const std::vector<authoring::IsoFile>& files) {
        EXPECT_TRUE(pel::testing::open_disc(disc.image, files));
    }
    bool load(LevelLoop& loop, const LevelData& data, std::string& error) {
        return loop.load(disc, data, &error, assets);
    }
};

// Writes each word low byte first at its byte offset; a word that does not fit in the size throws.
inline std::vector<std::uint8_t> u32_props(std::size_t size, std::initializer_list<std::pair<std::size_t, std::uint32_t>> words) {
    std::vector<std::uint8_t> p(size, 0);
    for (const auto& [at, v] : words)
        for (std::size_t k = 0; k < 4; ++k) p.at(at + k) = static_cast<std::uint8_t>(v >> (8 * k));
    return p;
}

inline PadEdges press(std::uint32_t buttons) {
    PadEdges e;
    e.pad.buttons = buttons;
    e.pressed = buttons;
    return e;
}

// Unlike press, this leaves pressed empty, so the button counts as kept down and not as newly hit.
inline PadEdges hold(std::uint32_t buttons) {
    PadEdges e;
    e.pad.buttons = buttons;
    e.held = buttons;
    return e;
}

}  // namespace pel::test
