/*
 * Exercises the platform layer against the real operating system: links, pipes, device nodes,
 * signals and child processes are made in temporary folders, and the results are read back from
 * the file system, from exit codes or from what a child prints. The signal tests run their bodies
 * in death-test children, because a wrong answer there kills the process. Programs are started
 * either through run_piped, which collects output and exit code, or directly when the test must
 * act while the child is alive. Some tests change state the whole process shares, such as the
 * umask, environment variables and signal dispositions, so they rely on running one after another.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>

#include "host_test_support.h"
#include "platform/child_process.h"
#include "platform/file_read.h"
#include "platform/file_replace.h"
#include "platform/process.h"
#include "platform/quit_signals.h"
#include "platform/user_folders.h"

namespace pel {
namespace {

TEST(Platform, ExecutablePathAndTime) {
    const std::string exe = platform::executable_path();
    ASSERT_FALSE(exe.empty());
    EXPECT_TRUE(std::filesystem::path(exe).is_absolute());
    // Tied to the name of the test binary: renaming the build target means changing it here too.
    EXPECT_EQ(std::filesystem::path(exe).filename(), "pel_host_tests");
    const auto t = platform::file_write_time(exe);
    ASSERT_TRUE(t.has_value());
    EXPECT_GE(t->year, 2000u);
    EXPECT_TRUE(t->month >= 1 && t->month <= 12 && t->day >= 1 && t->day <= 31);
    // A second of 60 is let through for a leap second.
    EXPECT_TRUE(t->hour < 24 && t->minute < 60 && t->second <= 60);
    // A file that is not there gives an empty optional, not a date of zeros.
    EXPECT_FALSE(platform::file_write_time(exe + ".absent").has_value());
}

// A hang-up asks to quit; once the QuitSignals is gone the run is ending, and a hang-up
// then is ignored whether or not a quit was asked for (a terminal sends two).
TEST(PlatformDeathTest, AHangUpOnceTheRunIsEndingIsIgnored) {
    // The threadsafe style runs the test binary again for each child instead of only forking, so
    // the child starts without this process's threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const bool asked : {true, false}) {
        SCOPED_TRACE(asked ? "after a hang-up" : "after a run that ended by itself");
        // The child's exit code carries the verdict. The inner scope destroys the QuitSignals
        // before the flag is read, so quit_signalled has to outlive the object. The last hang-up
        // would kill the child under the default action, which ExitedWithCode does not accept;
        // code 3 means the flag did not match what was asked.
        EXPECT_EXIT(
            {
                {
                    const platform::QuitSignals signals;
                    if (asked) std::raise(SIGHUP);
                }
                const bool seen = platform::quit_signalled();
                std::raise(SIGHUP);
                std::exit(seen == asked ? 0 : 3);
            },
            testing::ExitedWithCode(0), "");
    }
}

// A signal ignored before the run (nohup, a background job's Ctrl+C) neither asks to quit
// nor ends the process, during the run or after it.
TEST(PlatformDeathTest, ASignalIgnoredBeforeTheRunStaysIgnored) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const int signal : {SIGHUP, SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        // SIG_IGN is set before the QuitSignals is made, as a parent such as nohup would leave it.
        // The signal is raised twice while the object lives and once after it. If one of the three
        // ends the child, it dies by a signal instead of with code 0, and code 3 means a quit was
        // recorded.
        EXPECT_EXIT(
            {
                std::signal(signal, SIG_IGN);
                {
                    const platform::QuitSignals signals;
                    std::raise(signal);
                    std::raise(signal);
                }
                const bool seen = platform::quit_signalled();
                std::raise(signal);
                std::exit(seen ? 3 : 0);
            },
            testing::ExitedWithCode(0), "");
    }
}

TEST(Platform, ReplaceFile) {
    test::TempFolder dir;
    // The temporary file sits beside its target, so the rename stays within one file system.
    const std::string target = (dir / "t.ini").string(), temp = (dir / "t.ini.tmp").string();
    test::write_text(target, "old");
    EXPECT_EQ(platform::replace_file(target, temp, "new contents"), platform::ReplaceResult::replaced);
    EXPECT_EQ(test::read_text(target), "new contents");
    EXPECT_FALSE(std::filesystem::exists(temp));

    // A failed rename keeps the target and removes the temporary file.
    std::filesystem::create_directories(dir / "d.ini/x");
    // The target is a folder with something in it. A file cannot be renamed over that, so the
    // write succeeds and only the last step fails.
    const std::string folder_target = (dir / "d.ini").string();
    EXPECT_EQ(platform::replace_file(folder_target, temp, "b"), platform::ReplaceResult::replace_failed);
    EXPECT_FALSE(std::filesystem::exists(temp));

    // The folder of the temporary name does not exist, so the failure comes at the writing step,
    // before the target is touched.
    EXPECT_EQ(platform::replace_file(target, (dir / "no/such/t.tmp").string(), "c"),
              platform::ReplaceResult::write_failed);
    // Still the text of the first call, neither "b" nor "c".
    EXPECT_EQ(test::read_text(target), "new contents");
}

// The new file takes the permission bits of the regular file it replaces; without one,
// or over a link, it is made as any new file is (0666 less the umask).
TEST(Platform, ReplaceFileKeepsThePermissionsOfTheFileReplaced) {
    namespace fs = std::filesystem;
    test::TempFolder dir;
    const fs::path target = dir / "t.ini";
    const std::string temp = target.string() + ".tmp";
    // Fixed so that the expected bits do not depend on the shell that starts the tests: 0666 less
    // 022 is 0644. The umask belongs to the whole process, so the old one is put back at the end.
    const mode_t mask = ::umask(022);
    const fs::perms made = fs::perms(0644);
    struct Row { const char* what; std::function<void()> before; fs::perms after; };
    // The order matters, as the rows share one target. The first row finds nothing and creates the
    // file; the later ones change the permissions of what the row before left behind.
    const Row rows[] = {
        {"no file", [] {}, made},
        {"0600", [&] { fs::permissions(target, fs::perms(0600)); }, fs::perms(0600)},
        {"0640", [&] { fs::permissions(target, fs::perms(0640)); }, fs::perms(0640)},
        {"read-only", [&] { fs::permissions(target, fs::perms(0444)); }, fs::perms(0444)},
        {"a link to a 0600 file",
         [&] {
             // The linked file is 0600 but 0644 is expected, which shows that the bits are not
             // taken through the link.
             test::write_text(dir / "linked", "linked");
             fs::permissions(dir / "linked", fs::perms(0600));
             // create_symlink fails on a name that exists, so the file of the row before has to go
             // first.
             fs::remove(target);
             fs::create_symlink(dir / "linked", target);
         },
         made},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        r.before();
        // The row's own name is the new content, so text left by an earlier row cannot pass for
        // it.
        ASSERT_EQ(platform::replace_file(target.string(), temp, r.what), platform::ReplaceResult::replaced);
        EXPECT_EQ(test::read_text(target), r.what);
        // symlink_status does not follow links: were the target still a link, its own bits would
        // be compared, not those of the file behind it.
        EXPECT_EQ(fs::symlink_status(target).permissions(), r.after);
    }
    ::umask(mask);
}

// With the temporary name already taken, replace_file has to choose another and leave the planted
// entry alone, whether that is a link or a file.
TEST(Platform, ReplaceFileNeverWritesThroughATakenTemporaryName) {
    test::TempFolder dir;
    const std::string target = (dir / "t.ini").string(), temp = target + ".tmp";
    test::write_text(dir / "victim", "victim");
    test::write_text(target, "old");
    struct Row { const char* what; std::function<void()> plant; };
    // Writing through the first link would change the victim; writing through the dangling one
    // would create the file it points to.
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
        // The name used instead begins with the one asked for, so it stays in the same folder and
        // is recognisable as its temporary file.
        EXPECT_EQ(used.substr(0, temp.size()), temp);
        EXPECT_FALSE(std::filesystem::exists(used));
        EXPECT_EQ(test::read_text(target), "new");
        // Renaming the planted link into place would have left the target a link.
        EXPECT_FALSE(std::filesystem::is_symlink(target));
        EXPECT_EQ(test::read_text(dir / "victim"), "victim");
        EXPECT_FALSE(std::filesystem::exists(dir / "made-by-the-link"));
        // Removes the planted entry itself, not what a link points to, so that the next row can
        // plant its own under the same name.
        std::filesystem::remove(temp);
    }
}

TEST(Platform, ReadRegularFileOnly) {
    test::TempFolder dir;
    std::string out = "stale";
    test::write_text(dir / "f", "abc");
    // The limit is inclusive: three bytes are read under a limit of 3, and the same file is too
    // large under a limit of 2.
    EXPECT_EQ(platform::read_regular_file((dir / "f").string(), 3, out), platform::ReadResult::read);
    EXPECT_EQ(out, "abc");
    EXPECT_EQ(platform::read_regular_file((dir / "f").string(), 2, out), platform::ReadResult::too_large);
    // A refused read empties the output, so a caller cannot mistake the earlier "abc" for the new
    // file's content.
    EXPECT_EQ(out, "");
    EXPECT_EQ(platform::read_regular_file((dir / "absent").string(), 9, out), platform::ReadResult::unreadable);
    EXPECT_EQ(platform::read_regular_file(dir.path().string(), 9, out), platform::ReadResult::not_regular);
    // Endless and blocking sources are refused without a read.
    EXPECT_EQ(platform::read_regular_file("/dev/zero", 9, out), platform::ReadResult::not_regular);
    const auto fifo = dir / "fifo";
    ASSERT_EQ(std::system(("mkfifo " + fifo.string()).c_str()), 0);
    // Nothing ever writes to this pipe, so a plain open for reading would hang the test here.
    EXPECT_EQ(platform::read_regular_file(fifo.string(), 9, out), platform::ReadResult::not_regular);
}

// A disc image is a regular file or a drive: a pipe is refused at once, never waited for.
TEST(Platform, OpenImageFileTakesOnlyAFileOrADrive) {
    test::TempFolder dir;
    test::write_text(dir / "f", "abc");
    platform::OpenedImage file = platform::open_image_file((dir / "f").string());
    ASSERT_NE(file.file, nullptr);
    char bytes[4] = {};
    // Asking for four bytes of a three-byte file shows that the stream starts at the beginning and
    // ends with the file. The caller owns the stream and closes it.
    EXPECT_EQ(std::fread(bytes, 1, 4, file.file), 3u);
    std::fclose(file.file);
    ASSERT_EQ(std::system(("mkfifo " + (dir / "fifo").string()).c_str()), 0);
    std::filesystem::create_symlink("/dev/zero", dir / "zero");
    // A refusal gives its reason in one of two ways: a source of the wrong kind has a kind and
    // error 0, while a failed open has an empty kind and the errno value.
    struct Case {
        std::filesystem::path path;
        const char* kind;
        int error;
    };
    for (const Case& c : {Case{dir / "fifo", "a pipe", 0}, Case{dir / "zero", "a device", 0},
                          Case{dir.path(), "a folder", 0}, Case{dir / "absent", "", ENOENT}}) {
        SCOPED_TRACE(c.path.string());
        const platform::OpenedImage refused = platform::open_image_file(c.path.string());
        EXPECT_EQ(refused.file, nullptr);
        EXPECT_STREQ(refused.kind, c.kind);
        EXPECT_EQ(refused.error, c.error);
    }
}

// The Videos folder of user-dirs.dirs, read only from a regular file of at most
// 64 KiB: a pipe, an endless device or a larger file give ~/Videos at once.
TEST(Platform, VideosFolderReadsABoundedUserDirsFile) {
    test::TempFolder dir;
    // The two variables steer the lookup: the first makes this folder the place of user-dirs.dirs,
    // the second supplies the $HOME inside it and the base of the fallback.
    const test::ScopedEnv config("XDG_CONFIG_HOME", dir.path().string());
    const test::ScopedEnv home("HOME", "/home/tester");
    const std::filesystem::path dirs = dir / "user-dirs.dirs";
    const std::string line = "XDG_VIDEOS_DIR=\"$HOME/Filme\"\n";
    // Padded to the limit exactly: the line is 29 bytes, so 65507 '#' characters bring the file to
    // 65536. The next write adds one more, and the same valid line is then no longer used.
    test::write_text(dirs, line + std::string((64u << 10) - line.size(), '#'));
    EXPECT_EQ(platform::videos_folder(), std::filesystem::path("/home/tester/Filme"));
    test::write_text(dirs, line + std::string((64u << 10) - line.size() + 1, '#'));
    EXPECT_EQ(platform::videos_folder(), std::filesystem::path("/home/tester/Videos"));
    std::filesystem::remove(dirs);
    // A pipe without a writer: opening it the plain way would wait for ever.
    ASSERT_EQ(std::system(("mkfifo " + dirs.string()).c_str()), 0);
    EXPECT_EQ(platform::videos_folder(), std::filesystem::path("/home/tester/Videos"));
    for (const char* device : {"/dev/zero", "/dev/urandom"}) {
        std::filesystem::remove(dirs);
        std::filesystem::create_symlink(device, dirs);
        EXPECT_EQ(platform::videos_folder(), std::filesystem::path("/home/tester/Videos")) << device;
    }
}

// The program's whole output and its exit code (-1 after a signal).
std::pair<std::string, int> run_piped(const std::string& program, const std::vector<std::string>& args,
                                      int shared_file = -1) {
    platform::PipedChild child;
    // -9 stands for a program that could not be started, apart from exit codes and from the -1 of
    // a signal.
    if (!platform::start_piped_child(program, args, child, shared_file)) return {"", -9};
    std::string out;
    char buffer[4096];
    // Reads until the end of the output or an error. Draining it before the wait matters: a child
    // blocked on a full pipe would never exit.
    for (std::int64_t n; (n = platform::read_child_output(child.output, buffer, sizeof buffer)) > 0;)
        out.append(buffer, static_cast<std::size_t>(n));
    platform::close_child_output(child.output);
    return {out, platform::wait_child(child.process)};
}

TEST(Platform, AnUnnamedTemporaryFileIsGivenToTheProgramThatIsGivenIt) {
    test::TempFolder dir;
    // Points temporary files at an empty folder, so that a name left there can be seen.
    test::ScopedEnv tmpdir("TMPDIR", dir.path().string());
    int file = platform::create_unnamed_temp_file("plt");
    ASSERT_GE(file, 0);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    std::string bytes;
    // 48 bytes, each different: the step 37 is odd, so values do not repeat within 256. Lost,
    // repeated or reordered bytes therefore show up in the comparison.
    for (int i = 0; i < 3 * 2 * 2 * 4; ++i) bytes.push_back(static_cast<char>(i * 37 + 5));  // three 2x2 RGBA frames
    ASSERT_TRUE(platform::write_all(file, bytes));

    // The path by which a child reaches the shared file; it leads there only in a program that was
    // handed the file.
    const std::string path = platform::child_shared_file_path();
    struct Case {
        const char* what;
        std::string program;
        std::vector<std::string> args;
        int shared;
        std::string out;
        bool ok;
    };
    // The first two rows read the same file in turn and both expect all 48 bytes, although the
    // writing above left off at the end. The last row uses the path without being given the file
    // and must fail with no output.
    const Case cases[] = {
        {"a shell script's program", "/bin/sh", {"-c", "exec cat \"$0\"", path}, file, bytes, true},
        {"the real ffmpeg",
         "/usr/bin/ffmpeg",
         {"-nostdin", "-v", "error", "-f", "rawvideo", "-pix_fmt", "rgba", "-s", "2x2", "-i", path, "-f", "rawvideo",
          "pipe:1"},
         file,
         bytes,
         true},
        {"a program not given it", "/bin/sh", {"-c", "exec cat \"$0\"", path}, -1, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A program that is not installed skips its row rather than failing the test.
        if (!std::filesystem::exists(c.program)) continue;
        const auto [out, code] = run_piped(c.program, c.args, c.shared);
        EXPECT_EQ(out, c.out);
        EXPECT_EQ(code == 0, c.ok) << code;
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    platform::close_file(file);
    // close_file also resets the caller's variable, so the old descriptor is not used again by
    // mistake.
    EXPECT_EQ(file, -1);

    test::ScopedEnv absent("TMPDIR", (dir / "absent").string());
    // A missing TMPDIR is an error; the file is not made in some other folder instead.
    EXPECT_EQ(platform::create_unnamed_temp_file("plt"), -1);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// The signals the program ignores (a pipe's reader gone, a file-size limit) are at their
// default in the programs it starts, as in programs started from a shell.
TEST(Platform, ProgramsStartedGetTheSignalsThisProcessIgnoresAtTheirDefault) {
    // A destructor puts the defaults back even when an ASSERT leaves the test early, so later
    // tests do not inherit ignored signals.
    struct Defaults {
        ~Defaults() {
            std::signal(SIGPIPE, SIG_DFL);
            std::signal(SIGXFSZ, SIG_DFL);
        }
    } defaults;
    ASSERT_TRUE(platform::ignore_broken_pipe_signal());
    ASSERT_TRUE(platform::ignore_file_size_signal());
    test::TempFolder dir;
    // The desktop's opener, first on the path, says what it ignores.
    const std::filesystem::path opener = dir / "bin" / "xdg-open";
    std::filesystem::create_directories(opener.parent_path());
    // The script writes to "part" and then renames it, so once "ignored" exists it is complete and
    // the loop below cannot read half a line.
    test::write_text(opener, "#!/bin/sh\ngrep SigIgn /proc/self/status > \"$1/part\" && mv \"$1/part\" \"$1/ignored\"\n");
    std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
    const char* path = std::getenv("PATH");
    const test::ScopedEnv first("PATH", opener.parent_path().string() + ":" + (path != nullptr ? path : ""));
    ASSERT_TRUE(platform::open_folder_in_desktop(dir.path()));
    // The opener runs on its own after the call returns, so its file is polled for: 3000 waits of
    // 10 ms, about 30 seconds at most.
    for (int i = 0; i < 3000 && !std::filesystem::exists(dir / "ignored"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const auto [piped, code] = run_piped("/bin/sh", {"-c", "grep SigIgn /proc/self/status"});
    EXPECT_EQ(code, 0);
    for (const std::string& line : {test::read_text(dir / "ignored"), piped}) {
        SCOPED_TRACE(line);
        ASSERT_EQ(line.rfind("SigIgn:\t", 0), 0u);
        // The prefix is eight characters long, tab included; the rest of the line is a mask in
        // hexadecimal.
        const unsigned long long ignored = std::stoull(line.substr(8), nullptr, 16);
        // Signal n is bit n - 1 of the mask: SIGPIPE, number 13, would show as 0x1000.
        for (const int signal : {SIGPIPE, SIGXFSZ}) EXPECT_EQ(ignored >> (signal - 1) & 1, 0u) << signal;
    }
}

TEST(Platform, TheGuardEndsWhatTheProgramLeftInASessionOfItsOwn) {
    test::TempFolder dir;
    struct Case {
        const char* what;
        const char* then;
        bool stopped;  // through end_child_group
        int code;
    };
    const Case cases[] = {
        {"the program ends by itself", "exit 4", false, 4},
        {"the program is stopped", "exec sleep 100000", true, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // One folder per case, named after its command, so that the sleepers of the two cases are
        // not mixed up.
        const auto sleepers = dir / c.then;
        std::filesystem::create_directories(sleepers);
        platform::PipedChild child;
        ASSERT_TRUE(platform::start_piped_child(
            "/bin/sh", {"-c", test::start_detached_sleeper(sleepers) + "echo started\n" + c.then}, child));
        char started[8] = {};
        // "started" and its newline are exactly eight bytes. Waiting for them proves that the
        // script is past starting the sleeper, so the stop below cannot come too early.
        EXPECT_EQ(platform::read_child_output_fully(child.output, started, sizeof started), sizeof started);
        if (c.stopped) platform::end_child_group(child.process);
        platform::close_child_output(child.output);
        // The first case reports the script's own exit code; the second was ended by a signal and
        // gives -1.
        EXPECT_EQ(platform::wait_child(child.process), c.code);
        // Gone, not only ended: the guard has reaped it before it ended itself.
        const std::vector<int> left = test::detached_sleepers(sleepers);
        ASSERT_EQ(left.size(), 1u);
        EXPECT_TRUE(test::process_gone(left[0])) << left[0];
    }
}

}  // namespace
}  // namespace pel
