/*
 * Gathers the disc in memory. build_demo_disc passes one DemoDisc through the add_demo_* steps in
 * a fixed order; add stores a whole file at once, while add_asset collects assets per archive so
 * that several steps can fill the same WAD. Only finish turns those archives into files. The order
 * matters where a step builds on files that are already stored.
 */
#include "authoring/demo_disc.h"

#include "authoring/demo_audio.h"
#include "authoring/demo_character.h"
#include "authoring/demo_enemies.h"
#include "authoring/demo_hero.h"
#include "authoring/demo_hud.h"
#include "authoring/demo_level.h"
#include "authoring/demo_level02.h"
#include "authoring/demo_level03.h"
#include "authoring/demo_level_loop.h"
#include "authoring/demo_mechanisms.h"
#include "authoring/demo_levels45.h"
#include "authoring/demo_models.h"
#include "authoring/demo_objects.h"
#include "authoring/demo_photo.h"
#include "authoring/demo_sound_programs.h"
#include "authoring/demo_text_rel.h"
#include "authoring/pakk_writer.h"
#include "authoring/wad_writer.h"

namespace pel::authoring {
namespace {

std::vector<std::uint8_t> text_bytes(const std::string& s) { return {s.begin(), s.end()}; }

}  // namespace

void DemoDisc::add(std::string path, std::vector<std::uint8_t> data) {
    // The path is compared exactly, and a replaced file keeps its position in the list.
    for (IsoFile& f : files) {
        if (f.path == path) {
            f.data = std::move(data);
            return;
        }
    }
    files.push_back(IsoFile{std::move(path), std::move(data)});
}

void DemoDisc::add_asset(const std::string& archive_path, int section, LevelAsset asset, const std::string& name_if_new) {
    auto [it, fresh] = archives.try_emplace(archive_path);
    // The name is taken only when the path is first seen; a later name_if_new for the same archive
    // is ignored.
    if (fresh) it->second.name = name_if_new.empty() ? archive_path : name_if_new;
    it->second.sections.at(static_cast<std::size_t>(section)).push_back(std::move(asset));
}

void DemoDisc::finish() {
    // The map yields archives in path order, whatever order they were gathered in.
    for (const auto& [path, archive] : archives) add(path, write_level_wad(archive.sections, archive.name));
    archives.clear();
}

DemoDisc build_demo_disc() {
    DemoDisc disc;
    add_demo_hero(disc);  // the boot executable, skin archive and hero assets

    add_demo_level(disc);
    add_demo_level_loop_files(disc);
    add_demo_mechanism_files(disc);
    disc.add("/ART/DEMO.PAK", write_pakk({text_bytes("first entry"), text_bytes("second entry")}));
    add_demo_models(disc);
    add_demo_audio(disc);
    add_demo_sound_programs(disc);
    add_demo_text_rel(disc);
    add_demo_character(disc);
    // Needs "/LVL/LEVEL_01.REL" among the files by now; without it no enemy class records are
    // added.
    add_demo_enemies(disc);
    add_demo_hud(disc);  // extends the text table and the REL module written above
    add_demo_object_assets(disc);
    add_demo_level02(disc);
    add_demo_level03(disc);
    add_demo_level04(disc);
    add_demo_level05(disc);
    add_demo_further_level_sounds(disc);
    add_demo_photo(disc);
    // Stays last, since gathered assets are not in the file list before it.
    disc.finish();
    return disc;
}

}  // namespace pel::authoring
