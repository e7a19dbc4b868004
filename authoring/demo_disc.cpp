#include "authoring/demo_disc.h"

#include "authoring/demo_hud.h"
#include "authoring/pakk_writer.h"
#include "authoring/wad_writer.h"

namespace pel::authoring {
namespace {

std::vector<std::uint8_t> text_bytes(const std::string& s) { return {s.begin(), s.end()}; }

}  // namespace

void DemoDisc::add(std::string path, std::vector<std::uint8_t> data) {
    for (IsoFile& f : files) {
        if (f.path == path) {
            f.data = std::move(data);
            return;
        }
    }
    files.push_back(IsoFile{std::move(path), std::move(data)});
}

DemoDisc build_demo_disc() {
    DemoDisc disc;
    disc.add("/ZORQ_512.01", text_bytes("pel_pc demo disc boot executable\n"));

    std::vector<std::uint8_t> payload;
    for (int i = 0; i < 4096; ++i) {
        payload.push_back(static_cast<std::uint8_t>(i & 0xFF));
        payload.push_back(static_cast<std::uint8_t>((i * 7) >> 4));
    }
    disc.add("/WAD/01.WAD", write_wad({}, payload, "demo level"));

    disc.add("/ART/DEMO.PAK", write_pakk({text_bytes("first entry"), text_bytes("second entry")}));
    add_demo_hud(disc);
    return disc;
}

}  // namespace pel::authoring
