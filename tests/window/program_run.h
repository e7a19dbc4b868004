#pragma once
// A run of the driver as a process of its own.
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/child_process.h"

namespace pel {

// The program (the driver, PEL_PC_PROGRAM) as a process of its own, its standard
// output and error read as they come (a sanitizer's report among them).
struct ProgramRun {
    platform::PipedChild child;
    std::string out;
    bool closed = false;  // the output has ended

    // The shell line runs the program as "$0" "$@".
    explicit ProgramRun(const std::vector<std::string>& args, const char* shell_line = "exec \"$0\" \"$@\" 2>&1") {
        std::vector<std::string> shell{"-c", shell_line, PEL_PC_PROGRAM};
        shell.insert(shell.end(), args.begin(), args.end());
        platform::start_piped_child("/bin/sh", shell, child);
    }
    ~ProgramRun() {
        platform::close_child_output(child.output);
        if (child.process.pid > 0) {
            platform::end_child_group(child.process);
            platform::wait_child(child.process);
        }
    }
    bool started() const { return child.process.pid > 0; }
    platform::ChildProcess program() const { return platform::ChildProcess{child.program}; }
    // Reads until `text` has been printed (true), the output ends or `seconds` pass.
    bool wait_for(const std::string& text, double seconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (out.find(text) == std::string::npos) {
            if (closed || std::chrono::steady_clock::now() > end) return false;
            char buffer[4096];
            const std::int64_t n = platform::read_child_output_within(child.output, buffer, sizeof buffer, 20);
            if (n > 0) out.append(buffer, static_cast<std::size_t>(n));
            if (n == 0 || n == -1) closed = true;
        }
        return true;
    }
    // Reads the rest of the output and reaps the program: its exit code (-1
    // after a signal), or -2 when it has not ended within `seconds`.
    int finish(double seconds) {
        wait_for(std::string(1, '\0'), seconds);
        platform::close_child_output(child.output);
        if (!platform::wait_child_ended(child.process, 1000)) return -2;
        const int code = platform::wait_child(child.process);
        child.process = platform::ChildProcess{};
        return code;
    }
};

}  // namespace pel
