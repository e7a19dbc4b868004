// pel_mkdisc OUT.iso: writes the demo disc image.
#include <cstdio>
#include <fstream>

#include "authoring/demo_disc.h"

int main(int argc, char** argv) {
    // Exit code 2 means a wrong argument count and 1 a failed write.
    if (argc != 2) {
        std::fprintf(stderr, "usage: pel_mkdisc OUT.iso\n");
        return 2;
    }
    const pel::authoring::DemoDisc disc = pel::authoring::build_demo_disc();
    const std::vector<std::uint8_t> image = pel::authoring::write_iso(disc.files, pel::authoring::kDemoVolumeId);
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    // Closing flushes the buffered bytes, and stream errors stick, so the one check below catches
    // a failed open, write or flush, such as on a full disk.
    out.close();
    if (!out) {
        std::fprintf(stderr, "pel_mkdisc: cannot write %s\n", argv[1]);
        return 1;
    }
    std::printf("pel_mkdisc: wrote %s (%zu files, %zu bytes)\n", argv[1], disc.files.size(), image.size());
    return 0;
}
