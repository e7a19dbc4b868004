#pragma once
// The running process and its executable file.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace pel::platform {

std::uint32_t process_id();
// The id of the process group this process belongs to.
std::uint32_t process_group_id();

// Absolute path of the running executable; empty when the system does not tell.
std::string executable_path();

struct LocalTime {
    std::uint32_t year = 0;
    std::uint32_t month = 0;   // 1..12
    std::uint32_t day = 0;     // 1..31
    std::uint32_t hour = 0;
    std::uint32_t minute = 0;
    std::uint32_t second = 0;
};

// A child process made by forking this one; used to stop a writer part-way.
struct ChildProcess {
    int pid = -1;
};

// Runs body in a forked child, which exits with body's result without unwinding
// or flushing this process's state. pid -1 when the fork fails.
ChildProcess start_child(const std::function<int()>& body);
// Ends the child at once (it gets no chance to finish or clean up).
void kill_child(const ChildProcess& child);
// Asks the child to stop as Ctrl+C (interrupt), a shutdown (terminate) or a
// closed terminal (hang_up) would.
enum class StopRequest { interrupt, terminate, hang_up };
void ask_child_to_stop(const ChildProcess& child, StopRequest request);
// Waits for the child: its exit code, or -1 when a signal ended it.
int wait_child(const ChildProcess& child);

// A write past the process's file-size limit fails with "File too large"
// instead of ending the process.
bool ignore_file_size_signal();

// A write to a pipe or a socket whose reader has gone fails with "Broken pipe"
// instead of ending the process. Programs it starts get the signal at its default.
bool ignore_broken_pipe_signal();

// Limits the size of every file this process writes: a write past `bytes` fails
// (file too large) instead of ending the process. For a child stopped part-way.
bool limit_file_size(std::uint64_t bytes);

// Last write time of a file in local time; nullopt when its attributes cannot be read.
std::optional<LocalTime> file_write_time(const std::string& path);
// The wall clock in local time (all zero when the system cannot convert it).
LocalTime local_time_now();

}  // namespace pel::platform
