// The settings files against planted links, endless or blocking inputs,
// injected lines and writers killed part-way.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <random>
#include <thread>

#include "session/display_settings.h"
#include "session/hero_import_settings.h"
#include "session/pause_options_file.h"
#include "session/play_style_settings.h"
#include "session/setting_text.h"
#include "session/settings_file.h"
#include "session/settings_path.h"
#include "tests/host/host_test_support.h"

namespace pel {
namespace {

using test::TempFolder;

// One settings file: writes version 0 or 1 of its record, and tells whether the
// record read back is the default one.
struct SettingsKind {
    const char* name;
    std::function<bool(const std::filesystem::path&, int)> write;
    std::function<bool(const std::filesystem::path&)> reads_defaults;
};

const std::vector<SettingsKind>& settings_kinds() {
    static const std::vector<SettingsKind> kinds = {
        {"display",
         [](const std::filesystem::path& p, int v) {
             std::string error;
             return write_display_settings(p, v ? DisplaySettings{2560, 1440, 144, true} : DisplaySettings{1280, 720, 30, false},
                                           &error);
         },
         [](const std::filesystem::path& p) { return read_display_settings(p) == DisplaySettings{}; }},
        {"play-style",
         [](const std::filesystem::path& p, int v) {
             PlayStyleSettings s;
             s.strafe = v == 1;
             s.gnv_wrench = v ? 122 : 118;
             s.presentation.gamma = v ? 1.5f : 0.75f;
             std::string error;
             return write_play_style_settings(p, s, &error);
         },
         [](const std::filesystem::path& p) {
             const PlayStyleSettings s = read_play_style_settings(p);
             return s.strafe && s.gnv_wrench == 0;
         }},
        {"hero-import",
         [](const std::filesystem::path& p, int v) {
             HeroImportSettings s;
             s.model = v ? "gnv" : "bkl";
             s.iso_gnv = v ? "/discs/garnavel.iso" : "/other/path/of/the/disc.iso";
             s.skin = v ? 4 : 2;
             std::string error;
             return write_hero_import_settings(p, s, &error);
         },
         [](const std::filesystem::path& p) { return read_hero_import_settings(p) == HeroImportSettings{}; }},
        {"pause options",
         [](const std::filesystem::path& p, int v) {
             PauseOptions o;
             o.music = v ? 3 : 10;
             o.subtitles = v == 1;
             return write_pause_options(p, o);
         },
         [](const std::filesystem::path& p) { return pause_options_equal(read_pause_options(p), PauseOptions{}); }},
    };
    return kinds;
}

TEST(SettingsSafety, PlantedLinksRedirectNoWrite) {
    for (const SettingsKind& kind : settings_kinds()) {
        SCOPED_TRACE(kind.name);
        TempFolder dir;
        const auto path = dir / "settings.ini";
        test::write_text(dir / "victim", "victim");
        // A link under the temporary name, and the settings file itself a link.
        std::filesystem::create_symlink(dir / "victim", settings_temp_path(path));
        ASSERT_TRUE(kind.write(path, 1));
        EXPECT_EQ(test::read_text(dir / "victim"), "victim");
        EXPECT_FALSE(std::filesystem::is_symlink(path));
        EXPECT_FALSE(kind.reads_defaults(path));

        std::filesystem::remove(path);
        std::filesystem::create_symlink(dir / "victim", path);
        ASSERT_TRUE(kind.write(path, 0));
        EXPECT_EQ(test::read_text(dir / "victim"), "victim");
        EXPECT_FALSE(std::filesystem::is_symlink(path));
    }
}

// A settings file the user made private stays so through the next save.
TEST(SettingsSafety, ASavedFileKeepsItsPermissions) {
    namespace fs = std::filesystem;
    for (const SettingsKind& kind : settings_kinds()) {
        SCOPED_TRACE(kind.name);
        TempFolder dir;
        const auto path = dir / "settings.ini";
        ASSERT_TRUE(kind.write(path, 0));
        fs::permissions(path, fs::perms(0600));
        ASSERT_TRUE(kind.write(path, 1));
        EXPECT_FALSE(kind.reads_defaults(path));
        EXPECT_EQ(fs::status(path).permissions(), fs::perms(0600));
    }
}

TEST(SettingsSafety, ReadsAreBounded) {
    TempFolder dir;
    const auto fifo = dir / "fifo";
    ASSERT_EQ(std::system(("mkfifo " + fifo.string()).c_str()), 0);
    // Endless and blocking sources give the defaults without a read.
    for (const SettingsKind& kind : settings_kinds()) {
        SCOPED_TRACE(kind.name);
        EXPECT_TRUE(kind.reads_defaults("/dev/zero"));
        EXPECT_TRUE(kind.reads_defaults(fifo));
        EXPECT_TRUE(kind.reads_defaults(dir.path()));
    }

    // A file past 1 MiB, or with a line past 64 KiB, does not parse.
    const std::string good = "width=1280\n";
    struct Row { const char* what; std::string text; bool parses; };
    const Row rows[] = {
        {"1 MiB", good + std::string(kMaxSettingsFileBytes - good.size(), '\n'), true},
        {"1 MiB and a byte", good + std::string(kMaxSettingsFileBytes - good.size() + 1, '\n'), false},
        {"a 64 KiB line", good + std::string(kMaxSettingsLineBytes, 'x') + "\n", true},
        {"a longer line", good + std::string(kMaxSettingsLineBytes + 1, 'x') + "\n", false},
        {"a longer last line", good + std::string(kMaxSettingsLineBytes + 1, 'x'), false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        test::write_text(dir / "display.ini", r.text);
        EXPECT_EQ(read_display_settings(dir / "display.ini").width, r.parses ? 1280u : 1920u);
    }
}

// An editor's UTF-8 byte-order mark before the first key does not hide it.
TEST(SettingsSafety, ALeadingByteOrderMarkIsSkipped) {
    const std::string bom = "\xEF\xBB\xBF";
    const DisplaySettings display = test::read_from_text(bom + "width=800\nheight=600\n", read_display_settings);
    EXPECT_EQ(display.width, 800u);
    EXPECT_EQ(display.height, 600u);
    EXPECT_FALSE(test::read_from_text(bom + "strafe=0\n", read_play_style_settings).strafe);
    EXPECT_EQ(test::read_from_text(bom + "skin=4\n", read_hero_import_settings).skin, 4);
    EXPECT_EQ(test::read_from_text(bom + "music=3\n", read_pause_options).music, 3);
}

TEST(SettingsSafety, ControlCharactersNeverReachAFile) {
    const std::string message = std::string(": ") + kControlCharacterMessage;
    // The writer refuses such a record and leaves the old file.
    TempFolder dir;
    const auto path = dir / "vandrel.ini";
    HeroImportSettings s;
    s.iso_gnv = "/isos/g=h.iso";
    s.skimboots = "caf\xc3\xa9";  // UTF-8 is no control character
    std::string error;
    ASSERT_TRUE(write_hero_import_settings(path, s, &error));
    EXPECT_EQ(read_hero_import_settings(path), s);
    const std::string before = test::read_text(path);
    HeroImportSettings injected = s;
    injected.iso_gnv = "/x.iso\nmodel=gnv";
    EXPECT_FALSE(write_hero_import_settings(path, injected, &error));
    EXPECT_EQ(error, "cannot write " + path.string() + message);
    EXPECT_EQ(test::read_text(path), before);

    // The reader ignores a value that holds one; the rest of the file stands.
    test::write_text(path, "model=gnv\nskimboots=a\x1b[2Jb\niso_bkl=/b.iso\n");
    const HeroImportSettings read = read_hero_import_settings(path);
    EXPECT_EQ(read.model, "gnv");
    EXPECT_EQ(read.skimboots, "");
    EXPECT_EQ(read.iso_bkl, "/b.iso");
}

// Writes each settings file from children killed at random moments: the file is
// always the whole old or the whole new record, and a completed write leaves no
// temporary file behind.
class KilledWriter : public testing::TestWithParam<int> {};

TEST_P(KilledWriter, NeverTearsTheFile) {
    constexpr int kWrites = 1000;
    std::mt19937 random(20261215);
    {
        const SettingsKind& kind = settings_kinds()[static_cast<std::size_t>(GetParam())];
        // A writer killed part-way leaves what reached the page cache, on a disk as in memory;
        // in memory its fsyncs do not wait on the disk a thousand times.
        TempFolder dir(test::memory_temp_base());
        const auto path = dir / "settings.ini";
        std::string contents[2];
        for (int v = 0; v < 2; ++v) {
            ASSERT_TRUE(kind.write(path, v));
            contents[v] = test::read_text(path);
        }
        ASSERT_NE(contents[0], contents[1]);

        // How long a child takes to write, so that the kills spread over the write.
        using Clock = std::chrono::steady_clock;
        const auto start = Clock::now();
        for (int i = 0; i < 10; ++i)
            ASSERT_EQ(platform::wait_child(platform::start_child([&] { return kind.write(path, i % 2) ? 0 : 3; })), 0);
        const auto span = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count() / 10;
        std::uniform_int_distribution<long> delay(0, std::max<long>(1, span));

        int completed = 0, killed_old = 0, killed_new = 0, torn = 0;
        int current = 1;
        for (int i = 0; i < kWrites; ++i) {
            const int next = 1 - current;
            const platform::ChildProcess child =
                platform::start_child([&] { return kind.write(path, next) ? 0 : 3; });
            ASSERT_GT(child.pid, 0);
            std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
            platform::kill_child(child);
            const int code = platform::wait_child(child);
            const std::string now = test::read_text(path);
            std::vector<std::filesystem::path> others;
            for (const auto& e : std::filesystem::directory_iterator(dir.path()))
                if (e.path() != path) others.push_back(e.path());
            if (code == 0) {
                ++completed;
                EXPECT_TRUE(others.empty()) << "a completed write left " << others.front();
            }
            for (const auto& p : others) std::filesystem::remove(p);  // left by a killed writer
            if (now == contents[next]) {
                current = next;
                if (code != 0) ++killed_new;
            } else if (now == contents[current]) {
                EXPECT_NE(code, 0) << "a completed write kept the old contents";
                ++killed_old;
            } else {
                ++torn;
            }
        }
        EXPECT_EQ(torn, 0);
        std::printf("%s: %d writes, %d completed, %d killed before the replace, %d killed after it, %d torn\n",
                    kind.name, kWrites, completed, killed_old, killed_new, torn);
    }
}

// One test per file, so that they run side by side.
INSTANTIATE_TEST_SUITE_P(SettingsSafety, KilledWriter, testing::Range(0, 4));

}  // namespace
}  // namespace pel
