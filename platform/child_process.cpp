#include "platform/child_process.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

namespace pel::platform {

namespace {

bool is_executable_file(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// True when the child has ended; it stays a zombie until waited for.
bool child_ended_now(pid_t pid) {
    siginfo_t info{};
    while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
        if (errno != EINTR) return true;  // not our child (any more): nothing to wait for
    }
    return info.si_pid == pid;
}

}  // namespace

std::string find_program_on_path(const std::string& name) {
    if (name.empty() || name.find('/') != std::string::npos) return {};
    const char* path = std::getenv("PATH");
    if (path == nullptr) return {};
    const std::string folders = path;
    std::size_t begin = 0;
    while (begin <= folders.size()) {
        std::size_t end = folders.find(':', begin);
        if (end == std::string::npos) end = folders.size();
        const std::string folder = end > begin ? folders.substr(begin, end - begin) : std::string(".");
        const std::string candidate = folder + "/" + name;
        if (is_executable_file(candidate)) {
            if (candidate[0] == '/') return candidate;
            char* absolute = ::realpath(candidate.c_str(), nullptr);
            if (absolute != nullptr) {
                std::string result = absolute;
                std::free(absolute);
                return result;
            }
        }
        begin = end + 1;
    }
    return {};
}

bool start_piped_child(const std::string& program, const std::vector<std::string>& arguments, PipedChild& out) {
    out = PipedChild{};
    int ends[2] = {-1, -1};
    if (::pipe2(ends, O_CLOEXEC) != 0) return false;

    std::vector<char*> argv;
    argv.reserve(arguments.size() + 2);
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawnattr_init(&attributes);
    bool ok = ::posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDWR, 0) == 0 &&
              ::posix_spawn_file_actions_adddup2(&actions, ends[1], 1) == 0 &&
              ::posix_spawn_file_actions_adddup2(&actions, 0, 2) == 0 &&
              ::posix_spawn_file_actions_addclosefrom_np(&actions, 3) == 0;
    // The child starts with default signal handling and nothing blocked.
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    ok = ok && ::posix_spawnattr_setsigdefault(&attributes, &all) == 0 &&
         ::posix_spawnattr_setsigmask(&attributes, &none) == 0 &&
         ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK) == 0;
    pid_t pid = -1;
    if (ok) ok = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ) == 0;
    ::posix_spawn_file_actions_destroy(&actions);
    ::posix_spawnattr_destroy(&attributes);

    ::close(ends[1]);
    if (!ok) {
        ::close(ends[0]);
        return false;
    }
    out.process.pid = static_cast<int>(pid);
    out.output = ends[0];
    return true;
}

std::int64_t read_child_output(int output, void* buffer, std::size_t size) {
    for (;;) {
        const ssize_t n = ::read(output, buffer, size);
        if (n >= 0) return static_cast<std::int64_t>(n);
        if (errno != EINTR) return -1;
    }
}

std::size_t read_child_output_fully(int output, void* buffer, std::size_t size) {
    auto* bytes = static_cast<unsigned char*>(buffer);
    std::size_t done = 0;
    while (done < size) {
        const std::int64_t n = read_child_output(output, bytes + done, size - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

void close_child_output(int& output) {
    if (output >= 0) ::close(output);
    output = -1;
}

bool wait_child_ended(const ChildProcess& child, std::uint32_t timeout_ms) {
    if (child.pid <= 0) return true;
    const pid_t pid = static_cast<pid_t>(child.pid);
    const int handle = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (handle >= 0) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd p{handle, POLLIN, 0};
            // Readable once the child has ended; 0 at the time-out; a signal waits again for the rest.
            if (::poll(&p, 1, static_cast<int>(std::max<std::int64_t>(left.count(), 0))) >= 0 || errno != EINTR) break;
        }
        ::close(handle);
        return child_ended_now(pid);
    }
    // No process handles: look every millisecond.
    for (std::uint32_t waited = 0;; ++waited) {
        if (child_ended_now(pid)) return true;
        if (waited >= timeout_ms) return false;
        const timespec pause{0, 1000000};
        ::nanosleep(&pause, nullptr);
    }
}

std::string create_temp_file(const std::string& prefix) {
    const char* tmpdir = std::getenv("TMPDIR");
    std::string folder = tmpdir != nullptr && tmpdir[0] != '\0' ? tmpdir : "/tmp";
    if (folder.back() != '/') folder += '/';
    std::string name = folder + prefix + "XXXXXX";
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return {};
    ::close(fd);
    return name;
}

}  // namespace pel::platform
