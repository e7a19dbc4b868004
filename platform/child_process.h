#pragma once
// Child programs whose standard output is read through a pipe, the program
// search path and temporary files without a name.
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
    int start_error = 0;   // why it could not be started: the system's error number; 0 when not known
};

// The descriptor under which a started program holds the file it was given,
// and the path by which it opens that file ("/proc/self/fd/3").
inline constexpr int kChildSharedFile = 3;
std::string child_shared_file_path();

// Starts `program` with `arguments` (argv[1..], passed as a list, never through
// a shell). Its standard input and standard error are the null device and its
// standard output is a pipe; `shared_file`, when not -1, is its descriptor
// kChildSharedFile; nothing else of this process is inherited. It starts with
// default signal handling, leading a process group of its own: whatever it
// starts in turn belongs to it too.
//
// Between this process and the program stands a guard, a small child of ours
// that starts the program, ends with the program's exit status, and takes in
// the program's orphans. When the program ends, when end_child_group asks, or
// when the calling thread or this whole process dies (even by SIGKILL), the
// guard kills the program's whole group and every orphan it took in (one that
// left the group with a session of its own too), and reaps them, so nothing
// started here outlives this process. False when the pipe or the processes
// cannot be made; a program that cannot be run ends at once with exit code 127.
bool start_piped_child(const std::string& program, const std::vector<std::string>& arguments, PipedChild& out,
                       int shared_file = -1);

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

// Creates a new empty file in the user's temporary folder (TMPDIR, else /tmp)
// that has no name there, so that it goes with its last descriptor, even when
// this process is killed. Where the folder's file system cannot make such a
// file, it is made under a unique name starting with `prefix`, which is
// removed at once. Its descriptor for reading and writing (closed in programs
// started from here unless given to one), -1 on failure.
int create_unnamed_temp_file(const std::string& prefix);
void close_file(int& file);

}  // namespace pel::platform
