#include "level_loop/vendor_wares.h"

#include "world/world.h"

namespace pel {

// WEAPONS: these three become World::weapons_on_sale, World::weapon_price and
// World::buy_weapon once the world's weapon slots are on main; until then the
// vendor sells nothing.
std::vector<std::uint32_t> vendor_wares(const World& world) {
    (void)world;
    return {};
}

std::uint32_t ware_price(const World& world, std::uint32_t slot) {
    (void)world;
    (void)slot;
    return 0;
}

WareRefusal buy_ware(World& world, std::uint32_t slot) {
    if (world.weapon_tables == nullptr || slot >= kWeaponSlots) return WareRefusal::NotForSale;
    if (world.weapon_owned[slot] != 0) return WareRefusal::Owned;
    if (world.bolts < ware_price(world, slot)) return WareRefusal::Bolts;
    return WareRefusal::NotForSale;
}

}  // namespace pel
