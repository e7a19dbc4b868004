#include "platform/user_folders.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/file_read.h"

extern char** environ;

namespace pel::platform {
namespace {

constexpr std::size_t kMaxUserDirsBytes = 64u << 10;

std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr ? std::string(v) : std::string();
}

// XDG_VIDEOS_DIR="$HOME/..." or an absolute path; empty when the file has none.
std::filesystem::path xdg_videos(const std::string& home) {
    std::string config = env("XDG_CONFIG_HOME");
    if (config.empty()) {
        if (home.empty()) return {};
        config = home + "/.config";
    }
    // Only a regular file of a sane size: a pipe or a link to a device is not read.
    std::string text;
    if (read_regular_file(config + "/user-dirs.dirs", kMaxUserDirsBytes, text) != ReadResult::read) return {};
    const std::string key = "XDG_VIDEOS_DIR=\"";
    for (const std::string_view line : text_lines(text)) {
        if (line.compare(0, key.size(), key) != 0) continue;
        const std::size_t end = line.find('"', key.size());
        if (end == std::string::npos) return {};
        std::string value(line.substr(key.size(), end - key.size()));
        if (value.compare(0, 5, "$HOME") == 0) {
            if (home.empty()) return {};
            value = home + value.substr(5);
        }
        if (value.empty() || value[0] != '/') return {};
        return value;
    }
    return {};
}

}  // namespace

std::filesystem::path videos_folder() {
    const std::string home = env("HOME");
    std::filesystem::path xdg = xdg_videos(home);
    if (!xdg.empty()) return xdg;
    if (home.empty()) return {};
    return std::filesystem::path(home) / "Videos";
}

bool open_folder_in_desktop(const std::filesystem::path& folder) {
    // The shell puts the opener in the background and ends at once, so no child is left to reap.
    const std::string path = folder.string();
    char* argv[] = {const_cast<char*>("sh"), const_cast<char*>("-c"),
                    const_cast<char*>("xdg-open \"$1\" > /dev/null 2>&1 &"), const_cast<char*>("sh"),
                    const_cast<char*>(path.c_str()), nullptr};
    // It starts with every signal at its default, not with those this process ignores.
    posix_spawnattr_t attributes;
    if (posix_spawnattr_init(&attributes) != 0) return false;
    sigset_t all;
    sigfillset(&all);
    const bool set = posix_spawnattr_setsigdefault(&attributes, &all) == 0 &&
                     posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF) == 0;
    pid_t pid = 0;
    const bool spawned = set && posix_spawn(&pid, "/bin/sh", nullptr, &attributes, argv, environ) == 0;
    posix_spawnattr_destroy(&attributes);
    if (!spawned) return false;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace pel::platform
