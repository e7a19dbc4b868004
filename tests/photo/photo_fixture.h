/*
 * Builds the demo disc, writes it to a temporary image file, opens it and loads the hero's assets
 * from it. Each stage is a function-local static that asks for the stage before it, so the work
 * starts at the first use and is then shared by every test in the binary. The shared results are
 * const; PlacedHero and scene_with() give each test its own objects to change.
 */
#pragma once
// The demo disc written once per test binary, opened, with the hero's assets.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <random>
#include <vector>

#include "authoring/demo_disc.h"
#include "authoring/iso_writer.h"
#include "formats/iso_image.h"
#include "levels/game_disc.h"
#include "photo/photo_scene.h"
#include "world/player_assets.h"
#include "world/world.h"

namespace pel::test {

// An image file under the temp folder, removed at exit.
struct PhotoDiscFile {
    std::filesystem::path path;
    explicit PhotoDiscFile(const std::vector<authoring::IsoFile>& files, const std::string& name) {
        // The random number keeps test processes that run at the same time from writing to the
        // same file.
        path = std::filesystem::temp_directory_path() / ("pel_photo_" + std::to_string(std::random_device{}()) + "_" + name);
        const std::vector<std::uint8_t> iso = authoring::write_iso(files, authoring::kDemoVolumeId);
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before anything opens it.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(iso.data()),
                                                    static_cast<std::streamsize>(iso.size()));
    }
    ~PhotoDiscFile() {
        // With an error code, a failed removal is ignored instead of throwing from a destructor.
        std::error_code ec;
        std::filesystem::remove(path, ec);
    }
};

inline const authoring::DemoDisc& demo_disc() {
    static const authoring::DemoDisc demo = authoring::build_demo_disc();
    return demo;
}

inline const std::string& demo_disc_path() {
    // Static so that its destructor, which deletes the file, runs at exit and not when this
    // function returns.
    static const PhotoDiscFile file(demo_disc().files, "demo.iso");
    static const std::string path = file.path.string();
    return path;
}

inline const IsoImage& demo_iso() {
    // A failed open is reported in the test that first gets here; later tests share the same image
    // without a second attempt.
    static const IsoImage iso = [] {
        IsoImage image;
        std::string error;
        EXPECT_TRUE(image.open(demo_disc_path(), &error)) << error;
        return image;
    }();
    return iso;
}

inline const PlayerAssets& demo_player() {
    static const PlayerAssets player = [] {
        PlayerAssets p;
        std::string error;
        EXPECT_TRUE(load_player_assets(demo_iso(), p, &error)) << error;
        return p;
    }();
    return player;
}

// The demo level with the hero placed on it.
struct PlacedHero {
    GameDisc disc;
    // Declared after the disc so that it is destroyed first, as it points at the disc's level.
    World world;
    PlacedHero() {
        std::string error;
        EXPECT_TRUE(disc.open(demo_disc_path(), &error)) << error;
        EXPECT_TRUE(disc.load_level("/WAD/01.WAD", &error)) << error;
        EXPECT_TRUE(world.reset_and_place_hero(disc.level, error, true)) << error;
        world.level = &disc.level;
    }
};

// The catalogue index of the first entry with the display name; -1 when none.
inline std::ptrdiff_t catalogue_index(const PhotoScene& scene, const std::string& name) {
    for (std::size_t i = 0; i < scene.catalogue.size(); ++i)
        if (scene.catalogue[i].display_name == name) return static_cast<std::ptrdiff_t>(i);
    return -1;
}

// A reset scene with the entries of the given archives appended.
inline PhotoScene scene_with(std::initializer_list<const char*> archives) {
    PhotoScene scene;
    // Puts the hero at catalogue index 0, so the archive entries start at 1, in the order the
    // archives are given.
    scene.reset(demo_player());
    for (const char* archive : archives) {
        std::vector<ModelAnimPair> entries;
        std::string error;
        EXPECT_TRUE(read_character_archive(demo_iso(), archive, entries, &error)) << error;
        scene.catalogue.insert(scene.catalogue.end(), entries.begin(), entries.end());
    }
    return scene;
}

}  // namespace pel::test
