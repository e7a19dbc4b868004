/*
 * Reads small files whole and opens images, refusing by kind what is not a file to read. Both
 * readers open without blocking and then ask fstat about the open descriptor, so the file checked
 * is the one read even if the path changes meanwhile. text_lines then cuts a text already in
 * memory into views, and file_kind_words gives the words for a refusal.
 */
#include "platform/file_read.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <stdio.h>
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
        // out never holds more than max_size, so the subtraction cannot wrap. With a limit of 10
        // and 8 bytes held, 3 more are refused (3 > 2) and 2 more pass.
        if (take > max_size - out.size()) {
            out.clear();
            return ReadResult::too_large;
        }
        out.append(buffer, take);
    }
}

// The views point into the caller's text, which must outlive them. "a\nb\n" gives two lines, with
// no empty third; a carriage return stays on its line.
std::vector<std::string_view> text_lines(std::string_view text) {
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        lines.push_back(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return lines;
}

const char* file_kind_words(unsigned mode) {
    switch (mode & S_IFMT) {
        case S_IFREG: return "";
        case S_IFDIR: return "a folder";
        case S_IFCHR:
        case S_IFBLK: return "a device";
        case S_IFIFO: return "a pipe";
        case S_IFSOCK: return "a socket";
        default: return "a link";
    }
}

bool is_folder(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

OpenedImage open_image_file(const std::string& path) {
    // Without O_NONBLOCK the open of a pipe waits for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return OpenedImage{nullptr, errno, ""};
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        // Saved first, since close may overwrite errno.
        const int error = errno;
        ::close(fd);
        return OpenedImage{nullptr, error, ""};
    }
    if (!S_ISREG(info.st_mode) && !S_ISBLK(info.st_mode)) {
        ::close(fd);
        return OpenedImage{nullptr, 0, file_kind_words(info.st_mode)};
    }
    std::FILE* file = nullptr;
    // Non-blocking mode served only the open and is cleared before stdio reads. Once fdopen
    // succeeds the stream owns fd, so only the failure path closes it here.
    if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) == 0) file = ::fdopen(fd, "rb");
    if (file == nullptr) {
        const int error = errno;
        ::close(fd);
        return OpenedImage{nullptr, error, ""};
    }
    return OpenedImage{file, 0, ""};
}

}  // namespace pel::platform
