#pragma once
// Reading a small regular file whole, with a bound on its size.
#include <cstddef>
#include <string>

namespace pel::platform {

// The bound of every settings file the program reads.
inline constexpr std::size_t kMaxSettingsFileBytes = 1u << 20;

enum class ReadResult {
    read,         // out holds the whole file
    unreadable,   // absent, or it cannot be opened or read
    not_regular,  // a folder, device, pipe or socket: never read
    too_large,    // more than max_size bytes
};

// Opens the file without blocking (a pipe is refused, not waited for), reads it
// only when it is a regular file, and stops after max_size + 1 bytes. out is
// emptied unless the result is read.
ReadResult read_regular_file(const std::string& path, std::size_t max_size, std::string& out);

}  // namespace pel::platform
