/*
 * Runs the engine's entry point in the test process and compares its exit code, output and error
 * text, often to the letter: 0 is success, 1 an error reported as "Native engine: ...", 2 a call
 * without arguments. The discs are synthetic; write_demo_disc takes a function that changes the
 * disc's files first, so a test can spoil one part and look for the message it causes. Each run
 * gets a LOCALAPPDATA inside a temporary folder, which keeps the user's own settings out of the
 * result. One test starts the engine as a separate process instead, because it needs a file-size
 * limit.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>

#include "authoring/demo_disc.h"
#include "authoring/demo_level.h"
#include "authoring/iso_writer.h"
#include "session/level_dumps.h"
#include "host/run.h"
#include "host/usage.h"
#include "demo_disc_file.h"
#include "host_test_support.h"
#include "run_host.h"

namespace pel {
namespace {

using Result = test::RunResult;
using test::run_host;

TEST(Run, UsageAndExitCodes) {
    test::TempFolder dir;
    test::ScopedEnv env("LOCALAPPDATA", dir.path().string());

    // No arguments at all is a usage error, told from other errors by its code 2, though the text
    // still goes to standard output.
    const Result usage = run_host({"pel_pc"});
    EXPECT_EQ(usage.code, 2);
    EXPECT_EQ(usage.out, std::string(usage_text()) + "\n");
    EXPECT_EQ(usage.out.substr(0, 27), "pel_pc <Pellamore USA.iso> ");
    // Counts the newline added after the text as well, so a line added to the usage changes this
    // number.
    EXPECT_EQ(std::count(usage.out.begin(), usage.out.end(), '\n'), 13);
    // The window's keys, each named.
    for (const char* key : {"Esc ", "F1 ", "F2 ", "F9 ", "F11 ", "F12 "})
        EXPECT_NE(usage.out.find(std::string(" ") + key), std::string::npos) << key;
    EXPECT_NE(usage.out.find("\n   --record-height 720|1080|1440 --record-no-audio]"), std::string::npos);
    // Asked for, the usage goes to standard output and the run succeeds.
    for (const char* help : {"--help", "-h"}) {
        const Result asked = run_host({"pel_pc", help});
        EXPECT_EQ(asked.code, 0) << help;
        EXPECT_EQ(asked.out, usage.out) << help;
        EXPECT_EQ(asked.err, "") << help;
    }

    struct Row { std::vector<std::string> args; int code; const char* err; };
    // The disc named here does not exist, yet the messages are about the options: they are checked
    // before the disc is opened. The option, and its value if there is one, follow in brackets. A
    // width of -1 gets through the number parsing and is stopped by the range check.
    const Row rows[] = {
        {{"pel_pc", "disc.iso", "--bogus"}, 1, "Native engine: Unknown native engine option (--bogus)\n"},
        {{"pel_pc", "disc.iso", "--frames"}, 1, "Native engine: Missing option value (--frames)\n"},
        {{"pel_pc", "disc.iso", "--frames", "x"}, 1, "Native engine: invalid stoul argument (--frames \"x\")\n"},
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
    const Result defaults = run_host({"pel_pc", (dir / "absent.iso").string(), "--inspect"});
    EXPECT_EQ(defaults.code, 1);
    // Getting as far as the missing disc proves that the width of 100 in the file did not stop the
    // run.
    EXPECT_EQ(defaults.err, "Native engine: cannot open ISO image " + (dir / "absent.iso").string() +
                                ": No such file or directory\n");  // the settings passed
    // A pipe as the disc is refused at once instead of waiting in the open.
    ASSERT_EQ(std::system(("mkfifo '" + (dir / "d.iso").string() + "'").c_str()), 0);
    // Nothing writes to the pipe, so an engine that simply opened it would hang the whole test run
    // here.
    const Result pipe = run_host({"pel_pc", (dir / "d.iso").string(), "--hidden", "--frames", "30"});
    EXPECT_EQ(pipe.code, 1);
    EXPECT_EQ(pipe.err, "Native engine: Disc image file cannot be opened: " + (dir / "d.iso").string() + ": a pipe\n");
    // A bad frame cap from the command line is refused after the file was read.
    test::write_text(dir / "Ostrel/Pellamore/display.ini", "fps=30\n");
    // The width of 100 is what gets refused here. In the settings file above the same value was
    // only reset, but on the command line it ends the run, and does so before the missing disc is
    // noticed.
    const Result refused = run_host({"pel_pc", "disc.iso", "--width", "100"});
    EXPECT_EQ(refused.code, 1);
    EXPECT_EQ(refused.err, "Native engine: Invalid display dimensions or frame cap\n");
}

// The demo disc written to a file, with optional changes to its files.
using test::remove_file;
using test::write_demo_disc;

TEST(Run, StartUpReadsTheDiscHudAndFrontEnd) {
    test::TempFolder dir;
    test::ScopedEnv env("LOCALAPPDATA", dir.path().string());
    const Result inspect = run_host({"pel_pc", write_demo_disc(dir), "--inspect"});
    EXPECT_EQ(inspect.code, 0) << inspect.err;
    // rfind from position 0 tests for a prefix: these lines must open the output, and what follows
    // them is left free.
    EXPECT_EQ(inspect.out.rfind("Retail HUD: 20 screens, 1392 elements, 96 icons; weapon icon 94, ammo 40\n"
                                "Frontend data: 4 embedded images; original code is never executed\n  ",
                                0),
              0u)
        << inspect.out;

    // One start-up that has to fail: a change to the disc, further arguments, or both.
    struct Row {
        const char* what;
        std::function<void(authoring::DemoDisc&)> change;
        std::vector<std::string> extra;
        const char* err;  // null: any message
    };
    // Refused at start-up, before the level and the script run.
    const std::filesystem::path dangling = dir / "dangling.wav";
    // A link whose target is missing. A check that follows links would call the path new, so this
    // case is set apart from an ordinary existing file.
    std::filesystem::create_symlink(dir / "nowhere.wav", dangling);
    // Every message is given in full, so each row also pins which check stops the run. A file that
    // is missing and one that is empty are told apart. The last two rows leave the disc as it is
    // and fail on their arguments alone.
    const Row rows[] = {
        {"no boot executable", [](auto& d) { remove_file(d, "/ZORQ_512.01"); }, {},
         "Native engine: Initial native target is Pellamore PS2 USA (ZORQ-51201)\n"},
        {"no HUD layout", [](auto& d) { remove_file(d, "/HUD/MAINHUD.W3D"); }, {},
         "Native engine: Disc image file is missing: /HUD/MAINHUD.W3D\n"},
        {"no global archive", [](auto& d) { remove_file(d, "/GLOBAL.WAD"); }, {},
         "Native engine: Disc image file is missing: /GLOBAL.WAD\n"},
        {"no front-end module", [](auto& d) { remove_file(d, "/LVL/FRONTEND.REL"); }, {},
         "Native engine: Disc image file is missing: /LVL/FRONTEND.REL\n"},
        {"empty front-end module", [](auto& d) { d.add("/LVL/FRONTEND.REL", {}); }, {},
         "Native engine: Disc image file is empty: /LVL/FRONTEND.REL\n"},
        {"no text table", [](auto& d) { remove_file(d, "/HUD/LOCALDAT.BIN"); }, {},
         "Native engine: Disc image file is missing: /HUD/LOCALDAT.BIN\n"},
        {"audio capture without a script", {}, {"--audio-capture", (dir / "new.wav").string()},
         "Native engine: Audio capture requires a gameplay script and a new WAV path\n"},
        {"audio capture to a dangling link", {}, {"--gameplay-script", "idle", "--audio-capture", dangling.string()},
         "Native engine: Audio capture requires a gameplay script and a new WAV path\n"},
    };
    for (const Row& r : rows) {
        std::vector<std::string> args = {"pel_pc", write_demo_disc(dir, r.change), "--inspect"};
        args.insert(args.end(), r.extra.begin(), r.extra.end());
        const Result res = run_host(args);
        EXPECT_EQ(res.code, 1) << r.what;
        if (r.err) EXPECT_EQ(res.err, r.err) << r.what;
        else EXPECT_EQ(res.err.rfind("Native engine: ", 0), 0u) << r.what << res.err;
        // This line belongs to the level's load report, so its absence shows that the run stopped
        // before a level was loaded.
        EXPECT_EQ(res.out.find("Native DATA: "), std::string::npos) << r.what;
    }
}

// The engine run as its own process with a file-size limit, as on a disk that fills:
// the WAV left behind describes the frames it holds, and sox and ffprobe agree on them.
TEST(Run, AudioCaptureOnAFullDiskLeavesAConsistentWav) {
    // The tools are not part of the build, so the test is skipped where they are not found.
    if (std::system("command -v prlimit sox ffprobe > /dev/null 2>&1") != 0) GTEST_SKIP() << "prlimit, sox or ffprobe absent";
    test::TempFolder dir;
    const std::string disc = write_demo_disc(dir);
    const std::string wav = (dir / "full.wav").string();
    // 100046 bytes: a header of 44, then 25000 whole frames of 4 bytes, then 2 bytes that cut the
    // next frame in half.
    const std::string limit = std::to_string(44 + 100000 + 2);  // room for the header and part of a frame
    // The empty trap makes the shell ignore SIGXFSZ, and the programs it starts inherit that. The
    // write past the limit then fails with an error the engine can report, where the default
    // action would kill it. Paths are in single quotes because the whole command is put in double
    // quotes for sh -c.
    const std::string command = "trap '' XFSZ; LOCALAPPDATA='" + dir.path().string() + "' prlimit --fsize=" + limit +
                                " '" PEL_PC_PATH "' '" + disc + "' --gameplay-script idle:60 --audio-capture '" + wav +
                                "' > /dev/null 2> '" + (dir / "err.txt").string() + "'";
    const int status = std::system(("sh -c \"" + command + "\"").c_str());
    EXPECT_NE(status, 0);
    const std::string err = test::read_text(dir / "err.txt");
    // The newline in front requires the message to start a line of its own, after earlier notices.
    EXPECT_NE(err.find("\nNative engine: Audio capture write failed (in " + wav + "): File too large\n"), std::string::npos)
        << err;
    const std::string bytes = test::read_text(wav);
    ASSERT_GE(bytes.size(), 44u);
    // Reads a little-endian number, as WAV headers store them. Going through uint8_t first keeps
    // bytes of 0x80 and above from being sign-extended into the higher ones.
    const auto u32 = [&](std::size_t at) {
        return std::uint32_t(std::uint8_t(bytes[at])) | std::uint32_t(std::uint8_t(bytes[at + 1])) << 8 |
               std::uint32_t(std::uint8_t(bytes[at + 2])) << 16 | std::uint32_t(std::uint8_t(bytes[at + 3])) << 24;
    };
    // The size field of the data chunk in a plain 44-byte header.
    const std::uint32_t data = u32(40);
    EXPECT_EQ(data, 100000u);  // the whole frames that fitted
    // The RIFF size leaves out its own first 8 bytes: 44 - 8 + 100000 = 100036.
    EXPECT_EQ(u32(4), data + 36);
    // The file ends with the last whole frame, at 100044 bytes: the 2 bytes of the cut frame that
    // the limit had room for are not left behind.
    EXPECT_EQ(bytes.size(), 44u + data);
    // Runs a shell command and returns what it printed; a command that cannot be started gives an
    // empty string, which fails the comparison.
    const auto output = [](const std::string& cmd) {
        std::string out;
        if (std::FILE* p = popen(cmd.c_str(), "r")) {
            char buf[256];
            for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
            pclose(p);
        }
        return out;
    };
    // Both tools count frames, not bytes: 100000 / 4 = 25000.
    EXPECT_EQ(output("sox --i -s '" + wav + "' 2>/dev/null"), std::to_string(data / 4) + "\n");
    EXPECT_EQ(output("ffprobe -v error -show_entries stream=duration_ts -of default=noprint_wrappers=1 '" + wav + "'"),
              "duration_ts=" + std::to_string(data / 4) + "\n");
}

TEST(Run, DiscTextReachesTheTerminalEscaped) {
    test::TempFolder dir;
    test::ScopedEnv env("LOCALAPPDATA", dir.path().string());
    // A picture name that would clear the screen and retitle the window.
    const std::string plain = "title_logo.gim", hostile = "\x1b[2J\x1b]0;t\x07.gim";
    // Both names are 14 bytes long, so the copy below overwrites the name in place and moves
    // nothing else in the module.
    ASSERT_EQ(plain.size(), hostile.size());
    const std::string disc = write_demo_disc(dir, [&](authoring::DemoDisc& d) {
        for (authoring::IsoFile& f : d.files) {
            if (f.path != "/LVL/FRONTEND.REL") continue;
            auto at = std::search(f.data.begin(), f.data.end(), plain.begin(), plain.end());
            // Guards the copy: if the name is not found, the ASSERT leaves the lambda before
            // anything is written through the end iterator.
            ASSERT_NE(at, f.data.end());
            std::copy(hostile.begin(), hostile.end(), at);
        }
    });
    const Result res = run_host({"pel_pc", disc, "--inspect"});
    EXPECT_EQ(res.code, 0) << res.err;
    // Control bytes come out as a backslash, an x and two hex digits, while the printable
    // characters between them stay as they are.
    EXPECT_NE(res.out.find(" 64x16 \\x1b[2J\\x1b]0;t\\x07.gim\n"), std::string::npos) << res.out;
    // Covers the whole output, so no other line may let the raw escape byte through either.
    EXPECT_EQ(res.out.find('\x1b'), std::string::npos);
}

TEST(Run, MenuScriptDrivesTheTitleMenu) {
    test::TempFolder dir;
    test::ScopedEnv env("LOCALAPPDATA", dir.path().string());
    const std::string disc = write_demo_disc(dir);
    const Result idle = run_host({"pel_pc", disc, "--menu-script", "idle"});
    ASSERT_EQ(idle.code, 0) << idle.err;
    const std::string header = "Retail HUD: 20 screens, 1392 elements, 96 icons; weapon icon 94, ammo 40\n"
                               "Native retail title menu: 4 items; save availability is a fixture, no progress file is written\n";
    ASSERT_EQ(idle.out.rfind(header, 0), 0u) << idle.out;
    // What is left after the two header lines is the trace: one line for the initial state and one
    // for each step.
    const std::string trace = idle.out.substr(header.size());
    EXPECT_EQ(std::count(trace.begin(), trace.end(), '\n'), 2);
    EXPECT_EQ(trace.rfind("initial: selection=0 label=", 0), 0u) << trace;
    EXPECT_NE(trace.find("\nidle: selection=0 label="), std::string::npos) << trace;
    // The text is ten characters long with its newline, so this checks the end of the last line.
    EXPECT_EQ(trace.substr(trace.size() - 10), " action=0\n");

    // Without a save the continue item is skipped; with one it can be selected.
    const Result down = run_host({"pel_pc", disc, "--menu-script", "down,down,"});
    ASSERT_EQ(down.code, 0) << down.err;
    EXPECT_EQ(std::count(down.out.begin(), down.out.end(), '\n'), 5);  // HUD, header, initial, two steps
    EXPECT_NE(down.out.find("\ndown: selection=2 label=MULTIPLAYER action=0\n"), std::string::npos) << down.out;
    // The same single step with a save stops at item 1.
    const Result saved = run_host({"pel_pc", disc, "--menu-script", "down", "--menu-has-save"});
    EXPECT_NE(saved.out.find("\ndown: selection=1 label=CONTINUE action=0\n"), std::string::npos) << saved.out;
    // An empty entry between two others is an error, unlike the comma at the end above; the empty
    // brackets in the message quote it.
    const Result empty_token = run_host({"pel_pc", disc, "--menu-script", "up,,down"});
    EXPECT_EQ(empty_token.code, 1);
    EXPECT_EQ(empty_token.err, "Native engine: Menu script supports up,down,accept,idle ()\n");
    // The step before the bad entry was already carried out and printed, so the script is checked
    // as it is played and not as a whole beforehand.
    EXPECT_NE(empty_token.out.find("\nup: selection="), std::string::npos);
}

TEST(Run, ExportsTheHudFont) {
    test::TempFolder dir;
    test::ScopedEnv env("LOCALAPPDATA", dir.path().string());
    // Neither of the two folder levels exists yet, so the export has to create both.
    const std::filesystem::path out = dir / "font/export";
    // The front-end module is not needed for the export.
    const std::string disc = write_demo_disc(dir, [](auto& d) { remove_file(d, "/LVL/FRONTEND.REL"); });
    const Result res = run_host({"pel_pc", disc, "--export-font", out.string()});
    ASSERT_EQ(res.code, 0) << res.err;
    EXPECT_EQ(res.out, "Exported the retail HUD font to " + out.string() + "\n");
    const std::string json = test::read_text(out / "metrics.json");
    EXPECT_EQ(json.rfind("{\"game\":\"pel\",\"cell\":16,\"height\":15,\"metrics\":[[", 0), 0u);
    // One bracket opens the list and 256 open its entries, one for each value of a byte.
    EXPECT_EQ(std::count(json.begin(), json.end(), '['), 257);
    EXPECT_EQ(json.substr(json.size() - 3), "]}\n");
    const std::string png = test::read_text(out / "font.png");
    // Makes the reads below valid: the height occupies bytes 20 to 23.
    ASSERT_GT(png.size(), 24u);
    // The first byte of a PNG signature is not a letter, so the name is compared from the second
    // on.
    EXPECT_EQ(png.substr(1, 3), "PNG");
    // The IHDR size is the typeface's: width and height big-endian at 16 and 20.
    auto be32 = [&](std::size_t at) {
        // Each byte is made unsigned before the shift, so one of 0x80 or more cannot spill ones
        // into the higher bits.
        return (std::uint32_t(std::uint8_t(png[at])) << 24) | (std::uint32_t(std::uint8_t(png[at + 1])) << 16) |
               (std::uint32_t(std::uint8_t(png[at + 2])) << 8) | std::uint32_t(std::uint8_t(png[at + 3]));
    };
    EXPECT_GT(be32(16), 0u);
    EXPECT_GT(be32(20), 0u);
}

}  // namespace
}  // namespace pel

namespace pel {
namespace {

TEST(Run, LevelLoadPrintsItsReport) {
    test::TempFolder dir;
    test::ScopedEnv env("LOCALAPPDATA", dir.path().string());
    const std::string disc = write_demo_disc(dir);

    const Result ok = run_host({"pel_pc", disc, "--level", "/WAD/01.WAD", "--inspect"});
    ASSERT_EQ(ok.code, 0) << ok.err;
    const auto data = ok.out.find("Native DATA: /WAD/01.WAD, ");
    ASSERT_NE(data, std::string::npos) << ok.out;
    // find gives the largest possible position for text that is absent, so these two lines check
    // that the text is there as well as that it comes before the level's data.
    EXPECT_LT(ok.out.find("Retail audio: "), data);
    EXPECT_LT(ok.out.find("Encounters: "), data);
    EXPECT_NE(ok.out.find(" COL faces\nPending: "), std::string::npos);

    const Result missing = run_host({"pel_pc", disc, "--level", "/WAD/09.WAD", "--inspect"});
    EXPECT_EQ(missing.code, 1);
    // A well-formed path that is not on the disc fails under the name that was asked for.
    EXPECT_EQ(missing.err, "Native engine: Level WAD is absent from ISO: /WAD/09.WAD\n");
}

TEST(Run, LevelDumpsFollowTheirVariables) {
    test::TempFolder dir;
    test::ScopedEnv env("LOCALAPPDATA", dir.path().string());
    const std::string disc = write_demo_disc(dir);
    // The same arguments serve every run below; only the environment variables differ, and each is
    // set for one block.
    const std::vector<std::string> args = {"pel_pc", disc, "--level", "/WAD/01.WAD", "--inspect"};
    {
        test::ScopedEnv surfaces("PEL_SURFACES", "1");
        test::ScopedEnv curve("PEL_CURVE", "0,1a");  // a stride of 0 prints nothing
        const Result r = run_host(args);
        EXPECT_NE(r.out.find("Surface types: "), std::string::npos);
        // One line per surface type is expected under the heading, which guards against a heading
        // with nothing below it.
        EXPECT_NE(r.out.find("\n  surface 00000001 flags "), std::string::npos);
        EXPECT_EQ(r.out.find("Curve "), std::string::npos);
    }
    {
        // The first four numbers are the corners of the area, the fifth is the step and the sixth
        // the height looked down from. From 0 to 1 in steps of 1 gives the two columns 0.0 and 1.0
        // expected here.
        test::ScopedEnv map("PEL_GROUND_MAP", "0,0,1,1,1,10,-10");
        const Result r = run_host(args);
        EXPECT_NE(r.out.find("Ground map x 0.0..1.0 step 1.00, first floor below y 10.0\n         0.0   1.0\n   0.0"),
                  std::string::npos)
            << r.out;
    }
    // Steps that are far too small, zero or negative. Each would make the loops huge or endless,
    // so the map is left out, and the run still succeeds.
    for (const char* bad : {"0,0,1,1,0.00001,10,-10", "0,0,1,1,0,10,-10", "0,0,1,1,-1,10,-10"}) {
        test::ScopedEnv map("PEL_GROUND_MAP", bad);
        const Result r = run_host(args);
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.out.find("Ground map"), std::string::npos) << bad;
    }
    {
        // A value that is not a number is treated more strictly than a bad step: it ends the run
        // with an error.
        test::ScopedEnv program("PEL_SOUND_PROGRAM", "1,zz");
        const Result r = run_host(args);
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(r.err.find("Native engine: invalid stoul argument\n"), std::string::npos) << r.err;
    }
}

TEST(LevelDumps, GroundMapCastsAreCountedWithoutRunningTheLoops) {
    // Both ends count: 0 and 1 on each axis make 2 x 2 = 4 casts.
    EXPECT_EQ(ground_map_casts(0, 0, 1, 1, 1), 4u);
    EXPECT_EQ(ground_map_casts(0, 0, 1, 1, 0), 0u);
    // About a million steps on each axis, some 10^12 casts in all, which has to be found out by
    // arithmetic, as looping to count them would take far too long.
    EXPECT_GT(ground_map_casts(0, 0, 1, 1, 1e-6f), kMaxGroundMapCasts);
    // Near 1e8 neighbouring floats are 8 apart, so adding 1 gives the same number again and a loop
    // over x would never end. The count has to come out above the limit, although the range
    // divided by the step looks finite.
    EXPECT_GT(ground_map_casts(1e8f, 0, 2e8f, 1, 1.0f), kMaxGroundMapCasts);  // a step that cannot advance x
}


TEST(Run, GameplayScriptPlaysTheLevelAndCapturesItsSound) {
    test::TempFolder dir;
    test::ScopedEnv env("LOCALAPPDATA", dir.path().string());
    const std::string disc = write_demo_disc(dir);
    const std::string wav = (dir / "run.wav").string();
    // Without --level the script loads the New Game level.
    const std::vector<std::string> args = {"pel_pc", disc, "--gameplay-script", "idle:30,run:15,jump,fire:5,hp:3",
                                           "--audio-capture", wav};
    const Result r = run_host(args);
    ASSERT_EQ(r.code, 0) << r.err;
    // The load report names the level that was chosen when none was given.
    EXPECT_NE(r.out.find("Native DATA: /WAD/01.WAD, "), std::string::npos) << r.out;
    // 52 ticks of 1600 frames (the set-up command "hp" idles one tick).
    EXPECT_NE(r.out.find("Audio capture: 83200 stereo frames, "), std::string::npos) << r.out;
    EXPECT_LT(r.out.find("Audio capture: "), r.out.find("\nSounds: played="));
    // Header plus 4 bytes per stereo frame: 44 + 332800 = 332844 bytes.
    EXPECT_EQ(std::filesystem::file_size(wav), 44u + 83200u * 4u);
    // The same run again gives the same lines and the same sound.
    std::filesystem::rename(wav, wav + ".first");
    EXPECT_EQ(run_host(args).out, r.out);
    std::ifstream a(wav + ".first", std::ios::binary), b(wav, std::ios::binary);
    // With an end given for both ranges, std::equal also fails when one file is longer than the
    // other.
    EXPECT_TRUE(std::equal(std::istreambuf_iterator<char>(a), {}, std::istreambuf_iterator<char>(b), {}));

    struct Row { std::vector<std::string> extra; const char* err; };
    // Two waypoints are given, and 2 is already out of range because they count from 0. The
    // command "mgo" looks in a list of its own, which is empty here, so even 0 is refused.
    const Row rows[] = {
        {{"--gameplay-script", "idle:0"}, "Native engine: Gameplay command needs 1..10000 ticks (idle:0)\n"},
        {{"--gameplay-script", "idle,moonwalk"}, "Native engine: Unknown gameplay command (moonwalk)\n"},
        {{"--gameplay-script", "go:2", "--waypoints", "1,2;3,4"},
         "Native engine: Gameplay command names a waypoint that was not given (go:2)\n"},
        {{"--gameplay-script", "mgo:0"}, "Native engine: Gameplay command names a waypoint3 that was not given (mgo:0)\n"},
        {{"--gameplay-script", "idle:x"}, "Native engine: invalid stoul argument (idle:x)\n"},
    };
    // A level without walkable ground loads without a hero, which the script refuses.
    const std::string bare = write_demo_disc(dir, [](authoring::DemoDisc& demo) {
        authoring::LevelSections sections = authoring::demo_level_sections();
        // Only this section is emptied; the rest is the demo level's, so the missing hero can be
        // put down to the missing ground.
        sections[2].clear();  // no terrain collision
        demo.add("/WAD/15.WAD", authoring::write_level_wad(sections, "/WAD/15.WAD"));
    });
    const Result no_spawn = run_host({"pel_pc", bare, "--level", "/WAD/15.WAD", "--gameplay-script", "idle"});
    EXPECT_EQ(no_spawn.code, 1);
    // Only the end is compared, because loading the level may print notices first.
    EXPECT_TRUE(std::string_view(no_spawn.err).ends_with("Native engine: Gameplay script requires a Vandrel spawn\n"))
        << no_spawn.err;

    for (const Row& row : rows) {
        std::vector<std::string> a2 = {"pel_pc", disc, "--level", "/WAD/01.WAD"};
        a2.insert(a2.end(), row.extra.begin(), row.extra.end());
        const Result res = run_host(a2);
        EXPECT_EQ(res.code, 1) << row.err;
        const std::string_view err = res.err;  // after the load's own notices
        EXPECT_TRUE(err.ends_with(row.err)) << res.err;
        // The first and the last place of the prefix are the same, so the error is reported
        // exactly once.
        EXPECT_EQ(err.find("Native engine: "), err.rfind("Native engine: ")) << res.err;
    }
}
}  // namespace
}  // namespace pel
