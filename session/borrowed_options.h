#pragma once
// Play options that would borrow from the sibling games' discs. This build has
// no importers: every load fails with kBorrowedUnavailable and every readiness
// query answers false.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "session/hero_import_settings.h"
#include "session/play_style_settings.h"

namespace pel {

struct World;

inline constexpr const char* kBorrowedUnavailable =
    "This build of pel_pc does not have the play options borrowed from the other games.";

struct BorrowedImport;  // never defined in this build

struct Ps2Weapons {
    BorrowedImport* impl = nullptr;

    bool load(const std::string& disc_path, std::string& error);
    bool equip(std::int32_t weapon_id, std::string& error);
    bool set_wrench(std::int32_t wrench_id, std::string& error);  // 0 (none) always succeeds
    void unequip() {}
    static const std::vector<std::int32_t>& weapon_list();
    std::array<float, 3> muzzle_point(const float (&hand)[16]) const;
};

struct PackState {
    std::uint32_t equipped = 0, desired = 0, sequence = 0, gorbu = 0, particles = 0, ticks = 0;
};

struct Ps2Packs {
    BorrowedImport* impl = nullptr;

    bool load(const std::string& disc_path, std::string& error);
    PackState state() const { return {}; }
};

struct HoverFx {
    std::uint32_t loaded = 0, active = 0, ticks = 0, live = 0;
    float thrust = 0.0f;
};

struct Ps2Vandrel {
    BorrowedImport* impl = nullptr;

    bool load(const HeroImportSettings& settings, std::string& error);
    std::string describe() const { return {}; }
    HoverFx hover_fx() const { return {}; }
};

struct GnvCameraPose {
    std::array<float, 3> position{};
    float yaw = 0.0f;
    float pitch = 0.0f;
    float fov = 50.0f;
};

// The borrowed follow camera; nothing activates it in this build.
struct GnvCamera {
    bool active = false;
    GnvCameraPose pose(float /*factor*/) const { return {}; }
    void reset(const World&, float /*yaw*/, float /*pitch*/) {}
};

bool borrowed_option_ready(const Ps2Weapons&);
bool borrowed_option_ready(const Ps2Packs&);
bool borrowed_option_ready(const Ps2Vandrel&);

// True unless the hero model is exactly "pel".
bool is_borrowed_model(const HeroImportSettings& s);

// Clears the borrowed play-style options after the command line is applied.
void force_borrowed_options_off(PlayStyleSettings& s);

// The import objects of a run and the texts their failures go into.
struct BorrowedImports {
    std::shared_ptr<Ps2Weapons> weapons;
    std::shared_ptr<Ps2Packs> packs;
    std::shared_ptr<Ps2Vandrel> hero;
    bool hero_tried = false;
    std::string packs_error;
    std::string weapons_error;  // weapons and wrench
};

// The world's pack indicators: pack kind 2 (3 with the booster pack ready), diver 0 or 1.
struct PackIndicators {
    std::uint8_t pack_kind = 2;
    std::uint8_t diver_pack = 0;
};

// hero_loaded: the player assets hold the hero (a level was loaded in this run).
bool apply_borrowed_packs(BorrowedImports& b, bool hero_loaded, const PlayStyleSettings& play,
                          const HeroImportSettings& hero, PackIndicators& indicators);
bool apply_borrowed_weapons(BorrowedImports& b, bool hero_loaded, const PlayStyleSettings& play,
                            const HeroImportSettings& hero);
bool apply_borrowed_wrench(BorrowedImports& b, bool hero_loaded, const PlayStyleSettings& play,
                           const HeroImportSettings& hero);
// Prints the borrowed hero's description, or "PS2 Vandrel unavailable: ..." on standard error.
void load_borrowed_hero(BorrowedImports& b, bool hero_loaded, const HeroImportSettings& hero);

}  // namespace pel
