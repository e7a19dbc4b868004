/*
 * Checks how capture settings are trimmed, given defaults, read from key=value text and written
 * back. The reading tests put a small file in the temporary folder, load it and compare the
 * record; the saving tests look at the bytes, permissions or link left at the path and load it
 * again. File names carry the process id, so two runs at once stay apart. The default folder
 * depends on HOME and XDG_CONFIG_HOME, which belong to the whole process, so the test that changes
 * them puts them back.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "capture/capture_settings.h"
#include "platform/environment.h"
#include "platform/process.h"

namespace pel {
namespace {

// Only builds the path and creates nothing. The same name gives the same path throughout a run,
// which lets a test reach its file again by name, but two tests must not share a name if they
// could overlap.
std::filesystem::path temp_file(const std::string& name) {
    return std::filesystem::temp_directory_path() /
           ("pel_capture_settings_" + std::to_string(platform::process_id()) + "_" + name);
}

// The stream is a temporary that closes at the end of its statement, so the contents are written
// out before the path is returned. Binary mode keeps \r\n and the byte order mark as given.
std::filesystem::path write_file(const std::string& name, const std::string& contents) {
    const std::filesystem::path path = temp_file(name);
    std::ofstream(path, std::ios::binary) << contents;
    return path;
}

// A file that cannot be opened reads as an empty string, so a missing file shows up as a mismatch
// in the caller's comparison.
std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(CaptureSettings, TrimsTrailingCarriageReturnsBlanksAndTabsAndLeadingBlanks) {
    EXPECT_EQ(trim_setting(" \tultra \r\r\t"), "ultra");
    EXPECT_EQ(trim_setting("a b"), "a b");
    EXPECT_EQ(trim_setting("\r\nx"), "\r\nx");  // leading CR and LF stay
    // Here nothing follows the carriage return, so it counts as trailing and goes, although the
    // same character stays in front of text.
    EXPECT_EQ(trim_setting(" \t\r"), "");
}

TEST(CaptureSettings, DefaultFolderIsTheVideosFolderOrTheWorkingDirectorysCaptures) {
    // Kept as optionals, so a variable that was unset before the test is unset again afterwards
    // and not left as an empty string.
    const auto home = platform::environment_variable("HOME");
    const auto config = platform::environment_variable("XDG_CONFIG_HOME");
    const std::filesystem::path dir = temp_file("xdg");
    std::filesystem::create_directories(dir);
    // The folder is named Filme and not Videos, so the first check can pass only if this file is
    // read, its comment line skipped and $HOME replaced by /home/tester.
    std::ofstream(dir / "user-dirs.dirs") << "# comment\nXDG_VIDEOS_DIR=\"$HOME/Filme\"\n";
    platform::set_environment_variable("XDG_CONFIG_HOME", dir.string());
    platform::set_environment_variable("HOME", "/home/tester");
    EXPECT_EQ(default_capture_folder("Pellamore"), std::filesystem::path("/home/tester/Filme/Pellamore"));
    // With the file gone, the fallback is Videos under HOME; with HOME unset as well, it is
    // captures under the working directory. The application's name is the last part in all three.
    std::filesystem::remove(dir / "user-dirs.dirs");
    EXPECT_EQ(default_capture_folder("Pellamore"), std::filesystem::path("/home/tester/Videos/Pellamore"));
    platform::set_environment_variable("HOME", std::nullopt);
    platform::set_environment_variable("XDG_CONFIG_HOME", std::nullopt);
    EXPECT_EQ(default_capture_folder("Pellamore"), std::filesystem::current_path() / "captures" / "Pellamore");
    // The EXPECT checks above do not end the test when they fail, so these lines still run and
    // later tests see the original environment.
    platform::set_environment_variable("HOME", home);
    platform::set_environment_variable("XDG_CONFIG_HOME", config);
    std::filesystem::remove_all(dir);
}

TEST(CaptureSettings, MissingFileGivesTheDefaults) {
    const CaptureSettings s = load_capture_settings(temp_file("absent.ini"), "Pellamore");
    CaptureSettings want;
    // This default depends on the environment and the application's name, so it is worked out here
    // for the expected record.
    want.folder = default_capture_folder("Pellamore");
    EXPECT_EQ(s, want);
}

TEST(CaptureSettings, LinesReadAsTheFileRulesSay) {
    struct Case {
        const char* text;
        // A plain function pointer, so the lambdas in the table cannot capture anything and must
        // name the application themselves.
        void (*check)(const CaptureSettings&);
    };
    // The last line for a key wins, even when its value is not an allowed one: fps=45 after 30
    // gives the default 60, and height=900 gives 0. A number that cannot be read, such as abc or
    // 99999999999, leaves the earlier 30 in place. JPEG quality is held to 50..100, and -1 ends at
    // 100. Keys and words must match in case. Of the values tried for audio, only 0 turns it off.
    const Case cases[] = {
        {"quality = ultra \r\n", [](const CaptureSettings& s) { EXPECT_EQ(s.quality, 3u); }},
        {"quality=low\nquality=medium\n", [](const CaptureSettings& s) { EXPECT_EQ(s.quality, 1u); }},
        {"quality=low\nquality=High\n", [](const CaptureSettings& s) { EXPECT_EQ(s.quality, 2u); }},
        {"Quality=low\n", [](const CaptureSettings& s) { EXPECT_EQ(s.quality, 2u); }},
        {"fps=30\n", [](const CaptureSettings& s) { EXPECT_EQ(s.fps, 30u); }},
        {"\xEF\xBB\xBF" "fps=30\n", [](const CaptureSettings& s) { EXPECT_EQ(s.fps, 30u); }},
        {"fps=30\nfps=45\n", [](const CaptureSettings& s) { EXPECT_EQ(s.fps, 60u); }},
        {"fps=30\nfps=abc\n", [](const CaptureSettings& s) { EXPECT_EQ(s.fps, 30u); }},
        {"fps= +30fps\n", [](const CaptureSettings& s) { EXPECT_EQ(s.fps, 30u); }},
        {"fps=30\nfps=99999999999\n", [](const CaptureSettings& s) { EXPECT_EQ(s.fps, 30u); }},
        {"height=1080\n", [](const CaptureSettings& s) { EXPECT_EQ(s.height, 1080u); }},
        {"height=1440\nheight=900\n", [](const CaptureSettings& s) { EXPECT_EQ(s.height, 0u); }},
        {"jpeg_quality=10\n", [](const CaptureSettings& s) { EXPECT_EQ(s.jpeg_quality, 50u); }},
        {"jpeg_quality=250\n", [](const CaptureSettings& s) { EXPECT_EQ(s.jpeg_quality, 100u); }},
        {"jpeg_quality=75\n", [](const CaptureSettings& s) { EXPECT_EQ(s.jpeg_quality, 75u); }},
        {"jpeg_quality=-1\n", [](const CaptureSettings& s) { EXPECT_EQ(s.jpeg_quality, 100u); }},
        {"audio=false\n", [](const CaptureSettings& s) { EXPECT_TRUE(s.audio); }},
        {"audio=0\nhide_overlays=0\n",
         [](const CaptureSettings& s) {
             EXPECT_FALSE(s.audio);
             EXPECT_FALSE(s.hide_overlays);
         }},
        {"audio=0\naudio=\n", [](const CaptureSettings& s) { EXPECT_TRUE(s.audio); }},
        {"screenshot_format=jpg\n", [](const CaptureSettings& s) { EXPECT_EQ(s.screenshot_format, "jpg"); }},
        {"screenshot_format=JPG\n", [](const CaptureSettings& s) { EXPECT_EQ(s.screenshot_format, "png"); }},
        {"#folder=/x\n",
         [](const CaptureSettings& s) { EXPECT_EQ(s.folder, default_capture_folder("Pellamore")); }},
        {"folder=\n", [](const CaptureSettings& s) { EXPECT_EQ(s.folder, default_capture_folder("Pellamore")); }},
        {"folder= /tmp/a=b \n", [](const CaptureSettings& s) { EXPECT_EQ(s.folder, std::filesystem::path("/tmp/a=b")); }},
        {"fps 30\naudio\n0\n\n",
         [](const CaptureSettings& s) {
             // The value must follow = on the key's own line: "audio" with "0" on the next line
             // changes nothing.
             EXPECT_EQ(s.fps, 60u);
             EXPECT_TRUE(s.audio);
         }},
    };
    for (const Case& c : cases) {
        // The checks inside the lambdas do not know their case, so the trace adds its text to a
        // failure message.
        SCOPED_TRACE(c.text);
        const auto path = write_file("case.ini", c.text);
        c.check(load_capture_settings(path, "Pellamore"));
        std::filesystem::remove(path);
    }
}

TEST(CaptureSettings, WrittenFileReadsBackToTheSameRecord) {
    CaptureSettings s;
    s.folder = "/tmp/caps/Pellamore";
    EXPECT_TRUE(save_capture_settings(temp_file("defaults.ini"), s));
    // The bytes are fixed, including the order of the keys. Quality is stored as a number in the
    // record but written as a word, and the flags are written as 1 or 0.
    EXPECT_EQ(read_file(temp_file("defaults.ini")),
              "# Capture settings (F9 record, F11 settings, F12 screenshot)\n"
              "folder=/tmp/caps/Pellamore\n"
              "quality=high\nfps=60\nheight=0\naudio=1\nhide_overlays=1\nscreenshot_format=png\njpeg_quality=92\n");
    // The other application name shows that a folder in the file wins: a default folder would end
    // in Other.
    EXPECT_EQ(load_capture_settings(temp_file("defaults.ini"), "Other"), s);

    // Every field now differs from its default, so one that is not written or not read back falls
    // to the default and breaks the comparison. The folder also carries a letter outside ASCII.
    s.folder = "/tmp/caps/Überfolder";
    s.quality = 3;
    s.fps = 30;
    s.height = 1440;
    s.audio = false;
    s.hide_overlays = false;
    s.screenshot_format = "jpg";
    s.jpeg_quality = 50;
    EXPECT_TRUE(save_capture_settings(temp_file("changed.ini"), s));
    EXPECT_EQ(load_capture_settings(temp_file("changed.ini"), "Other"), s);
    std::filesystem::remove(temp_file("defaults.ini"));
    std::filesystem::remove(temp_file("changed.ini"));
}

TEST(CaptureSettings, WriteIntoAMissingFolderFails) {
    // Saving does not create the parent folder; it reports false and leaves nothing behind.
    EXPECT_FALSE(save_capture_settings(temp_file("no_such_folder") / "x.ini", CaptureSettings{}));
    EXPECT_FALSE(std::filesystem::exists(temp_file("no_such_folder")));
}

// Only a regular file of at most 1 MiB is read: a FIFO, a link to a device and a
// huge file give the defaults at once, without waiting or reading without end.
TEST(CaptureSettings, OnlyABoundedRegularFileIsRead) {
    // Opening a FIFO for reading normally waits for a writer, and none comes here, so a loader
    // that simply opened the path would hang the test.
    const std::filesystem::path fifo = temp_file("fifo.ini");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::filesystem::path zero = temp_file("zero.ini");
    std::filesystem::create_symlink("/dev/zero", zero);
    const std::filesystem::path random = temp_file("random.ini");
    std::filesystem::create_symlink("/dev/urandom", random);
    // The setting stands first and the padding forms a comment line, so a file that is wrongly
    // read gives 30 and one that is refused gives the default 60.
    std::string big = "fps=30\n";
    // One byte over the limit, 1048577; the shortened copy below has exactly 1048576 and must
    // still be read.
    big.resize((1u << 20) + 1, '#');
    const std::filesystem::path large = write_file("large.ini", big);
    const std::filesystem::path just = write_file("just.ini", big.substr(0, 1u << 20));
    for (const auto& path : {fifo, zero, random, large}) {
        SCOPED_TRACE(path.string());
        EXPECT_EQ(load_capture_settings(path, "Pellamore").fps, 60u);
    }
    EXPECT_EQ(load_capture_settings(just, "Pellamore").fps, 30u);
    // Removing a symbolic link takes away the link itself, not the device it names.
    for (const auto& path : {fifo, zero, random, large, just}) std::filesystem::remove(path);
}

// A settings file the user made private stays so through the next save.
TEST(CaptureSettings, ASavedFileKeepsItsPermissions) {
    const std::filesystem::path path = write_file("private.ini", "fps=30\n");
    // Set explicitly, because the mode of a newly created file depends on the umask. Saving puts a
    // new file at the path, so the old mode has to be carried over to it.
    std::filesystem::permissions(path, std::filesystem::perms(0600));
    CaptureSettings s;
    s.fps = 60;
    ASSERT_TRUE(save_capture_settings(path, s));
    EXPECT_EQ(load_capture_settings(path, "Pellamore").fps, 60u);
    EXPECT_EQ(std::filesystem::status(path).permissions(), std::filesystem::perms(0600));
    std::filesystem::remove(path);
}

// Saving replaces a link at the path by the new file: what it pointed to stays as it was.
TEST(CaptureSettings, SavingReplacesALinkAndLeavesItsTargetAlone) {
    const std::filesystem::path target = write_file("target.ini", "fps=30\n");
    const std::filesystem::path link = temp_file("link.ini");
    std::filesystem::create_symlink(target, link);
    CaptureSettings s;
    s.folder = "/tmp/caps";
    ASSERT_TRUE(save_capture_settings(link, s));
    EXPECT_FALSE(std::filesystem::is_symlink(link));
    EXPECT_EQ(load_capture_settings(link, "Pellamore"), s);
    EXPECT_EQ(read_file(target), "fps=30\n");
    // Adds one for each entry whose name starts with link.ini, so a leftover such as link.ini with
    // a suffix would make it 2. The saved file itself is the one expected.
    std::size_t left = 0;  // no temporary file beside them
    for (const auto& e : std::filesystem::directory_iterator(target.parent_path()))
        left += e.path().filename().string().rfind(link.filename().string(), 0) == 0;
    EXPECT_EQ(left, 1u);
    std::filesystem::remove(link);
    std::filesystem::remove(target);
}

}  // namespace
}  // namespace pel
