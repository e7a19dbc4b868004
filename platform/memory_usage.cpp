#include "platform/memory_usage.h"

#include <sys/resource.h>

namespace pel::platform {

std::uint64_t peak_resident_kib() {
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0 || usage.ru_maxrss < 0) return 0;
    return static_cast<std::uint64_t>(usage.ru_maxrss);  // KiB on Linux
}

}  // namespace pel::platform
