/*
 * Wraps POSIX calls for process identity, forked children, signal handling, the file-size limit
 * and local time. A child passes from start_child, optionally through a signal sender, to
 * wait_child, which reaps it. Ignored signals and the size limit are process-wide settings that a
 * later fork inherits.
 */
#include "platform/process.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <errno.h>
#include <time.h>
#include <unistd.h>

#include <vector>

namespace pel::platform {

std::uint32_t process_id() { return static_cast<std::uint32_t>(::getpid()); }

std::uint32_t process_group_id() { return static_cast<std::uint32_t>(::getpgrp()); }

std::string executable_path() {
    std::vector<char> buffer(4096);
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    // readlink cuts a long path silently and adds no terminator, so a full buffer counts as
    // failure: 4095 bytes is the longest path accepted.
    if (n <= 0 || static_cast<std::size_t>(n) >= buffer.size()) return {};
    return std::string(buffer.data(), static_cast<std::size_t>(n));
}

ChildProcess start_child(const std::function<int()>& body) {
    const pid_t pid = ::fork();
    // Only the forking thread exists in the child, so a lock held by another thread stays locked
    // there. The exit keeps the low 8 bits: a body returning 256 reads as 0.
    if (pid == 0) ::_exit(body());
    return ChildProcess{pid > 0 ? static_cast<int>(pid) : -1};
}

void kill_child(const ChildProcess& child) {
    // kill treats 0 as the caller's whole group and -1 as every process it may signal, so a failed
    // fork's pid must not reach it.
    if (child.pid > 0) ::kill(child.pid, SIGKILL);
}

void ask_child_to_stop(const ChildProcess& child, StopRequest request) {
    const int signal = request == StopRequest::interrupt   ? SIGINT
                       : request == StopRequest::terminate ? SIGTERM
                                                           : SIGHUP;
    if (child.pid > 0) ::kill(child.pid, signal);
}

int wait_child(const ChildProcess& child) {
    if (child.pid <= 0) return -1;
    int status = 0;
    while (::waitpid(child.pid, &status, 0) < 0) {
        // An interrupted wait is retried; other errors, such as a child already reaped, give -1.
        if (errno != EINTR) return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool ignore_file_size_signal() { return ::signal(SIGXFSZ, SIG_IGN) != SIG_ERR; }

bool ignore_broken_pipe_signal() { return ::signal(SIGPIPE, SIG_IGN) != SIG_ERR; }

bool limit_file_size(std::uint64_t bytes) {
    if (!ignore_file_size_signal()) return false;
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0) return false;
    // Only the soft limit changes; a value above the hard limit makes setrlimit fail.
    limit.rlim_cur = static_cast<rlim_t>(bytes);
    return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

namespace {

std::optional<LocalTime> local_time_of(time_t seconds) {
    struct tm local {};
    if (::localtime_r(&seconds, &local) == nullptr) return std::nullopt;
    LocalTime t;
    // tm counts years from 1900 and months from 0: 124 and 0 become 2024 and 1.
    t.year = static_cast<std::uint32_t>(local.tm_year + 1900);
    t.month = static_cast<std::uint32_t>(local.tm_mon + 1);
    t.day = static_cast<std::uint32_t>(local.tm_mday);
    t.hour = static_cast<std::uint32_t>(local.tm_hour);
    t.minute = static_cast<std::uint32_t>(local.tm_min);
    t.second = static_cast<std::uint32_t>(local.tm_sec);
    return t;
}

}  // namespace

std::optional<LocalTime> file_write_time(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    return local_time_of(info.st_mtime);
}

LocalTime local_time_now() { return local_time_of(::time(nullptr)).value_or(LocalTime{}); }

}  // namespace pel::platform
