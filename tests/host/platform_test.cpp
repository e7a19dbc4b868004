#include <gtest/gtest.h>

#include "host_test_support.h"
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

}  // namespace
}  // namespace pel
