#pragma once
// Window runs of the demo disc and the frames they save (32-bit top-down BMP files).
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/host/demo_disc_file.h"
#include "tests/host/host_test_support.h"
#include "tests/host/run_host.h"
#include "tools/window_session.h"

namespace pel {

using Rgb = std::array<int, 3>;

// A 32-bit top-down BMP as the renderer writes it.
struct Bmp {
    std::uint32_t width = 0, height = 0;
    std::vector<std::uint8_t> bgra;

    Rgb at(std::uint32_t x, std::uint32_t y) const {
        const std::uint8_t* p = &bgra[(std::size_t(y) * width + x) * 4];
        return {p[2], p[1], p[0]};
    }
};

inline Bmp read_bmp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Bmp b;
    if (file.size() < 54 || file[0] != 'B' || file[1] != 'M') return b;
    const auto u32 = [&](std::size_t at) {
        return std::uint32_t(file[at]) | std::uint32_t(file[at + 1]) << 8 | std::uint32_t(file[at + 2]) << 16 |
               std::uint32_t(file[at + 3]) << 24;
    };
    b.width = u32(18);
    b.height = std::uint32_t(-std::int32_t(u32(22)));
    const std::size_t offset = u32(10);
    if (file.size() < offset + std::size_t(b.width) * b.height * 4) return Bmp{};
    b.bgra.assign(file.begin() + std::ptrdiff_t(offset), file.end());
    return b;
}

inline int distance(const Rgb& a, const Rgb& b) {
    return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
}

// An ImGui colour (0xAABBGGRR) as the frame shows it where it is opaque.
inline Rgb rgb_of(std::uint32_t colour) {
    return {int(colour & 0xFF), int(colour >> 8 & 0xFF), int(colour >> 16 & 0xFF)};
}

// The box (left, top, right, bottom, the last ones included) of the pixels from (x0, y0) up to
// (x1, y1) that pass the test; left is -1 without one.
template <typename Test>
std::array<int, 4> pixel_box(const Bmp& b, int x0, int y0, int x1, int y1, Test test) {
    std::array<int, 4> box = {-1, -1, -1, -1};
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            if (!test(b.at(std::uint32_t(x), std::uint32_t(y)))) continue;
            if (box[0] < 0) box = {x, y, x, y};
            box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x), std::max(box[3], y)};
        }
    return box;
}

// Runs the program on the disc with the options, its settings kept in the folder.
inline test::RunResult run_disc(const test::TempFolder& dir, const std::string& disc,
                                const std::vector<std::string>& options) {
    test::ScopedEnv app_data("LOCALAPPDATA", dir.path().string());
    std::vector<std::string> args = {"pel_pc", disc};
    args.insert(args.end(), options.begin(), options.end());
    return test::run_host(args);
}

// A window session on the demo disc, its settings kept in a folder of its own and its audio silent.
struct DemoWindowSession {
    test::TempFolder dir;
    test::ScopedEnv app_data{"LOCALAPPDATA", dir.path().string()};
    test::ScopedEnv audio_driver{"SDL_AUDIODRIVER", "dummy"};
    const std::string disc = test::write_demo_disc(dir);
    tools::WindowSession w;
    std::uint32_t frames = 0;

    DemoWindowSession() { w.pause_path = dir / "pause.ini"; }

    // The run's next frame, saved in the folder under the name and read back.
    Bmp frame_of(const std::string& name) {
        const std::filesystem::path path = dir / name;
        std::filesystem::remove(path);
        w.options.capture = path.string();
        w.options.frames = ++frames;
        w.runner->frame(false);
        return read_bmp(path);
    }
};

}  // namespace pel
