#include "platform/child_process.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/resource.h>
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

namespace {

void pause_a_millisecond() {
    const timespec pause{0, 1000000};
    ::nanosleep(&pause, nullptr);
}

// Ends the guard as the program ended: with its exit code, or by its signal.
[[noreturn]] void end_as(int status) {
    if (WIFEXITED(status)) ::_exit(WEXITSTATUS(status));
    const int sig = WIFSIGNALED(status) ? WTERMSIG(status) : SIGKILL;
    const rlimit no_core{0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    ::sigaction(sig, &default_action, nullptr);
    ::kill(::getpid(), sig);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, sig);
    ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
    ::_exit(128 + sig);  // a signal that does not end a process
}

// Kills every child of the guard: the program's orphans that it took in,
// which cannot have been reaped yet and so keep their process ids. Reads the
// system's list of them without allocating.
void kill_children() {
    const int list = ::open("/proc/thread-self/children", O_RDONLY | O_CLOEXEC);
    if (list < 0) return;
    char buffer[512];
    long pid = 0;
    for (;;) {
        const ssize_t n = ::read(list, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        for (ssize_t i = 0; i < n; ++i) {
            if (buffer[i] >= '0' && buffer[i] <= '9') {
                pid = pid * 10 + (buffer[i] - '0');
            } else {
                if (pid > 0) ::kill(static_cast<pid_t>(pid), SIGKILL);
                pid = 0;
            }
        }
    }
    if (pid > 0) ::kill(static_cast<pid_t>(pid), SIGKILL);
    ::close(list);
}

// The guard's life after it has started the program, whose process id is also
// its group's. Every signal stays blocked: it takes SIGCHLD (the program ended)
// and SIGTERM (a stop request, from end_child_group or at the death of the
// thread that started it) as they come, without a handler.
[[noreturn]] void guard_program(pid_t program) {
    sigset_t waited;
    sigemptyset(&waited);
    sigaddset(&waited, SIGTERM);
    sigaddset(&waited, SIGCHLD);
    while (!child_ended_now(program)) {
        siginfo_t info{};
        if (::sigwaitinfo(&waited, &info) == SIGTERM) break;
    }
    // While the program is unreaped its id names its group alone. Its orphans
    // are ours, those that left its group too: kill them and reap them as they
    // die, until no child and no process of the group is left, for a bounded
    // time (a process stuck in the kernel cannot be waited for for ever).
    ::kill(-program, SIGKILL);
    int status = 0;
    bool reaped = false;
    for (int tries = 0; tries < 2000; ++tries) {
        pid_t done = 0;
        for (;;) {
            int s = 0;
            done = ::waitpid(-1, &s, WNOHANG);
            if (done <= 0) break;
            if (done == program) {
                status = s;
                reaped = true;
            }
        }
        if (done < 0 && errno == ECHILD && ::kill(-program, 0) != 0) break;
        ::kill(-program, SIGKILL);
        kill_children();
        pause_a_millisecond();
    }
    end_as(reaped ? status : W_EXITCODE(0, SIGKILL));
}

}  // namespace

std::string child_shared_file_path() { return "/proc/self/fd/" + std::to_string(kChildSharedFile); }

bool start_piped_child(const std::string& program, const std::vector<std::string>& arguments, PipedChild& out,
                       int shared_file) {
    out = PipedChild{};
    int ends[2] = {-1, -1}, report[2] = {-1, -1};
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        out.start_error = errno;
        return false;
    }
    const int null_device = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    const auto close_all = [&] {
        for (const int fd : {ends[0], ends[1], report[0], report[1], null_device})
            if (fd >= 0) ::close(fd);
    };
    if (null_device < 0 || ::pipe2(report, O_CLOEXEC) != 0) {
        out.start_error = errno;
        close_all();
        return false;
    }

