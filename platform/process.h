#pragma once
// The running process and its executable file.
#include <cstdint>
#include <optional>
#include <string>

namespace pel::platform {

std::uint32_t process_id();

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

// Last write time of a file in local time; nullopt when its attributes cannot be read.
std::optional<LocalTime> file_write_time(const std::string& path);

}  // namespace pel::platform
