#pragma once
// Temporary folders, files and environment for the host tests.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/environment.h"
#include "platform/process.h"

namespace pel::test {

class TempFolder {
public:
    explicit TempFolder(const std::filesystem::path& base = std::filesystem::temp_directory_path()) {
        static int counter = 0;
        path_ = base / ("pel_host_test_" + std::to_string(platform::process_id()) + "_" + std::to_string(counter++));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// A folder in memory (/dev/shm) where the machine has one, else the temporary folder: for
// tests that write a file many times and need none of it to reach the disk.
inline std::filesystem::path memory_temp_base() {
    const std::filesystem::path shm = "/dev/shm";
    const std::filesystem::path probe = shm / ("pel_probe_" + std::to_string(platform::process_id()));
    std::error_code ec;
    const bool usable = std::filesystem::create_directory(probe, ec);
    std::filesystem::remove(probe, ec);
    return usable ? shm : std::filesystem::temp_directory_path();
}

inline void write_text(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

inline std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A listing of records one a line (the gameplay and flow scripts): each line that is neither
// blank nor a "#" comment, split at blanks. A record that parse refuses, or no record at
// all, leaves its message in error and gives none.
template <typename Record, typename Parse>
std::vector<Record> listed_records(const std::filesystem::path& path, const char* wanted, Parse parse,
                                   std::string* error) {
    std::vector<Record> records;
    std::istringstream in(read_text(path));
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        Record r;
        if (!parse(fields, r)) {
            *error = path.string() + ":" + std::to_string(number) + ": not " + wanted + ": " + line;
            return {};
        }
        records.push_back(std::move(r));
    }
    if (records.empty()) *error = "no scripts in " + path.string();
    return records;
}

// What reader makes of a file holding text.
template <typename Reader>
auto read_from_text(const std::string& text, Reader reader) {
    TempFolder dir;
    write_text(dir / "settings.ini", text);
    return reader(dir / "settings.ini");
}

// Sets or clears an environment variable for the scope, restoring it afterwards.
class ScopedEnv {
public:
    ScopedEnv(const std::string& name, const std::optional<std::string>& value)
        : name_(name), old_(platform::environment_variable(name)) {
        platform::set_environment_variable(name_, value);
    }
    ~ScopedEnv() { platform::set_environment_variable(name_, old_); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

// True when the folder refuses new files (false for a process that may write anyway, such as root).
inline bool folder_refuses_writes(const std::filesystem::path& folder) {
    const auto probe = folder / "probe";
    { std::ofstream(probe) << "x"; }
    const bool refused = !std::filesystem::exists(probe);
    std::error_code ec;
    std::filesystem::remove(probe, ec);
    return refused;
}

// True when no process of that id exists any more, not even unreaped.
inline bool process_gone(int pid) { return !std::filesystem::exists("/proc/" + std::to_string(pid)); }

// Shell commands that start `sleep 100000` in a session of its own, detached
// from every input and output, as a program that leaves a process behind does,
// and wait until its process id is written in a file of `folder`.
inline std::string start_detached_sleeper(const std::filesystem::path& folder) {
    const std::string f = "'" + folder.string() + "'";
    return "setsid sh -c 'echo $$ > \"$0/$1.tmp\" && mv \"$0/$1.tmp\" \"$0/$1\"; exec sleep 100000' " + f +
           " $$ </dev/null >/dev/null 2>&1 &\n"
           "while [ ! -e " + f + "/$$ ]; do sleep 0.01; done\n";
}

// The process ids of the sleepers started so far with that folder.
inline std::vector<int> detached_sleepers(const std::filesystem::path& folder) {
    std::vector<int> out;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
        if (e.path().extension() == ".tmp") continue;
        int pid = 0;
        if (std::ifstream(e.path()) >> pid) out.push_back(pid);
    }
    return out;
}

}  // namespace pel::test
