#pragma once
// The process's use of memory.
#include <cstddef>
#include <cstdint>

namespace pel::platform {

// The peak resident set of the process in KiB; 0 when the system does not say.
std::uint64_t peak_resident_kib();
// The resident set of the process now in KiB; 0 when the system does not say.
std::uint64_t resident_kib();

// Asks the system to back a large buffer not yet written with huge pages where it
// can: one fault then maps 2 MiB instead of 4 KiB, which is most of the cost of a
// first write to fresh memory. Buffers under a few MiB are left as they are.
void prefer_huge_pages(void* data, std::size_t size);

}  // namespace pel::platform