    // Everything the guard and the program need is made before the fork: after
    // it, they make only async-signal-safe calls until the program runs.
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 2);
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t parent = ::getpid();
    sigset_t all, none, before;
    sigfillset(&all);
    sigemptyset(&none);
    // No handler of ours may run in the children before they reset them.
    ::pthread_sigmask(SIG_SETMASK, &all, &before);
    const pid_t guard = ::fork();
    if (guard == 0) {
        ::setpgid(0, 0);  // out of the terminal's reach
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        ::prctl(PR_SET_CHILD_SUBREAPER, 1);
        if (::getppid() != parent) ::_exit(127);  // the parent is already gone
        // The guard's descriptors 0 to 4: the program's three, the report pipe
        // and the shared file. Each is first moved above them, so that placing
        // one never overwrites one still to be placed.
        const int shared_at = 4;
        int from[] = {null_device, ends[1], null_device, report[1], shared_file};
        const int placed = shared_file >= 0 ? 5 : 4;
        // A guard that cannot place them reports the error number, negated, in place of the program's id.
        const auto fail_start = [](int report_end) {
            const std::int32_t error = -errno;
            [[maybe_unused]] const ssize_t told = ::write(report_end, &error, sizeof error);
            ::_exit(127);
        };
        for (int to = 0; to < placed; ++to)
            if ((from[to] = ::fcntl(from[to], F_DUPFD, 5)) < 0) fail_start(to > 3 ? from[3] : report[1]);
        for (int to = 0; to < placed; ++to)
            if (::dup2(from[to], to) < 0) fail_start(from[3]);
        if (::syscall(SYS_close_range, static_cast<unsigned>(placed), ~0u, 0u) != 0)
            for (int fd = placed; fd < 4096; ++fd) ::close(fd);
        struct sigaction default_action {};
        default_action.sa_handler = SIG_DFL;
        for (int sig = 1; sig < NSIG; ++sig) ::sigaction(sig, &default_action, nullptr);
        const pid_t self = ::getpid();
        const pid_t child = ::_Fork();
        if (child == 0) {
            ::setpgid(0, 0);
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != self) ::_exit(127);
            if (shared_file >= 0) {
                if (::dup2(shared_at, kChildSharedFile) < 0) ::_exit(127);
                ::close(shared_at);
            } else {
                ::close(3);
            }
            ::sigprocmask(SIG_SETMASK, &none, nullptr);
            ::execv(program.c_str(), argv.data());
            ::_exit(127);
        }
        if (child < 0) ::_exit(127);
        ::setpgid(child, child);  // also here, so that the group exists before the program has run at all
        const std::int32_t id = child;
        const bool told = ::write(3, &id, sizeof id) == sizeof id;
        ::close(3);
        ::dup2(0, 1);  // the output pipe and the shared file are the program's alone
        if (shared_file >= 0) ::close(shared_at);
        if (!told) ::kill(-child, SIGKILL);
        guard_program(child);
    }
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    if (guard > 0) ::setpgid(guard, guard);
    const int output = ends[0];
    ends[0] = -1;
    ::close(report[1]);
    report[1] = -1;
    const int fork_error = errno;
    std::int32_t id = 0;
    if (guard > 0 && read_child_output_fully(report[0], &id, sizeof id) != sizeof id) id = 0;
    close_all();
    if (guard < 0 || id <= 0) {
        out.start_error = guard < 0 ? fork_error : -id;
        ::close(output);
        if (guard > 0) wait_child(ChildProcess{static_cast<int>(guard)});
        return false;
    }
    out.process.pid = static_cast<int>(guard);
    out.program = static_cast<int>(id);
    out.output = output;
    return true;
}

void end_child_group(const ChildProcess& child) {
    if (child.pid > 0) ::kill(static_cast<pid_t>(child.pid), SIGTERM);
}

std::int64_t read_child_output(int output, void* buffer, std::size_t size) {
    for (;;) {
        const ssize_t n = ::read(output, buffer, size);
        if (n >= 0) return static_cast<std::int64_t>(n);
        if (errno != EINTR) return -1;
    }
}

std::int64_t read_child_output_within(int output, void* buffer, std::size_t size, std::uint32_t timeout_ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd p{output, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(std::max<std::int64_t>(left.count(), 0)));
        if (ready > 0) return read_child_output(output, buffer, size);  // data, the end, or an error
        if (ready == 0) return kChildOutputTimedOut;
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

int create_unnamed_temp_file(const std::string& prefix) {
    const char* tmpdir = std::getenv("TMPDIR");
    std::string folder = tmpdir != nullptr && tmpdir[0] != '\0' ? tmpdir : "/tmp";
    int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
    if (folder.back() != '/') folder += '/';
    std::string name = folder + prefix + "XXXXXX";
    fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0) ::unlink(name.c_str());
    return fd;
}

void close_file(int& file) {
    if (file >= 0) ::close(file);
    file = -1;
}

}  // namespace pel::platform
