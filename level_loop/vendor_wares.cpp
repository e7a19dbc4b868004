/*
 * Answers what a vendor sells, at what price and why a purchase fails, from the weapon state that
 * World keeps.
 */
#include "level_loop/vendor_wares.h"

#include "world/world.h"

namespace pel {

std::vector<std::uint32_t> vendor_wares(const World& world) { return world.weapons_on_sale(); }

std::uint32_t ware_price(const World& world, std::uint32_t slot) { return world.weapon_price(slot); }

WareRefusal buy_ware(World& world, std::uint32_t slot) {
    // The slot is checked before it indexes weapon_owned. An owned weapon gives Owned even when
    // bolts are short.
    if (world.weapon_tables == nullptr || slot >= kWeaponSlots) return WareRefusal::NotForSale;
    if (world.weapon_owned[slot] != 0) return WareRefusal::Owned;
    if (world.bolts < world.weapon_price(slot)) return WareRefusal::Bolts;
    return world.buy_weapon(slot) ? WareRefusal::None : WareRefusal::NotForSale;
}

}  // namespace pel
