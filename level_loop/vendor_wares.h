#pragma once
// What a weapon vendor sells, and a purchase with the reason it was refused.
#include <cstdint>
#include <vector>

namespace pel {

struct World;

enum class WareRefusal : std::uint8_t { None, Bolts, Owned, NotForSale };

// Weapon slots on sale, in the vendor's row order.
std::vector<std::uint32_t> vendor_wares(const World& world);
// Bolts for one weapon on sale.
std::uint32_t ware_price(const World& world, std::uint32_t slot);
// Buys the weapon (pays, owns and selects it) or says why not.
WareRefusal buy_ware(World& world, std::uint32_t slot);

}  // namespace pel
