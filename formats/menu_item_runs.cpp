/*
 * Finds menu item records in a module by testing each 4-byte step against the HUD layout, then
 * groups records that follow each other directly into lists.
 */
#include "formats/menu_item_runs.h"

namespace pel {

namespace {

constexpr std::uint32_t kOne = 0x3F800000;  // 1.0f

bool recognise(ByteSpan m, std::uint64_t at, const HudLayout& layout, MenuItem& item) {
    const std::uint64_t elements = layout.elements.size();
    const std::uint32_t id = m.u32_at(at);
    if (id < 1 || id > 6000) return false;
    const std::uint32_t label = m.u32_at(at + 4), panel = m.u32_at(at + 8), extra = m.u32_at(at + 200);
    // Element 0 is refused for label and panel but allowed for extra. These bounds also protect
    // the element lookups below.
    if (label == 0 || label >= elements || panel == 0 || panel >= elements || extra >= elements) return false;
    if (m.u32_at(at + 192) != kOne || m.u32_at(at + 196) != kOne) return false;
    const std::uint8_t enabled = m.u8_at(at + 204), visible = m.u8_at(at + 205);
    if (enabled > 1 || visible > 1) return false;
    if (layout.elements[panel].type != kHudElementBox || layout.elements[label].type == kHudElementBox) return false;
    item = MenuItem{id, label, panel, extra, m.u32_at(at + 208), enabled, visible};
    return true;
}

}  // namespace

bool scan_menu_item_runs(ByteSpan module, const HudLayout& layout, std::vector<MenuList>& out) {
    out.clear();
    if (module.size < kMenuRunRecordSize) return false;
    std::uint64_t last = 0;
    bool any = false;
    // i grows only by steps that fit in the remaining bytes, so the subtraction cannot wrap.
    for (std::uint64_t i = 0; module.size - i >= kMenuRunRecordSize;) {
        MenuItem item;
        if (!recognise(module, i, layout, item)) {
            i += 4;
            continue;
        }
        // Hits at 400, 632 and 1000 give two lists, since 632 is 400 + 232 but 1000 is not 632 +
        // 232.
        if (!any || i != last + kMenuRunRecordSize) out.emplace_back();
        out.back().items.push_back(item);
        any = true;
        last = i;
        i += kMenuRunRecordSize;
    }
    return !out.empty();
}

}  // namespace pel
