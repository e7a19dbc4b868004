// The files a bounded window run is told to write must be new, and a picture's
// folder must take a new file: else the run ends at start-up, with the path, what
// is there or the system's reason, and leaves everything as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../host/demo_disc_file.h"
#include "../host/host_test_support.h"
#include "../host/run_host.h"
#include "../capture/small_disk.h"

namespace pel {
namespace {

namespace fs = std::filesystem;

TEST(CapturePaths, AnExistingFileIsRefusedAtStartUp) {
    test::TempFolder dir;
    const std::string disc = test::write_demo_disc(dir);
    test::ScopedEnv env("LOCALAPPDATA", dir.path().string());
    const fs::path kept = dir / "kept";
    std::ofstream(kept) << "keep";
    fs::create_symlink(dir / "nowhere", dir / "dangling");
    const std::string too_long = (dir / std::string(300, 'x') / "f").string();
    struct Case {
        std::vector<std::string> options;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{"--capture", kept.string()}, "Capture file already exists: " + kept.string()},
        {{"--photo-shot", (dir / "dangling").string()},
         "Capture file already exists: " + (dir / "dangling").string() + " (a link)"},
        {{"--capture", dir.path().string()}, "Capture file already exists: " + dir.path().string() + " (a folder)"},
        {{"--photo-shot", "/dev/full"}, "Capture file already exists: /dev/full (a device)"},
        {{"--record", kept.string()}, "Recording failed: " + kept.string() + ": File exists"},
        {{"--record", "/dev/null"}, "Recording failed: /dev/null: File exists (a device)"},
        {{"--capture", too_long}, "Cannot write native frame capture: " + too_long + ": File name too long"},
        // The folder is checked before the run, not when its picture is written at the end.
        {{"--capture", (dir / "missing" / "a.bmp").string()},
         "Cannot write native frame capture: " + (dir / "missing" / "a.bmp").string() + ": No such file or directory"},
        {{"--photo-shot", (kept / "a.bmp").string()},
         "Cannot write native frame capture: " + (kept / "a.bmp").string() + ": Not a directory"},
        // A folder that takes no new file, even from root.
        {{"--photo-shot", "/proc/a.bmp"}, "Cannot write native frame capture: /proc/a.bmp: No such file or directory"},
    };
    const auto listing = [&] {
        std::vector<std::string> names;
        for (const fs::directory_entry& e : fs::directory_iterator(dir.path())) names.push_back(e.path().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    const std::vector<std::string> before = listing();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options[0] + " " + c.options[1]);
        // A run that went on would last ten seconds before it failed. Photo mode's staging,
        // the set-up's last step before the first frame, shows how far it got.
        std::vector<std::string> args = {"pel_pc", disc, "--hidden", "--frames", "600", "--width", "320", "--height",
                                         "200", "--capture-settings", (dir / "capture.ini").string(), "--photo"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const test::RunResult r = test::run_host(args);
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(r.err.ends_with("Native engine: " + c.message + "\n")) << r.err;
        EXPECT_EQ(r.out.find("Photo mode: "), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("Photo saved"), std::string::npos);
        EXPECT_EQ(r.out.find("Native host: "), std::string::npos);
    }
    EXPECT_EQ(fs::file_size(kept), 4u);
    EXPECT_EQ(listing(), before);
}

// A folder on a read-only file system (a tmpfs mounted read-only, which root cannot
// write either) is refused at start-up with the system's reason, and one that takes
// a new file is left as it was.
TEST(CapturePaths, AReadOnlyFolderIsRefusedAtStartUp) {
    test::TempFolder dir;
    const std::string disc = test::write_demo_disc(dir);
    test::ScopedEnv env("LOCALAPPDATA", dir.path().string());
    test::SmallDisk read_only(dir / "ro", "ro,size=64k");
    if (!read_only.mounted) GTEST_SKIP() << "a read-only folder root cannot write needs a mount";
    const fs::path& ro = read_only.at;
    // Photo mode's staging comes after the check, before the first frame.
    std::vector<std::string> args = {"pel_pc",    disc,   "--hidden", "--frames", "600", "--width", "320",
                                     "--height",  "200",  "--capture-settings", (dir / "capture.ini").string(),
                                     "--photo",   "--capture", (ro / "a.bmp").string()};
    const test::RunResult r = test::run_host(args);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out.find("Photo mode: "), std::string::npos) << r.out;
    EXPECT_TRUE(r.err.ends_with("Native engine: Cannot write native frame capture: " + (ro / "a.bmp").string() +
                                ": Read-only file system\n"))
        << r.err;

    // A writable folder passes the check, which leaves nothing in it.
    const fs::path shots = dir / "shots";
    fs::create_directories(shots);
    args.back() = (shots / "a.bmp").string();
    args[4] = "2";
    const test::RunResult ok = test::run_host(args);
    ASSERT_EQ(ok.code, 0) << ok.err;
    EXPECT_NE(ok.out.find("Photo mode: "), std::string::npos) << ok.out;
    std::vector<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(shots)) names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"a.bmp"});
}

}  // namespace
}  // namespace pel
