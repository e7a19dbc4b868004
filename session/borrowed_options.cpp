/*
 * Carries out the borrowed play options: an import object is made on first use, loaded when its
 * readiness query says no, and the outcome goes into the indicators or an error text. Each load
 * here fails through one helper, so switching weapons or a wrench on ends in a false return, while
 * switching them off succeeds without a load. Weapons and wrench share one object and one error
 * text in BorrowedImports, which outlast the call. The hero is different: it is built anew on each
 * request and kept only after a successful load.
 */
#include "session/borrowed_options.h"

#include <cstdio>

#include "formats/disc_text.h"

namespace pel {
namespace {

// Returns false as well as setting the text, so a failing method can be a single return statement.
bool unavailable(std::string& error) {
    error = kBorrowedUnavailable;
    return false;
}

// One body answers every readiness query: nothing is ever loaded.
bool not_ready(const void*) { return false; }

}  // namespace

bool Ps2Weapons::load(const std::string&, std::string& error) { return unavailable(error); }
bool Ps2Weapons::equip(std::int32_t, std::string& error) { return unavailable(error); }
bool Ps2Weapons::set_wrench(std::int32_t wrench_id, std::string& error) {
    return wrench_id == 0 ? true : unavailable(error);
}
// The list is static because callers get a reference that must outlive the call.
const std::vector<std::int32_t>& Ps2Weapons::weapon_list() {
    static const std::vector<std::int32_t> none;
    return none;
}
std::array<float, 3> Ps2Weapons::muzzle_point(const float (&)[16]) const { return {}; }
bool Ps2Packs::load(const std::string&, std::string& error) { return unavailable(error); }
bool Ps2Vandrel::load(const HeroImportSettings&, std::string& error) { return unavailable(error); }

bool borrowed_option_ready(const Ps2Weapons& o) { return not_ready(&o); }
bool borrowed_option_ready(const Ps2Packs& o) { return not_ready(&o); }
bool borrowed_option_ready(const Ps2Vandrel& o) { return not_ready(&o); }

bool is_borrowed_model(const HeroImportSettings& s) { return s.model != "pel"; }

void force_borrowed_options_off(PlayStyleSettings& s) {
    s.gnv_camera = false;
    s.gnv_weapons = false;
    s.booster_pack = false;
}

bool apply_borrowed_packs(BorrowedImports& b, bool hero_loaded, const PlayStyleSettings& play,
                          const HeroImportSettings& hero, PackIndicators& indicators) {
    if (!hero_loaded) return false;
    if (!b.packs) b.packs = std::make_shared<Ps2Packs>();
    // With both packs off no load is tried and the default indicators are written. A failed load
    // returns before that, so the indicators keep their previous values.
    if ((play.booster_pack || play.diver_pack) && !borrowed_option_ready(*b.packs) &&
        !b.packs->load(hero.iso_gnv, b.packs_error))
        return false;
    const bool ready = borrowed_option_ready(*b.packs);
    indicators.pack_kind = play.booster_pack && ready ? 3 : 2;
    indicators.diver_pack = play.diver_pack && ready ? 1 : 0;
    b.packs_error.clear();
    return true;
}

bool apply_borrowed_weapons(BorrowedImports& b, bool hero_loaded, const PlayStyleSettings& play,
                            const HeroImportSettings& hero) {
    // Switching off comes before the level check, so it works without a hero, and it makes no
    // object just to unequip it.
    if (!play.gnv_weapons) {
        if (b.weapons) b.weapons->unequip();
        return true;
    }
    if (!hero_loaded) {
        b.weapons_error = "Load a playable level before enabling GNV weapons.";
        return false;
    }
    if (!b.weapons) b.weapons = std::make_shared<Ps2Weapons>();
    // After a failed load the object stays in b.weapons, so the next call tries the load again on
    // the same one.
    if (!borrowed_option_ready(*b.weapons) && !b.weapons->load(hero.iso_gnv, b.weapons_error)) return false;
    if (!b.weapons->equip(play.gnv_weapon, b.weapons_error)) return false;
    b.weapons_error.clear();
    return true;
}

bool apply_borrowed_wrench(BorrowedImports& b, bool hero_loaded, const PlayStyleSettings& play,
                           const HeroImportSettings& hero) {
    if (play.gnv_wrench == 0) {
        if (b.weapons) b.weapons->set_wrench(0, b.weapons_error);
        return true;
    }
    if (!hero_loaded) {
        b.weapons_error = "Load a playable level before choosing a GNV wrench.";
        return false;
    }
    if (!b.weapons) b.weapons = std::make_shared<Ps2Weapons>();
    if (!borrowed_option_ready(*b.weapons) && !b.weapons->load(hero.iso_gnv, b.weapons_error)) return false;
    return b.weapons->set_wrench(play.gnv_wrench, b.weapons_error);
}

void load_borrowed_hero(BorrowedImports& b, bool hero_loaded, const HeroImportSettings& hero) {
    // Set before the early return, so a request that loads nothing counts as tried too.
    b.hero_tried = true;
    b.hero.reset();
    if (hero.model == "pel" || !hero_loaded) return;
    // Loaded through a local pointer, so b.hero stays empty after a failure and never holds an
    // object whose load failed.
    auto imported = std::make_shared<Ps2Vandrel>();
    std::string error;
    if (imported->load(hero, error)) {
        std::printf("%s\n", disc_text(imported->describe()).c_str());
        b.hero = std::move(imported);
    } else {
        std::fprintf(stderr, "PS2 Vandrel unavailable: %s\n", disc_text(error).c_str());
    }
}

}  // namespace pel
