#pragma once
// Building the level's enemy types: the training enemies and the vendor from
// the level WAD and "/SP.WAD", then the level's own enemy classes.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "formats/gde_scan.h"
#include "formats/gim.h"
#include "formats/iso_image.h"
#include "world/player_assets.h"

namespace pel {

struct LevelData;

// The data of the first entry whose path ends with the text (case-sensitive); empty when none.
ByteSpan find_wad_asset(const std::vector<GdeEntry>& entries, std::string_view suffix);

// Points every mesh of the model at its texture, decoding and appending those
// the index map does not know yet. A texture that does not decode is named, with
// its archive when `archives` holds it; a texture that is absent, with
// `in_model` (" (in <the model's file>)") when given.
bool bind_actor_textures(SkinnedModel& model, std::map<std::uint32_t, std::size_t>& index,
                         const std::vector<GdeEntry>& entries, std::vector<NamedImage>& textures,
                         std::string& error, const ArchiveCache* archives = nullptr,
                         const std::string& in_model = {});

// Replaces `assets` with the training enemies and the vendor, and `textures`
// with the list extended by their textures; on failure neither changes and
// `error` holds the message. Archives come through the cache when one is given.
bool load_encounter_enemies(const IsoImage& iso, const std::string& level_wad_path, ActorAssets& assets,
                            std::vector<NamedImage>& textures, std::string& error,
                            ArchiveCache* archives = nullptr);

// Tunes the training types for the level and adds a type for every level
// class with enemy rewards and an animated model. Never fails.
void build_enemy_types(const LevelData& level, ActorAssets& assets);

}  // namespace pel
