#pragma once
// Child programs whose standard output is read through a pipe, the program
// search path and unique temporary files.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/process.h"

namespace pel::platform {

// The full path of the first executable regular file called `name` in the
// folders of PATH; empty when there is none.
std::string find_program_on_path(const std::string& name);

// A started program: its guard process, the program's own process id and the
// parent's end of its output pipe.
struct PipedChild {
    ChildProcess process;  // the guard: wait for it, end the program's group through it
    int program = -1;      // the program itself (for signals and windows of its own)
    int output = -1;       // read end of the program's standard output; -1 when closed
};

// Starts `program` with `arguments` (argv[1..], passed as a list, never through
// a shell). Its standard input and standard error are the null device and its
// standard output is a pipe; nothing else of this process is inherited. It
// starts with default signal handling, leading a process group of its own:
// whatever it starts in turn belongs to it too.
//
// Between this process and the program stands a guard, a small child of ours
// that starts the program, ends with the program's exit status, and takes in
// the program's orphans. When the program ends, when end_child_group asks, or
// when the calling thread or this whole process dies (even by SIGKILL), the
// guard kills the program's whole group and reaps it, so nothing started here
// outlives this process. False when the pipe or the processes cannot be made;
// a program that cannot be run ends at once with exit code 127.
bool start_piped_child(const std::string& program, const std::vector<std::string>& arguments, PipedChild& out);

// Has the guard kill every process of the program's group at once and reap
// them; the guard then ends. Call it while the guard is not yet reaped, so that
// its process id cannot have been reused.
void end_child_group(const ChildProcess& child);

// The result of a read that waited too long.
inline constexpr std::int64_t kChildOutputTimedOut = -2;

// Reads up to `size` bytes: the count read, 0 at the end of the output, -1 on an error.
std::int64_t read_child_output(int output, void* buffer, std::size_t size);
// As read_child_output, but kChildOutputTimedOut when nothing came within `timeout_ms`.
std::int64_t read_child_output_within(int output, void* buffer, std::size_t size, std::uint32_t timeout_ms);
// Fills the whole buffer unless the output ends or fails first: the count read.
std::size_t read_child_output_fully(int output, void* buffer, std::size_t size);
void close_child_output(int& output);

// Waits up to `timeout_ms` for the child to end, leaving it unreaped so that
// its process id stays its own; true when it has ended.
bool wait_child_ended(const ChildProcess& child, std::uint32_t timeout_ms);

// Creates a new empty file with a unique name starting with `prefix` in the
// user's temporary folder (TMPDIR, else /tmp): its path, empty on failure.
std::string create_temp_file(const std::string& prefix);

}  // namespace pel::platform
