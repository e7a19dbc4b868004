#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "host_test_support.h"
#include "platform/file_read.h"
#include "platform/file_replace.h"
#include "platform/process.h"

namespace pel {
namespace {

TEST(Platform, ExecutablePathAndTime) {
    const std::string exe = platform::executable_path();
    ASSERT_FALSE(exe.empty());
    EXPECT_TRUE(std::filesystem::path(exe).is_absolute());
    EXPECT_EQ(std::filesystem::path(exe).filename(), "pel_host_tests");
    const auto t = platform::file_write_time(exe);
    ASSERT_TRUE(t.has_value());
    EXPECT_GE(t->year, 2000u);
    EXPECT_TRUE(t->month >= 1 && t->month <= 12 && t->day >= 1 && t->day <= 31);
    EXPECT_TRUE(t->hour < 24 && t->minute < 60 && t->second <= 60);
    EXPECT_FALSE(platform::file_write_time(exe + ".absent").has_value());
}

TEST(Platform, ReplaceFile) {
    test::TempFolder dir;
    const std::string target = (dir / "t.ini").string(), temp = (dir / "t.ini.tmp").string();
    test::write_text(target, "old");
    EXPECT_EQ(platform::replace_file(target, temp, "new contents"), platform::ReplaceResult::replaced);
    EXPECT_EQ(test::read_text(target), "new contents");
    EXPECT_FALSE(std::filesystem::exists(temp));

    // A failed rename keeps the target and removes the temporary file.
    std::filesystem::create_directories(dir / "d.ini/x");
    const std::string folder_target = (dir / "d.ini").string();
    EXPECT_EQ(platform::replace_file(folder_target, temp, "b"), platform::ReplaceResult::replace_failed);
    EXPECT_FALSE(std::filesystem::exists(temp));

    EXPECT_EQ(platform::replace_file(target, (dir / "no/such/t.tmp").string(), "c"),
              platform::ReplaceResult::write_failed);
    EXPECT_EQ(test::read_text(target), "new contents");
}

TEST(Platform, ReplaceFileNeverWritesThroughATakenTemporaryName) {
    test::TempFolder dir;
    const std::string target = (dir / "t.ini").string(), temp = target + ".tmp";
    test::write_text(dir / "victim", "victim");
    test::write_text(target, "old");
    struct Row { const char* what; std::function<void()> plant; };
    const Row rows[] = {
        {"a link to another file", [&] { std::filesystem::create_symlink(dir / "victim", temp); }},
        {"a dangling link", [&] { std::filesystem::create_symlink(dir / "made-by-the-link", temp); }},
        {"a file", [&] { test::write_text(temp, "stale"); }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        r.plant();
        std::string used;
        ASSERT_EQ(platform::replace_file(target, temp, "new", &used), platform::ReplaceResult::replaced);
        EXPECT_NE(used, temp);
        EXPECT_EQ(used.substr(0, temp.size()), temp);
        EXPECT_FALSE(std::filesystem::exists(used));
        EXPECT_EQ(test::read_text(target), "new");
        EXPECT_FALSE(std::filesystem::is_symlink(target));
        EXPECT_EQ(test::read_text(dir / "victim"), "victim");
        EXPECT_FALSE(std::filesystem::exists(dir / "made-by-the-link"));
        std::filesystem::remove(temp);
    }
}

TEST(Platform, ReadRegularFileOnly) {
    test::TempFolder dir;
    std::string out = "stale";
    test::write_text(dir / "f", "abc");
    EXPECT_EQ(platform::read_regular_file((dir / "f").string(), 3, out), platform::ReadResult::read);
    EXPECT_EQ(out, "abc");
    EXPECT_EQ(platform::read_regular_file((dir / "f").string(), 2, out), platform::ReadResult::too_large);
    EXPECT_EQ(out, "");
    EXPECT_EQ(platform::read_regular_file((dir / "absent").string(), 9, out), platform::ReadResult::unreadable);
    EXPECT_EQ(platform::read_regular_file(dir.path().string(), 9, out), platform::ReadResult::not_regular);
    // Endless and blocking sources are refused without a read.
    EXPECT_EQ(platform::read_regular_file("/dev/zero", 9, out), platform::ReadResult::not_regular);
    const auto fifo = dir / "fifo";
    ASSERT_EQ(std::system(("mkfifo " + fifo.string()).c_str()), 0);
    EXPECT_EQ(platform::read_regular_file(fifo.string(), 9, out), platform::ReadResult::not_regular);
}

}  // namespace
}  // namespace pel
