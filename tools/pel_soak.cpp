// Soak run: 100,000 ticks of random pads on each demo level, with the peak
// memory printed once the level has settled and again at the end; exit code 1
// when it grew or a level did not load.
//   pel_soak IMAGE [TICKS]
#include <cstdio>
#include <exception>
#include <string>

#include "input/pad_state.h"
#include "platform/memory_usage.h"
#include "tools/level_session.h"

namespace {

constexpr std::uint64_t kSettleTicks = 1000;  // lists reach their working capacity

// A pad held for a few ticks, drawn from a fixed generator so that runs repeat.
struct RandomPads {
    std::uint32_t state = 0x2545f491u;
    pel::PadState pad;
    std::uint32_t hold = 0;

    std::uint32_t next() {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
    const pel::PadState& take() {
        if (hold == 0) {
            static constexpr std::uint32_t kButtons[] = {pel::kPadA, pel::kPadB, pel::kPadX, pel::kPadR1, pel::kPadY,
                                                         pel::kPadThrow, pel::kPadL2, pel::kPadUp, pel::kPadDown};
            pad = pel::PadState{};
            for (std::uint32_t b : kButtons)
                if (next() % 6 == 0) pad.buttons |= b;
            pad.left_x = static_cast<std::uint8_t>(next());
            pad.left_y = static_cast<std::uint8_t>(next());
            hold = 1 + next() % 30;
        }
        --hold;
        return pad;
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: pel_soak IMAGE [TICKS]\n");
        return 2;
    }
    const std::uint64_t ticks = argc > 2 ? std::stoull(argv[2]) : 100000;
    bool grew = false;
    for (unsigned level = 1; level <= 5; ++level) {
        char path[16];
        std::snprintf(path, sizeof path, "/WAD/%02u.WAD", level);
        pel::tools::LevelSession session;
        try {
            session.open(argv[1]);
            const pel::SessionResult loaded = session.load(path);
            if (!loaded) {
                std::printf("Soak %s: not loaded: %s\n", path, loaded.message.c_str());
                grew = true;
                continue;
            }
        } catch (const std::exception& e) {
            std::printf("Soak %s: not loaded: %s\n", path, e.what());
            grew = true;
            continue;
        }
        RandomPads pads;
        for (std::uint64_t t = 0; t < kSettleTicks; ++t) session.tick(pads.take(), true);
        const std::uint64_t start = pel::platform::peak_resident_kib();
        for (std::uint64_t t = 0; t < ticks; ++t) session.tick(pads.take(), true);
        const std::uint64_t end = pel::platform::peak_resident_kib();
        std::printf("Soak %s: %llu ticks, peak memory %llu KiB at start, %llu KiB at end%s\n", path,
                    static_cast<unsigned long long>(ticks), static_cast<unsigned long long>(start),
                    static_cast<unsigned long long>(end), end > start ? " (grew)" : "");
        grew = grew || end > start;
    }
    return grew ? 1 : 0;
}
