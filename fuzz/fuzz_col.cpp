/*
 * Runs read_col on arbitrary bytes and ignores its result; only crashes count.
 */
#include <cstddef>
#include <cstdint>
#include <string>

#include "formats/col.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    pel::ColModel model;
    std::string error;
    pel::read_col({data, size}, model, &error);
    return 0;
}
