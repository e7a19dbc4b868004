#pragma once
// The process's use of memory.
#include <cstdint>

namespace pel::platform {

// The peak resident set of the process in KiB; 0 when the system does not say.
std::uint64_t peak_resident_kib();
// The resident set of the process now in KiB; 0 when the system does not say.
std::uint64_t resident_kib();

}  // namespace pel::platform
