// The program as a player starts it: `tools/dev.sh play` on a disc image of their own,
// and pel_pc installed into a prefix and run from another working folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "../host/demo_disc_file.h"
#include "../host/host_test_support.h"

namespace pel {
namespace {

struct ShellRun {
    std::string code, out, err;
};

std::string in_quotes(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

// Runs the shell command in the folder, bounded, its output kept in `dir`.
ShellRun run_shell_in(const test::TempFolder& dir, const std::filesystem::path& folder, const std::string& command) {
    const std::string line = "cd " + in_quotes(folder) + " && timeout 120 " + command + " > " + in_quotes(dir / "run.out") +
                             " 2> " + in_quotes(dir / "run.err") + "; echo $? > " + in_quotes(dir / "run.code");
    EXPECT_EQ(std::system(line.c_str()), 0) << line;
    return {test::read_text(dir / "run.code"), test::read_text(dir / "run.out"), test::read_text(dir / "run.err")};
}

// Every file below the folder, as paths relative to it.
std::set<std::string> files_below(const std::filesystem::path& folder) {
    std::set<std::string> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
        if (!e.is_directory()) out.insert(std::filesystem::relative(e.path(), folder).string());
    return out;
}

constexpr const char* kBoundedRun = " --level /WAD/01.WAD --frames 30 --hidden";

TEST(DevShPlay, PlaysTheImageGivenFirstNamedFromTheCallersFolder) {
    test::TempFolder dir;
    // A disc without the boot executable, then a copy of the demo disc in a folder of the caller's.
    test::write_demo_disc(dir, [](authoring::DemoDisc& d) { test::remove_file(d, "/ZORQ_512.01"); });
    std::filesystem::rename(dir / "demo.iso", dir / "other.iso");
    std::filesystem::create_directories(dir / "discs");
    std::filesystem::rename(test::write_demo_disc(dir), dir / "discs" / "my disc.iso");
    struct Case {
        std::string image;
        const char* code;
        const char* printed;  // in the output, or the whole of standard error on failure
    };
    const Case cases[] = {
        {"discs/my disc.iso", "0\n", "Native host: 30 frames in "},
        {(dir / "other.iso").string(), "1\n",
         "Native engine: Initial native target is Pellamore PS2 USA (ZORQ-51201)\n"},
        {"discs/my disk.iso", "1\n", "tools/dev.sh play: no such disc image file: discs/my disk.iso\n"},
        {"discs", "1\n", "tools/dev.sh play: no such disc image file: discs\n"},
    };
    // The tree this test was built in is played as it is, neither installed into nor rebuilt.
    const std::string env = "env PEL_BUILD_DIR=" + in_quotes(PEL_BUILD_DIR) + " LOCALAPPDATA=" +
                            in_quotes(dir / "settings") + " SDL_AUDIODRIVER=dummy ";
    const std::string dev_sh = in_quotes(std::filesystem::path(PEL_SOURCE_DIR) / "tools" / "dev.sh");
    // pel_pc runs in the caller's folder: a relative path among the options names a file there.
    const std::string shot = dir.path().filename().string() + ".bmp";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.image);
        const ShellRun r = run_shell_in(dir, dir.path(), env + dev_sh + " play " + in_quotes(c.image) + kBoundedRun +
                                                             " --capture '" + shot + "'");
        EXPECT_EQ(r.code, c.code) << r.err;
        if (r.code == "0\n")
            EXPECT_NE(r.out.find(c.printed), std::string::npos) << r.out;
        else
            EXPECT_EQ(r.err, c.printed);
    }
    EXPECT_TRUE(std::filesystem::is_regular_file(dir / shot));
    EXPECT_FALSE(std::filesystem::remove(std::filesystem::path(PEL_SOURCE_DIR) / shot));
}

TEST(InstalledProgram, RunsAloneInItsPrefixFromAnotherWorkingFolder) {
    test::TempFolder dir;
    const std::filesystem::path prefix = dir / "prefix", work = dir / "work";
    const ShellRun install = run_shell_in(dir, dir.path(), in_quotes(PEL_CMAKE) + " --install " +
                                                               in_quotes(PEL_BUILD_DIR) + " --prefix " + in_quotes(prefix));
    ASSERT_EQ(install.code, "0\n") << install.err;
    EXPECT_EQ(files_below(prefix), std::set<std::string>{"bin/pel_pc"});

    std::filesystem::create_directories(work);
    std::filesystem::rename(test::write_demo_disc(dir), work / "demo.iso");
    const std::string program = in_quotes(prefix / "bin" / "pel_pc");
    const ShellRun help = run_shell_in(dir, work, program + " --help");
    EXPECT_EQ(help.code, "0\n") << help.err;
    EXPECT_EQ(help.out.rfind("pel_pc <Pellamore USA.iso> ", 0), 0u) << help.out;

    // The interface's fallback font is found (else its message goes to standard error).
    const ShellRun run = run_shell_in(dir, work,
                                      "env LOCALAPPDATA=" + in_quotes(dir / "settings") + " " + program + " demo.iso" +
                                          kBoundedRun);
    EXPECT_EQ(run.code, "0\n") << run.err;
    EXPECT_NE(run.out.find("Native host: 30 frames in "), std::string::npos) << run.out;
    EXPECT_EQ(run.err.find("Interface font"), std::string::npos) << run.err;
    EXPECT_EQ(files_below(work), std::set<std::string>{"demo.iso"});
    EXPECT_EQ(files_below(prefix), std::set<std::string>{"bin/pel_pc"});
}

}  // namespace
}  // namespace pel
