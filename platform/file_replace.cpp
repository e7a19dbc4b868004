/*
 * Puts contents in place through a temporary file that is written, synced and then renamed, so a
 * failed write never leaves a half-written target. write_file_whole and replace_file share
 * create_new_file, write_all and sync_folder; the first names its own temporary file and can
 * refuse a taken name, the second takes a name from the caller and carries permissions over. The
 * order matters: the data is synced before the rename and the folder after it.
 */
#include "platform/file_replace.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <random>
#include <system_error>

#include "platform/file_read.h"

namespace pel::platform {
namespace {

constexpr int kNameAttempts = 16;

// "a/b" gives "a", "/b" gives "/" and a bare "b" gives ".".
std::string parent_folder(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Makes the rename itself durable. Failures are not reported, because the new file already has its
// name by then.
void sync_folder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

std::string random_suffix() {
    std::random_device source;
    // Two 32-bit draws make 64 bits, of which the low 48 are kept: a dot and 12 hexadecimal
    // digits, 14 bytes with the NUL.
    const std::uint64_t bits = (static_cast<std::uint64_t>(source()) << 32) | source();
    char text[24];
    std::snprintf(text, sizeof text, ".%012llx", static_cast<unsigned long long>(bits & 0xFFFFFFFFFFFFull));
    return text;
}

// A new file of our own: O_EXCL refuses any existing name, a link included.
int create_new_file(const std::string& preferred, std::string& name) {
    name = preferred;
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        // Only a taken name is worth another try. Each retry adds a fresh suffix to preferred, not
        // to the last name tried, so names do not grow.
        if (fd >= 0 || errno != EEXIST) return fd;
        name = preferred + random_suffix();
    }
    return -1;
}

// Gives the file temp the name path unless that name is taken. Where the file
// system cannot rename without replacing, a hard link does the same.
int rename_new(const std::string& temp, const std::string& path) {
    if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) return 0;
    // These errors mean that the call or its flag is not supported here. Any other, such as EEXIST
    // for a taken name, is the real answer.
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return errno;
    // link fails when path exists, which keeps the promise not to replace. Afterwards the file has
    // both names until the temporary one is removed.
    if (::link(temp.c_str(), path.c_str()) != 0) return errno;
    ::unlink(temp.c_str());
    return 0;
}

}  // namespace

int write_file_whole(const std::string& path, std::string_view contents, bool replace) {
    const std::string folder = parent_folder(path);
    std::string temp;
    const int fd = create_new_file(folder + "/.pel-part" + random_suffix(), temp);
    if (fd < 0) return errno != 0 ? errno : EEXIST;
    int error = write_all(fd, contents) ? 0 : errno;
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    // close can report a write error of its own, but the first error is the one kept.
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error == 0) {
        if (replace)
            error = ::rename(temp.c_str(), path.c_str()) == 0 ? 0 : errno;
        else
            error = rename_new(temp, path);
    }
    if (error != 0) {
        ::unlink(temp.c_str());
        return error;
    }
    sync_folder(folder);
    return 0;
}

int make_folders(const std::string& folder, unsigned mode) {
    std::size_t end = 0;
    while (end < folder.size()) {
        // Searching from end + 1 steps over a leading slash: "/a/b" is made as "/a", then "/a/b".
        end = folder.find('/', end + 1);
        if (end == std::string::npos) end = folder.size();
        const std::string step = folder.substr(0, end);
        // A doubled or trailing slash yields a step ending in '/', which has nothing new to make.
        if (step.empty() || step.back() == '/' || is_folder(step)) continue;
        if (::mkdir(step.c_str(), static_cast<mode_t>(mode)) == 0) continue;
        const int error = errno;
        if (error == EEXIST) {
            if (is_folder(step)) continue;  // made meanwhile by another
            return ENOTDIR;
        }
        return error;
    }
    return 0;
}

bool write_all(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // write may take only part of the data; the loop goes on with the rest.
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

std::string system_reason(int error_number) { return std::generic_category().message(error_number); }

NameInUse name_in_use(const std::string& path) {
    struct stat st {};
    // ENOENT just means that the name is free, so it is not passed on as an error.
    if (::lstat(path.c_str(), &st) != 0) return NameInUse{false, errno == ENOENT ? 0 : errno, ""};
    return NameInUse{true, 0, file_kind_words(st.st_mode)};
}

std::string kind_suffix(const NameInUse& use) {
    return use.taken && *use.kind != '\0' ? std::string(" (") + use.kind + ")" : std::string();
}

int folder_write_error(const std::string& folder) {
    // A file without a name, which goes with its descriptor; where the file
    // system cannot make one, a new file of our own, removed at once.
    int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
        return 0;
    }
    // These errors say that O_TMPFILE is not supported, so a named file must decide. Others, such
    // as EACCES or EROFS, already answer for the folder.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return errno;
    std::string name;
    fd = create_new_file(folder + "/.pel-part" + random_suffix(), name);
    if (fd < 0) return errno != 0 ? errno : EEXIST;
    ::close(fd);
    ::unlink(name.c_str());
    return 0;
}

ReplaceResult replace_file(const std::string& path, const std::string& temp_path, std::string_view contents,
                           std::string* temp_used, int* error_number) {
    int ignored = 0;
    int& error = error_number != nullptr ? *error_number : ignored;
    error = 0;
    // The file replaced keeps its permissions: the new one takes them before it holds anything.
    struct stat old {};
    // lstat does not follow a link, so a link at path counts as not regular and its target's
    // permissions are not taken; the rename then replaces the link itself.
    const bool replacing = ::lstat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    std::string temp;
    const int fd = create_new_file(temp_path, temp);
    if (temp_used) *temp_used = fd >= 0 ? temp : temp_path;
    if (fd < 0) {
        error = errno != 0 ? errno : EEXIST;
        return ReplaceResult::write_failed;
    }
    // fchmod is not subject to the umask, so the old bits carry over exactly. If it fails, nothing
    // is written.
    if (replacing && ::fchmod(fd, old.st_mode & 0777) != 0) error = errno;
    if (error == 0 && (!write_all(fd, contents) || ::fsync(fd) != 0)) error = errno != 0 ? errno : EIO;
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error != 0) {
        ::unlink(temp.c_str());
        return ReplaceResult::write_failed;
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        error = errno;
        ::unlink(temp.c_str());
        return ReplaceResult::replace_failed;
    }
    sync_folder(parent_folder(path));
    return ReplaceResult::replaced;
}

}  // namespace pel::platform
