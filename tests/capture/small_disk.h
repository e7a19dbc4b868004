#pragma once
// A small tmpfs mounted over a folder for the test's life; only root can mount one.
#include <filesystem>
#include <string>

#include "tests/command_output.h"

namespace pel::test {

struct SmallDisk {
    std::filesystem::path at;
    bool mounted = false;
    // `options` are the mount's: "size=64k", or "ro,size=64k" for one nothing can write.
    SmallDisk(std::filesystem::path folder, const std::string& options) : at(std::move(folder)) {
        std::filesystem::create_directories(at);
        if (run_command("id -u") != "0\n") return;
        mounted = run_command("mount -t tmpfs -o " + options + " pel_small_disk '" + at.string() +
                              "' 2>&1 && echo mounted") == "mounted\n";
    }
    ~SmallDisk() {
        if (mounted) run_command("umount '" + at.string() + "'");
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
};

}  // namespace pel::test
