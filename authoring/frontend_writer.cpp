/*
 * Serialises menus and embedded pictures into little binary images whose fields sit at fixed
 * offsets. A front-end module starts as a zeroed fixed area that is patched in place, and
 * everything of variable length is appended behind it. Pause-menu records have their own layout
 * and are copied into a module that already exists.
 */
#include "authoring/frontend_writer.h"

#include <algorithm>
#include <utility>

#include "authoring/byte_writer.h"

namespace pel::authoring {

namespace {

constexpr std::size_t kMenuTableAt = 199152;
constexpr std::size_t kFixedEnd = 199168;

}  // namespace

// The size at offset 4 covers the 16-byte header, the name, its terminator and the padding, so it
// is patched last: a two-letter name gives 16 + 3 = 19, padded to 20.
std::vector<std::uint8_t> frontend_info_block(const std::string& name) {
    ByteWriter w;
    w.u16(0xFF);
    w.u16(0);
    w.u32(0);  // size, below
    w.u32(0);
    w.u32(16);  // name offset
    w.raw(name.data(), name.size());
    w.u8(0);
    w.align(4);
    w.put_u32(4, static_cast<std::uint32_t>(w.size()));
    return std::move(w.bytes);
}

std::vector<std::uint8_t> write_frontend_module(const FrontendModule& module) {
    ByteWriter w;
    w.bytes.assign(kFixedEnd, 0);
    w.put_u32(0, 0x32524E53);
    w.put_u32(12232, 0x24100001);
    w.put_u32(12248, 0x3C060001);
    w.put_u32(12260, 0x34C63F60);
    w.put_u32(12336, 0xAC701C6C);
    w.put_u32(106396, 0x244509F0);
    w.put_u32(107344, 0x0C004880);

    // The pointer table starts right at the end of the fixed area and is reserved whole before any
    // record, since each record's offset is known only once it is reached. With two items the
    // records land at 199176 and 199388.
    const std::size_t table = w.size();
    w.zeros(4 * module.items.size());
    w.put_u32(kMenuTableAt, static_cast<std::uint32_t>(table));
    w.put_u32(kMenuTableAt + 4, static_cast<std::uint32_t>(module.items.size()));
    w.put_u32(kMenuTableAt + 8, module.default_selection);
    for (std::size_t i = 0; i < module.items.size(); ++i) {
        const FrontendItem& item = module.items[i];
        const std::size_t at = w.size();
        w.put_u32(table + 4 * i, static_cast<std::uint32_t>(at));
        w.zeros(212);
        w.put_u32(at, item.label);
        w.put_u32(at + 4, item.panel);
        w.put_u32(at + 8, item.extra);
        w.bytes[at + 204] = item.enabled ? 1 : 0;
        w.bytes[at + 205] = item.visible ? 1 : 0;
        w.put_u32(at + 208, item.action);
    }
    for (const FrontendPicture& picture : module.pictures) {
        w.align(4);
        w.raw(picture.gim);
        if (!picture.name.empty()) w.raw(frontend_info_block(picture.name));
    }
    w.align(4);
    return std::move(w.bytes);
}

// Unlike a front-end item, the record starts with an id, which moves label and panel up by four
// bytes, and it keeps extra at 200 instead of 8. The flags and the action share the offsets 204,
// 205 and 208.
std::vector<std::uint8_t> pause_menu_record(const PauseMenuItem& item) {
    ByteWriter w;
    w.zeros(232);
    w.put_u32(0, item.id);
    w.put_u32(4, item.label);
    w.put_u32(8, item.panel);
    w.put_u32(192, 0x3F800000);
    w.put_u32(196, 0x3F800000);
    w.put_u32(200, item.extra);
    w.bytes[204] = item.enabled ? 1 : 0;
    w.bytes[205] = item.visible ? 1 : 0;
    w.put_u32(208, item.action);
    return std::move(w.bytes);
}

// Bytes outside the run are kept, and any gap before it is zero-filled: two items at 1000 need a
// module of at least 1464 bytes.
void put_pause_menu_run(std::vector<std::uint8_t>& module, std::uint64_t at, const std::vector<PauseMenuItem>& items) {
    const std::size_t end = static_cast<std::size_t>(at + 232 * items.size());
    if (module.size() < end) module.resize(end);
    for (std::size_t i = 0; i < items.size(); ++i) {
        const auto record = pause_menu_record(items[i]);
        std::copy(record.begin(), record.end(), module.begin() + static_cast<std::ptrdiff_t>(at + 232 * i));
    }
}

}  // namespace pel::authoring
