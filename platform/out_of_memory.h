#pragma once
// An allocation of the engine's own outside `new` (a library's allocator, the C
// library's) that fails ends the step that asked for it as std::bad_alloc would,
// with words that say what could not be allocated.
#include <cstddef>
#include <new>
#include <string>

namespace pel::platform {

class OutOfMemory : public std::bad_alloc {
public:
    // "Out of memory for <what> (<bytes> bytes)"
    OutOfMemory(const std::string& what, std::size_t bytes)
        : message_("Out of memory for " + what + " (" + std::to_string(bytes) + " bytes)") {}
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

}  // namespace pel::platform
