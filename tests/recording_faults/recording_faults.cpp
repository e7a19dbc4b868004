// Loaded into the program with LD_PRELOAD by the window tests:
// - PEL_PLANT_FIFO=<path>: an open that makes a new file at <path> (O_CREAT and
//   O_EXCL) finds a FIFO put there the moment before;
// - PEL_FAIL_MP4_PWRITE set: a pwrite to a file whose name ends in ".mp4" fails
//   with EIO;
// - PEL_CUT_MP4_PREAD set: a pread of such a file finds it ending after its first
//   16 bytes (a short count, then 0);
// - PEL_BLANK_MP4_PREAD set: a pread of such a file reads zeros in place of its bytes.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using OpenFunction = int (*)(const char*, int, ...);
using PwriteFunction = ssize_t (*)(int, const void*, size_t, off_t);
using PreadFunction = ssize_t (*)(int, void*, size_t, off_t);

constexpr off_t kCutAt = 16;

template <typename Function>
Function next(const char* name) {
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

void plant_fifo(const char* path, int flags) {
    const char* planted = std::getenv("PEL_PLANT_FIFO");
    if (planted == nullptr || path == nullptr || std::strcmp(path, planted) != 0) return;
    if ((flags & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL)) ::mkfifo(path, 0600);
}

bool needs_mode(int flags) { return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE; }

bool names_mp4(int fd) {
    char name[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = ::readlink(link.c_str(), name, sizeof name);
    return n >= 4 && std::memcmp(name + n - 4, ".mp4", 4) == 0;
}

// The fault `variable` asks for, at an .mp4 file.
bool faulty(const char* variable, int fd) { return std::getenv(variable) != nullptr && names_mp4(fd); }

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
    static const OpenFunction real = next<OpenFunction>("open");
    mode_t mode = 0;
    if (needs_mode(flags)) {
        va_list args;
        va_start(args, flags);
        mode = va_arg(args, mode_t);
        va_end(args);
    }
    plant_fifo(path, flags);
    return real(path, flags, mode);
}

ssize_t pwrite(int fd, const void* bytes, size_t size, off_t at) {
    static const PwriteFunction real = next<PwriteFunction>("pwrite");
    if (!faulty("PEL_FAIL_MP4_PWRITE", fd)) return real(fd, bytes, size, at);
    errno = EIO;
    return -1;
}

ssize_t pread(int fd, void* bytes, size_t size, off_t at) {
    static const PreadFunction real = next<PreadFunction>("pread");
    if (faulty("PEL_BLANK_MP4_PREAD", fd)) {
        const ssize_t n = real(fd, bytes, size, at);
        if (n > 0) std::memset(bytes, 0, static_cast<size_t>(n));
        return n;
    }
    if (!faulty("PEL_CUT_MP4_PREAD", fd)) return real(fd, bytes, size, at);
    if (at >= kCutAt) return 0;
    return real(fd, bytes, std::min(size, static_cast<size_t>(kCutAt - at)), at);
}

// The same calls under their 64-bit names, which are the same functions here.
int open64(const char* path, int flags, ...) __attribute__((alias("open")));
ssize_t pwrite64(int fd, const void* bytes, size_t size, off_t at) __attribute__((alias("pwrite")));
ssize_t pread64(int fd, void* bytes, size_t size, off_t at) __attribute__((alias("pread")));

}  // extern "C"
