#include <gtest/gtest.h>

#include "host/run.h"
#include "host/usage.h"
#include "host_test_support.h"

namespace pel {
namespace {

struct Result {
    int code;
    std::string out, err;
};

Result run_host(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int code = host_main(static_cast<int>(argv.size()), argv.data());
    Result r{code, testing::internal::GetCapturedStdout(), testing::internal::GetCapturedStderr()};
    return r;
}

TEST(Run, UsageAndExitCodes) {
    test::TempFolder dir;
    test::ScopedEnv env("LOCALAPPDATA", dir.path().string());

    const Result usage = run_host({"pel_pc"});
    EXPECT_EQ(usage.code, 2);
    EXPECT_EQ(usage.out, std::string(usage_text()) + "\n");
    EXPECT_EQ(usage.out.substr(0, 27), "pel_pc <Pellamore USA.iso> ");
    EXPECT_EQ(std::count(usage.out.begin(), usage.out.end(), '\n'), 12);
    EXPECT_NE(usage.out.find("\n   --record-height 720|1080|1440 --record-no-audio]"), std::string::npos);

    struct Row { std::vector<std::string> args; int code; const char* err; };
    const Row rows[] = {
        {{"pel_pc", "disc.iso", "--bogus"}, 1, "Native engine: Unknown native engine option\n"},
        {{"pel_pc", "disc.iso", "--frames"}, 1, "Native engine: Missing option value\n"},
        {{"pel_pc", "disc.iso", "--frames", "x"}, 1, "Native engine: invalid stoul argument\n"},
        {{"pel_pc", "disc.iso", "--width", "-1"}, 1, "Native engine: Invalid display dimensions or frame cap\n"},
    };
    for (const Row& r : rows) {
        const Result res = run_host(r.args);
        EXPECT_EQ(res.code, r.code) << r.err;
        EXPECT_EQ(res.err, r.err);
        EXPECT_EQ(res.out, "");
    }
    // Parsing writes no settings file.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(Run, SettingsFilesUnderLocalAppData) {
    test::TempFolder dir;
    test::ScopedEnv env("LOCALAPPDATA", dir.path().string());
    // An invalid size in the display file resets it, so the run starts with the defaults.
    test::write_text(dir / "Ostrel/Pellamore/display.ini", "width=100\n");
    EXPECT_EQ(run_host({"pel_pc", "disc.iso", "--inspect"}).code, 0);
    // A bad frame cap from the command line is refused after the file was read.
    test::write_text(dir / "Ostrel/Pellamore/display.ini", "fps=30\n");
    EXPECT_EQ(run_host({"pel_pc", "disc.iso", "--width", "100"}).code, 1);
}

}  // namespace
}  // namespace pel
