// The driver with --pilot: the plan is checked when the window run is set up.
#include <gtest/gtest.h>

#include "tests/host/demo_disc_file.h"
#include "tests/host/host_test_support.h"
#include "tests/host/run_host.h"

namespace pel {
namespace {

TEST(PilotRun, RefusedPlansEndTheRun) {
    test::TempFolder dir;
    test::ScopedEnv env("LOCALAPPDATA", dir.path().string());
    const std::string disc = test::write_demo_disc(dir);
    struct Row {
        const char* plan;
        const char* err;
    };
    const Row rows[] = {
        {"walk:10", "Native engine: Pellamore pilot actions are combat, tour and idle\n"},
        {"", "Native engine: Empty pilot plan\n"},
        {"seed:nan,tour", "Native engine: invalid stof argument\n"},
        {"tour:3601", "Native engine: Pilot step needs 0-3600 seconds\n"},
    };
    for (const Row& r : rows) {
        const test::RunResult res = test::run_host({"pel_pc", disc, "--level", "/WAD/01.WAD", "--pilot", r.plan, "--hidden"});
        EXPECT_EQ(res.code, 1) << r.plan;
        // The level load's own notes come first.
        EXPECT_TRUE(res.err.ends_with(r.err)) << res.err;
        EXPECT_EQ(res.out.find("Pilot: "), std::string::npos);
    }
    // An inspecting run ends before the window run and never reads the plan.
    const test::RunResult inspect = test::run_host({"pel_pc", disc, "--pilot", "walk:10", "--inspect"});
    EXPECT_EQ(inspect.code, 0) << inspect.err;
}

}  // namespace
}  // namespace pel
