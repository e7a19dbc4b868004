/*
 * Reads the menu items and the new game settings from fixed places in an SNR2 module. Both readers
 * first compare known words at fixed offsets, because those offsets mean something only in a
 * matching module. On failure each leaves its output at the default values.
 */
#include "formats/frontend_menu.h"

#include "formats/decode_error.h"

namespace pel {

bool read_frontend_menu(ByteSpan module, MenuList& out, std::string* error) {
    out = MenuList{};
    auto fail = [&](const char* message) {
        out = MenuList{};
        return decode_fail(error, message);
    };
    if (module.size < kFrontendMenuMinSize || module.u32_at(0) != kSnr2Magic)
        return fail("USA frontend menu data is unavailable");
    if (module.u32_at(kFrontendMenuCheck1At) != kFrontendMenuCheck1Word ||
        module.u32_at(kFrontendMenuCheck2At) != kFrontendMenuCheck2Word)
        return fail("Frontend menu profile does not match this program");
    const std::uint32_t table = module.u32_at(kFrontendMenuTableAt);
    const std::uint32_t count = module.u32_at(kFrontendMenuCountAt);
    const std::uint32_t selected = module.u32_at(kFrontendMenuDefaultAt);
    // Requires at least one item, a selection inside the list and a pointer table that fits, so
    // the loop's table reads stay in range.
    if (count < 1 || count > kFrontendMaxItems || selected >= count || !module.has_range(table, count, 4))
        return fail("Frontend menu pointer table is invalid");
    out.items.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        // The 64-bit index keeps table + 4 * i from wrapping at 32 bits.
        const std::uint32_t at = module.u32_at(table + 4 * std::uint64_t{i});
        if (!module.has_range(at, kFrontendItemSize)) return fail("Frontend item exceeds its module");
        MenuItem item;
        item.key = at;
        item.label = module.u32_at(at);
        item.panel = module.u32_at(at + 4);
        item.extra = module.u32_at(at + 8);
        item.enabled = module.u8_at(at + 204) != 0;
        item.visible = module.u8_at(at + 205) != 0;
        item.action = module.u32_at(at + 208);
        // One item without a label or action rejects the whole menu, including the items already
        // read.
        if (item.label == 0 || item.action == 0) return fail("Frontend item has no label/action");
        out.items.push_back(item);
    }
    out.selected = selected;
    return decode_ok(error);
}

bool read_new_game_profile(ByteSpan module, NewGameProfile& out, std::string* error) {
    out = NewGameProfile{};
    if (module.size < kFrontendProfileMinSize || module.u32_at(0) != kSnr2Magic ||
        module.u32_at(kFrontendStartLevelAt) != kFrontendStartLevelWord ||
        module.u32_at(kFrontendResetHighAt) != kFrontendResetHighWord ||
        module.u32_at(kFrontendResetLowAt) != kFrontendResetLowWord ||
        module.u32_at(kFrontendResetCheckAt) != kFrontendResetCheckWord)
        return decode_fail(error, "New Game reset profile does not match this frontend");
    out.level = module.u32_at(kFrontendStartLevelAt) & 0xFFFF;
    // Joins the low halves of two words into one address: 0x1234 and 0x5678 give 0x12345678. Both
    // words were compared in full above, so the result is the same on every success.
    out.reset_address = (module.u32_at(kFrontendResetHighAt) & 0xFFFF) * 65536u + (module.u32_at(kFrontendResetLowAt) & 0xFFFF);
    return decode_ok(error);
}

}  // namespace pel
