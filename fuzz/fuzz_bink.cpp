#include <cstddef>
#include <cstdint>
#include <string>

#include "formats/bink.h"

// The first four bytes choose the directory size check: the file's own length or
// the stated one.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    pel::MovieInfo info;
    std::string error;
    const pel::ByteSpan all{data, size};
    const pel::ByteSpan head{data, size < pel::kBinkProbeBytes ? size : pel::kBinkProbeBytes};
    pel::probe_bink_header(head, size, "/VID/FUZZ.BIK", info, error);
    pel::probe_bink_header(head, std::uint64_t{all.u32_at(4)} + 8, "/VID/FUZZ.BIK", info, error);
    return 0;
}
