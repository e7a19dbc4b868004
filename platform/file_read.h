#pragma once
// Reading a small regular file whole, with a bound on its size.
#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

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

// The lines of a text file read whole, each without its line feed; a leading
// UTF-8 byte-order mark is not part of the first.
std::vector<std::string_view> text_lines(std::string_view text);

// What a file of the given st_mode is, in words: "" for a regular file, else
// "a folder", "a device", "a pipe", "a socket" or "a link".
const char* file_kind_words(unsigned mode);

// Whether the path names a folder (a link to one included).
bool is_folder(const std::string& path);

// An image opened for reading ("rb"): only a regular file or a block device (a
// drive) is opened, and a pipe is refused, not waited for. On failure file is
// null and either error holds the errno of the open or kind says what the path
// is ("a folder", "a device", "a pipe", "a socket").
struct OpenedImage {
    std::FILE* file = nullptr;
    int error = 0;
    const char* kind = "";
};
OpenedImage open_image_file(const std::string& path);

}  // namespace pel::platform
