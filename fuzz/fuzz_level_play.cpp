// A demo level whose payload comes from the input, re-wrapped with a valid
// archive header and CRC, loaded as the driver loads it (hero placed, level
// populated) and played for 120 ticks with pads taken from the input.
// Input: twelve u32 section words, a u32 payload length, the payload, then
// three bytes per tick (buttons, stick x, stick y).
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "authoring/demo_disc.h"
#include "authoring/iso_writer.h"
#include "authoring/wad_writer.h"
#include "platform/process.h"
#include "tools/level_session.h"

namespace {

constexpr std::uint32_t kButtons[8] = {0x4000, 0x2000, 0x8000, 0x200, 0x1000, 0x400, 0x10, 0x40};

std::uint32_t read_u32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

// The image each input is written to, removed when the fuzzer exits.
struct ScratchImage {
    std::string path = (std::filesystem::temp_directory_path() /
                        ("pel_fuzz_level_play_" + std::to_string(pel::platform::process_id()) + ".iso"))
                           .string();
    ~ScratchImage() {
        std::error_code ec;
        std::filesystem::remove(path, ec);
    }
};

// The demo disc each input's level goes on, built once before the first input.
const pel::authoring::DemoDisc* demo = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static const pel::authoring::DemoDisc disc = pel::authoring::build_demo_disc();
    demo = &disc;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const ScratchImage scratch;
    const std::string& image = scratch.path;
    if (size < 52) return 0;
    std::array<std::uint32_t, 12> words{};
    for (std::size_t i = 0; i < 12; ++i) words[i] = read_u32(data + 4 * i);
    const std::size_t length = std::min<std::size_t>(read_u32(data + 48), size - 52);
    const std::vector<std::uint8_t> payload(data + 52, data + 52 + length);
    const std::uint8_t* pads = data + 52 + length;
    const std::size_t pad_bytes = size - 52 - length;

    pel::authoring::DemoDisc disc = *demo;
    disc.add("/WAD/01.WAD", pel::authoring::write_wad(words, payload, "fuzz\\01.wad"));
    const std::vector<std::uint8_t> iso = pel::authoring::write_iso(disc.files, pel::authoring::kDemoVolumeId);
    std::ofstream(image, std::ios::binary).write(reinterpret_cast<const char*>(iso.data()),
                                                 static_cast<std::streamsize>(iso.size()));

    pel::tools::LevelSession session;
    try {
        session.open(image);
    } catch (const std::exception&) {
        return 0;
    }
    if (!session.load("/WAD/01.WAD")) return 0;
    for (std::size_t t = 0; t < 120; ++t) {
        pel::PadState pad;
        if (3 * t + 2 < pad_bytes) {
            for (int b = 0; b < 8; ++b)
                if (pads[3 * t] & (1u << b)) pad.buttons |= kButtons[b];
            pad.left_x = pads[3 * t + 1];
            pad.left_y = pads[3 * t + 2];
        }
        session.tick(pad, true);
    }
    return 0;
}
