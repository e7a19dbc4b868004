#include "platform/memory_usage.h"

#include <sys/resource.h>
#include <unistd.h>

#include <fstream>

namespace pel::platform {

std::uint64_t peak_resident_kib() {
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0 || usage.ru_maxrss < 0) return 0;
    return static_cast<std::uint64_t>(usage.ru_maxrss);  // KiB on Linux
}

std::uint64_t resident_kib() {
    std::ifstream statm("/proc/self/statm");
    std::uint64_t size = 0, resident = 0;
    if (!(statm >> size >> resident)) return 0;
    const long page = ::sysconf(_SC_PAGESIZE);
    return page > 0 ? resident * static_cast<std::uint64_t>(page) / 1024 : 0;
}

}  // namespace pel::platform
