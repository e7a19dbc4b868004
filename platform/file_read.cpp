#include "platform/file_read.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pel::platform {
namespace {

struct Descriptor {
    int fd;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

ReadResult read_regular_file(const std::string& path, std::size_t max_size, std::string& out) {
    out.clear();
    const Descriptor file{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
    if (file.fd < 0) return ReadResult::unreadable;
    struct stat info {};
    if (::fstat(file.fd, &info) != 0) return ReadResult::unreadable;
    if (!S_ISREG(info.st_mode)) return ReadResult::not_regular;
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(file.fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            out.clear();
            return ReadResult::unreadable;
        }
        if (n == 0) return ReadResult::read;
        const std::size_t take = static_cast<std::size_t>(n);
        if (take > max_size - out.size()) {
            out.clear();
            return ReadResult::too_large;
        }
        out.append(buffer, take);
    }
}

}  // namespace pel::platform
