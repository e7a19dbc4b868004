// The files a bounded window run is told to write must be new: an existing
// --capture, --photo-shot or --record path ends the run at start-up, untouched.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../host/demo_disc_file.h"
#include "../host/host_test_support.h"
#include "../host/run_host.h"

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
        {{"--photo-shot", (dir / "dangling").string()}, "Capture file already exists: " + (dir / "dangling").string()},
        {{"--record", kept.string()}, "Recording failed: " + kept.string() + ": File exists"},
        {{"--capture", too_long}, "Cannot write native frame capture: " + too_long + ": File name too long"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options[0]);
        std::vector<std::string> args = {"pel_pc", disc, "--hidden", "--frames", "2", "--width", "320", "--height",
                                         "200", "--capture-settings", (dir / "capture.ini").string()};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const test::RunResult r = test::run_host(args);
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(r.err.ends_with("Native engine: " + c.message + "\n")) << r.err;
        EXPECT_EQ(r.out.find("Photo saved"), std::string::npos);
    }
    EXPECT_EQ(fs::file_size(kept), 4u);
    EXPECT_FALSE(fs::exists(dir / "nowhere"));
}

}  // namespace
}  // namespace pel
