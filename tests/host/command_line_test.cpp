/*
 * Feeds option lists to parse_options and check_options and compares either the exact refusal text
 * or the settings that come out. Most cases are table rows that go through parse(), which starts
 * from freshly built structures and turns an exception into a string, so no row inherits state
 * from the one before it. The later tests call parse_options, read_option_value or
 * check_audio_capture_path directly, because they look at the index, at files on disk or at what
 * is left after a refusal.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>

#include "host/command_line.h"
#include "session/hero_import_settings.h"
#include "session/setting_text.h"
#include "host_test_support.h"

namespace pel {
namespace {

// The outcome of one command line. After a refusal, settings and options hold whatever was filled
// in before the exception, so they count as a result only when error is empty.
struct Parsed {
    SessionSettings settings;
    OptionValues options;
    std::string error;  // empty on success
};

// Gives the outcome as a value instead of an exception, so that a table can compare refusals and
// successes alike. Anything not derived from std::exception would still pass through to the test
// framework.
Parsed parse(const std::vector<std::string>& opts) {
    // Two fixed entries stand in front of the row's options, and parsing starts at index 2, just
    // behind them.
    std::vector<std::string> args = {"pel_pc", "disc.iso"};
    args.insert(args.end(), opts.begin(), opts.end());
    Parsed p;
    try {
        // The order decides which message a row sees: a failed conversion throws here, and
        // check_options with its range and combination rules then never runs. "--width wide"
        // therefore reports stoul, while "--width 319" converts and is refused by the check.
        parse_options(args, 2, p.settings, p.options);
        check_options(p.settings, p.options);
    } catch (const std::exception& e) {
        p.error = e.what();
        // An exception without a text would look like success, since an empty error means exactly
        // that.
        if (p.error.empty()) p.error = "(empty message)";
    }
    return p;
}

// The whole message is compared, so a change of wording in the host fails here too. Several bounds
// are tried from outside: 0 and 14 for a range of 1..13, 15 and 16385 for 16..16384.
TEST(CommandLine, Refusals) {
    struct Row { std::vector<std::string> args; const char* message; };
    const Row rows[] = {
        // A refused argument is named as given, control characters made visible.
        {{"--level"}, "Missing option value (--level)"},
        {{"--width", "640", "--frames"}, "Missing option value (--frames)"},
        {{"--LEVEL", "/WAD/01.WAD"}, "Unknown native engine option (--LEVEL)"},
        {{"--frames=10"}, "Unknown native engine option (--frames=10)"},
        {{"disc2.iso"}, "Unknown native engine option (disc2.iso)"},
        {{"--hidden", ""}, "Unknown native engine option ()"},
        {{"--\x1b[2J\n"}, "Unknown native engine option (--\\x1b[2J\\x0a)"},
        // A number that does not convert names the option and its value, control characters made visible.
        {{"--width", "wide"}, "invalid stoul argument (--width \"wide\")"},
        {{"--frames", "abc"}, "invalid stoul argument (--frames \"abc\")"},
        {{"--frames", ""}, "invalid stoul argument (--frames \"\")"},
        {{"--frames", "\x1b[2J"}, "invalid stoul argument (--frames \"\\x1b[2J\")"},
        {{"--width", "99999999999"}, "stoul argument out of range (--width \"99999999999\")"},
        {{"--width", "-1"}, "Invalid display dimensions or frame cap"},  // converts to 4294967295
        {{"--width", "319"}, "Invalid display dimensions or frame cap"},
        {{"--fps", "75"}, "Invalid display dimensions or frame cap"},
        {{"--hud-screen", "x"}, "invalid stoi argument (--hud-screen \"x\")"},
        {{"--hud-screen", "3000000000"}, "stoi argument out of range (--hud-screen \"3000000000\")"},
        {{"--photo-time", "fast"}, "invalid stof argument (--photo-time \"fast\")"},
        {{"--photo-time", "1e39"}, "stof argument out of range (--photo-time \"1e39\")"},
        {{"--movie-skip-after", "soon"}, "invalid stod argument (--movie-skip-after \"soon\")"},
        {{"--armor-set", "x"}, "invalid stoi argument (--armor-set \"x\")"},
        {{"--movie", ""}, "Empty movie path"},
        {{"--armor-set", "0"}, "--armor-set is 1..13"},
        {{"--armor-set", "14"}, "--armor-set is 1..13"},
        {{"--armor-set", "-1"}, "--armor-set is 1..13"},
        {{"--hero-skin", "7"}, "--hero-skin is 0..6"},
        {{"--hero-skin", "-1"}, "--hero-skin is 0..6"},
        {{"--gnv-weapon", "40"}, "Supported GNV weapons are 39 (Arc Blaster) and 119 (Burst Launcher)"},
        {{"--gnv-wrench", "0"}, "--gnv-wrench is 118, 122 or 126"},
        {{"--camera-yaw", "3e38"}, "Invalid camera yaw"},
        {{"--camera-yaw", "nan"}, "Invalid camera yaw"},
        {{"--display-cycle", "--frames", "99"}, "Display audit needs --frames at least 100"},
        {{"--display-cycle"}, "Display audit needs --frames at least 100"},
        {{"--capture", "out.bmp"}, "A capture needs a bounded --frames run"},
        {{"--record-start", "0"}, "--record-start is 1..--frames"},
        {{"--record", "a.mp4", "--frames", "100", "--record-start", "101"}, "--record-start is 1..--frames"},
        {{"--record-height", "15"}, "--record-height is 0 (the window's height) or 16..16384"},
        {{"--record-height", "16385"}, "--record-height is 0 (the window's height) or 16..16384"},
        {{"--player-position", "1,2"}, "Player position needs finite x,y,z coordinates"},
        {{"--player-position", "1,2,3x"}, "Player position needs finite x,y,z coordinates"},
        {{"--player-position", "1;2;3"}, "Player position needs finite x,y,z coordinates"},
        {{"--player-position", "1e39,2,3"}, "Player position needs finite x,y,z coordinates"},
        {{"--player-position", "inf,2,3"}, "Player position needs finite x,y,z coordinates"},
        {{"--waypoints", "1,2;;3,4"}, "Waypoints are x,z;x,z;..."},
        {{"--waypoints", ";1,2"}, "Waypoints are x,z;x,z;..."},
        {{"--waypoints", "1 2"}, "Waypoints are x,z;x,z;..."},
        {{"--waypoints", "1,2;3e39,4"}, "Waypoints are x,z;x,z;..."},
        {{"--waypoints", "nan,4"}, "Waypoints are x,z;x,z;..."},
        {{"--waypoints3", "1,2;3,4"}, "Waypoints3 are x,y,z;x,y,z;..."},
        {{"--waypoints3", "1,2,-1e40"}, "Waypoints3 are x,y,z;x,y,z;..."},
    };
    for (const Row& r : rows) {
        // The arguments are joined only to label a failure. EXPECT rather than ASSERT lets the
        // remaining rows run after one mismatch.
        std::string joined;
        for (const std::string& a : r.args) joined += a + " ";
        EXPECT_EQ(parse(r.args).error, r.message) << joined;
    }
}

// The accepted counterpart of the refusals: the rows sit on the permitted edge of a range, or show
// how repeated and combined options act on one another.
TEST(CommandLine, Values) {
    using Check = std::function<void(const Parsed&)>;
    struct Row { std::vector<std::string> args; Check check; };
    const Row rows[] = {
        {{}, [](const Parsed& p) {
             // No options at all, so these are the defaults. A record_start of 1 passes although
             // frames is 0, while an explicit "--record-start 0" is refused.
             EXPECT_EQ(p.options.frames, 0u);
             EXPECT_EQ(p.options.hud_screen, -1);
             EXPECT_EQ(p.options.photo_clip, -1);
             EXPECT_EQ(p.options.movie_frame, -1);
             EXPECT_EQ(p.options.movie_skip_after, -1.0);
             EXPECT_EQ(p.options.record_start, 1u);
             EXPECT_FALSE(p.options.record_fps.has_value());
             EXPECT_FALSE(p.options.has_player_position);
         }},
        {{"--width", "  1280px", "--height", "+720", "--fps", "144", "--frames", "100", "--capture", "a b.bmp"},
         [](const Parsed& p) {
             // The numbers follow stoul: leading blanks and a plus sign are skipped and reading
             // stops at the first character that is no digit, so "  1280px" gives 1280.
             EXPECT_EQ(p.settings.display, (DisplaySettings{1280, 720, 144, false}));
             // The frame count is also what makes the capture acceptable; "--capture" without a
             // bounded run is refused.
             EXPECT_EQ(p.options.frames, 100u);
             EXPECT_EQ(p.options.capture, "a b.bmp");
         }},
        {{"--hidden", "--mute", "--debug", "--inspect", "--show-options", "--menu-has-save", "--all-weapons",
          "--record-no-audio", "--photo-hide-ui"},
         [](const Parsed& p) {
             const OptionValues& o = p.options;
             // Nine switches folded into one expectation; a failure says that one of them stayed
             // off, but not which.
             EXPECT_TRUE(o.hidden && o.mute && o.debug && o.inspect && o.show_options && o.menu_has_save &&
                         o.all_weapons && o.record_no_audio && o.photo_hide_ui);
             // Switches that were not given stay off. --photo-hide-ui does not turn on photo by
             // itself, unlike --photo-shot further down.
             EXPECT_FALSE(o.display_cycle || o.all_armor || o.photo);
         }},
        {{"--display-cycle", "--frames", "100"}, [](const Parsed& p) { EXPECT_TRUE(p.options.display_cycle); }},
        {{"--level", "/WAD/01.WAD", "--level", "/WAD/02.WAD", "--hud-screen", "-4"},
         [](const Parsed& p) {
             EXPECT_EQ(p.options.level, "/WAD/02.WAD");  // repeats overwrite
             // A value may begin with a dash: "-4" is taken as the number for --hud-screen, not as
             // the next option.
             EXPECT_EQ(p.options.hud_screen, -4);
         }},
        {{"--armor-set", "13"}, [](const Parsed& p) {
             // 13 is the last permitted set. Choosing a set also turns on all_armor, without an
             // option of its own in this row.
             EXPECT_EQ(p.options.armor_set, 13);
             EXPECT_TRUE(p.options.all_armor);
         }},
        {{"--camera-yaw", "90"}, [](const Parsed& p) { EXPECT_EQ(p.options.camera_yaw, 90.0f * 3.1415927f / 180.0f); }},
        {{"--camera-yaw", "90"}, [](const Parsed& p) { EXPECT_NEAR(p.options.camera_yaw, 1.5707964f, 1e-7f); }},
        {{"--player-position", " 1.5 , -2e1,3 \t"}, [](const Parsed& p) {
             // The flag separates a position that was given from the default one.
             EXPECT_TRUE(p.options.has_player_position);
             // Blanks around a coordinate and a trailing tab are accepted, and -2e1 reads as -20.
             // Other trailing text is not: "1,2,3x" is among the refusals.
             EXPECT_EQ(p.options.player_position, (std::array<float, 3>{1.5f, -20.0f, 3.0f}));
         }},
        {{"--waypoints", "1,2;3,4;", "--waypoints", " 5 ,6junk"}, [](const Parsed& p) {
             // The semicolon after "3,4" ends the list without adding a point, whereas an empty
             // point at the start or in the middle is refused. "6junk" gives 6, so trailing text
             // is treated more loosely here than in --player-position.
             const std::vector<std::array<float, 2>> want = {{1, 2}, {3, 4}, {5, 6}};
             EXPECT_EQ(p.options.waypoints, want);  // repeats append
         }},
        {{"--waypoints", ""}, [](const Parsed& p) { EXPECT_TRUE(p.options.waypoints.empty()); }},
        {{"--waypoints3", "1,2,3;-4,.5,6e0"}, [](const Parsed& p) {
             // The values have exact float forms, so comparing the vectors for equality is sound;
             // ".5" needs no leading zero.
             const std::vector<std::array<float, 3>> want = {{1, 2, 3}, {-4, 0.5f, 6}};
             EXPECT_EQ(p.options.waypoints3, want);
         }},
        {{"--menu-script", "up,down", "--flow-script", "accept", "--gameplay-script", "idle:30", "--pilot",
          "combat:40", "--audio-capture", "a.wav"},
         [](const Parsed& p) {
             // Script texts are stored whole at this stage: "up,down" is still one string and not
             // two steps.
             EXPECT_EQ(p.options.menu_script, "up,down");
             EXPECT_EQ(p.options.flow_script, "accept");
             EXPECT_EQ(p.options.gameplay_script, "idle:30");
             EXPECT_EQ(p.options.pilot, "combat:40");
             EXPECT_EQ(p.options.audio_capture, "a.wav");
         }},
        {{"--record", "r.mp4", "--frames", "100", "--record-start", "100", "--record-quality", "ultra", "--record-fps",
          "24", "--record-height", "900", "--capture-folder", "caps", "--capture-settings", "c.ini"},
         [](const Parsed& p) {
             EXPECT_EQ(p.options.record, "r.mp4");
             // The upper end of 1..--frames is included: 100 of 100 passes, 101 of 100 is refused.
             EXPECT_EQ(p.options.record_start, 100u);
             EXPECT_EQ(p.options.record_quality, "ultra");
             // record_fps is an optional, and an empty one never equals 24u, so this also shows
             // that it was set.
             EXPECT_EQ(p.options.record_fps, 24u);
             EXPECT_EQ(p.options.record_height, 900u);
             EXPECT_EQ(p.options.capture_folder, "caps");
             EXPECT_EQ(p.options.capture_settings, "c.ini");
         }},
        {{"--photo-model", "a", "--photo-model", "b", "--photo-clip", "3", "--photo-time", "1.25",
          "--photo-resolution", "2160"},
         [](const Parsed& p) {
             // The row gives no plain --photo switch; the mode comes on through the other photo
             // options.
             EXPECT_TRUE(p.options.photo);
             // Repeated models are collected in the order given, while a repeated --level keeps
             // only the last path.
             EXPECT_EQ(p.options.photo_models, (std::vector<std::string>{"a", "b"}));
             EXPECT_EQ(p.options.photo_clip, 3);
             EXPECT_EQ(p.options.photo_time, 1.25f);
             EXPECT_EQ(p.options.photo_resolution, 2160);
         }},
        {{"--photo-time", "inf"}, [](const Parsed& p) { EXPECT_TRUE(std::isinf(p.options.photo_time)); }},
        {{"--photo-time", "nan"}, [](const Parsed& p) { EXPECT_TRUE(std::isnan(p.options.photo_time)); }},
        {{"--photo-time", "-1"}, [](const Parsed& p) { EXPECT_EQ(p.options.photo_time, -1.0f); }},
        {{"--photo-shot", "p.bmp"}, [](const Parsed& p) {
             // --photo-shot is the only option of this row, so it alone is enough to turn the mode
             // on.
             EXPECT_TRUE(p.options.photo);
             EXPECT_EQ(p.options.photo_shot, "p.bmp");
         }},
        {{"--movie", "/VID/L01/01A.BIK", "--movie-frame", "120", "--movie-skip-after", "1.5", "--export-font", "f"},
         [](const Parsed& p) {
             EXPECT_EQ(p.options.movie, "/VID/L01/01A.BIK");
             EXPECT_EQ(p.options.movie_frame, 120);
             EXPECT_EQ(p.options.movie_skip_after, 1.5);
             EXPECT_EQ(p.options.export_font, "f");
         }},
        {{"--ps2-style"}, [](const Parsed& p) {
             // One option changes several fields of the play style at once. 1.9921875 is 255/128,
             // which a float holds exactly, so equality is the right comparison.
             EXPECT_TRUE(p.settings.play_style.gnv_camera);
             EXPECT_TRUE(p.settings.play_style.strafe);
             EXPECT_EQ(p.settings.play_style.presentation.color_scale, 1.9921875f);
         }},
        {{"--gnv-camera", "--gnv-weapon", "119", "--gnv-wrench", "122"}, [](const Parsed& p) {
             EXPECT_TRUE(p.settings.play_style.gnv_camera);
             // None of the three options is a plain switch for this flag; it comes on as their
             // effect. The next row shows that a later --pel-weapons leaves it off again.
             EXPECT_TRUE(p.settings.play_style.gnv_weapons);
             EXPECT_EQ(p.settings.play_style.gnv_weapon, 119);
             EXPECT_EQ(p.settings.play_style.gnv_wrench, 122);
         }},
        {{"--gnv-weapon", "39", "--pel-weapons"}, [](const Parsed& p) { EXPECT_FALSE(p.settings.play_style.gnv_weapons); }},
        {{"--vandrel", "gnv", "--hero-skin", "3"}, [](const Parsed& p) {
             // Order matters: --hero-skin comes after "--vandrel gnv" and puts the model back to
             // "pel". The next row has the two the other way round and keeps "gnv".
             EXPECT_EQ(p.settings.hero_import.model, "pel");
             EXPECT_EQ(p.settings.hero_import.skin, 3);
         }},
        {{"--hero-skin", "3", "--vandrel", "gnv", "--vandrel-anims", "bkl", "--vandrel-armor", "99",
          "--vandrel-controller"},
         [](const Parsed& p) {
             EXPECT_EQ(p.settings.hero_import.model, "gnv");
             EXPECT_EQ(p.settings.hero_import.animations, "bkl");
             // 99 lies outside the 1..13 of --armor-set and is still accepted, so that range does
             // not apply to --vandrel-armor.
             EXPECT_EQ(p.settings.hero_import.armor, 99);
             EXPECT_TRUE(p.settings.hero_import.own_controller);
         }},
    };
    for (const Row& r : rows) {
        const Parsed p = parse(r.args);
        std::string joined;
        for (const std::string& a : r.args) joined += a + " ";
        // A refused row must stop here, because its check would read half-filled structures.
        // ASSERT leaves the whole test, so the rows after it do not run either.
        ASSERT_EQ(p.error, "") << joined;
        // The checks are lambdas that do not know their row; the trace adds the arguments to any
        // failure inside them.
        SCOPED_TRACE(joined);
        r.check(p);
    }
}

// Options take effect from left to right and a settings file counts as one of them: what stands
// later on the command line wins.
TEST(CommandLine, SettingsFilesAreReadWhereTheyAppear) {
    test::TempFolder dir;
    test::write_text(dir / "d.ini", "width=1024\nheight=768\nfps=30\n");
    test::write_text(dir / "p.ini", "strafe=0\ngamma=2\n");
    const std::string d = (dir / "d.ini").string(), ps = (dir / "p.ini").string();

    // The file follows --width, so its 1024 replaces the 800. With the two swapped, the 800
    // replaces the 1024.
    const Parsed before = parse({"--width", "800", "--settings", d});
    EXPECT_EQ(before.settings.display, (DisplaySettings{1024, 768, 30, false}));
    EXPECT_EQ(before.settings.display_path, d);
    const Parsed after = parse({"--settings", d, "--width", "800"});
    EXPECT_EQ(after.settings.display.width, 800u);

    // The file names only strafe and gamma, yet gnv_camera and color_scale lose what --ps2-style
    // gave them. Reading the file replaces the whole play style instead of merging into it.
    const Parsed style = parse({"--ps2-style", "--play-style-settings", ps});
    EXPECT_FALSE(style.settings.play_style.strafe);
    EXPECT_FALSE(style.settings.play_style.gnv_camera);
    EXPECT_EQ(style.settings.play_style.presentation.gamma, 2.0f);
    EXPECT_EQ(style.settings.play_style.presentation.color_scale, 1.0f);
    EXPECT_EQ(style.settings.play_style_path, ps);

    // A path with no file behind it leaves the display at its defaults.
    EXPECT_EQ(parse({"--settings", (dir / "absent.ini").string()}).settings.display, DisplaySettings{});
}

TEST(CommandLine, ReadOptionValue) {
    const std::vector<std::string> args = {"pel_pc", "disc.iso", "--level", "/WAD/03.WAD", "--frames"};
    // On entry the index points at the option, not at its value.
    std::size_t i = 2;
    EXPECT_EQ(read_option_value(i, args), "/WAD/03.WAD");
    // The index is left on the value that was used up, so a loop that steps by one reaches the
    // next option.
    EXPECT_EQ(i, 3u);
    // "--frames" is the last argument, so there is nothing behind it to read.
    i = 4;
    try {
        read_option_value(i, args);
        // Reached only if nothing was thrown; without it a call that returns normally would pass.
        FAIL() << "no value left";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Missing option value (--frames)");
    }
}

// The path check is called on its own, with the options filled by hand, since the answer depends
// on what exists in the folder.
TEST(CommandLine, AudioCapturePathThatCannotBeChecked) {
    test::TempFolder dir;
    test::write_text(dir / "taken.wav", "RIFF");
    // The link's target is never created. A check that follows links would take the name for a
    // free one, so this row proves that the link itself counts as taken.
    std::filesystem::create_symlink(dir / "nowhere.wav", dir / "dangling.wav");
    const std::string refused = "Audio capture requires a gameplay script and a new WAV path";
    // 304 characters exceed the 255 that common file systems allow for a name. The lookup itself
    // then fails, and its system error must be reported instead of being read as "no such file".
    const std::filesystem::path long_name = dir / (std::string(300, 'n') + ".wav");
    // An empty error stands for an accepted path.
    struct Row { std::filesystem::path path; bool script; std::string error; };
    const Row rows[] = {
        {dir / "new.wav", true, ""},
        {dir / "new.wav", false, refused},
        {dir / "taken.wav", true, refused},
        {dir / "dangling.wav", true, refused},  // the WAV writer would refuse it too
        {long_name, true, "Cannot check the audio capture path " + long_name.string() + ": File name too long"},
    };
    for (const Row& r : rows) {
        // Cut to 80 characters so that the overlong name does not flood the trace.
        SCOPED_TRACE(r.path.string().substr(0, 80));
        OptionValues options;
        options.audio_capture = r.path;
        if (r.script) options.gameplay_script = "idle:1";
        // Starts empty for each row, so a call that does not throw compares equal to the accepted
        // rows.
        std::string error;
        try {
            check_audio_capture_path(options);
        } catch (const std::exception& e) {
            error = e.what();
        }
        EXPECT_EQ(error, r.error);
    }
}

// Control characters in the hero import options never reach the settings.
TEST(CommandLine, ControlCharactersInHeroImportOptionsAreRefused) {
    // The expected text is the option's name, a colon and the shared message. The value is not
    // repeated in it.
    const std::string message = std::string(": ") + kControlCharacterMessage;
    for (const char* option : {"--vandrel", "--vandrel-anims"}) {
        // Line feed, carriage return, escape, bell, tab and delete are covered. The first value
        // shows the harm: its second line reads like a setting of its own.
        for (const char* value : {"/x.iso\nmodel=gnv", "gnv\r", "\x1b]0;title\x07", "a\tb", "x\x7f"}) {
            SessionSettings settings;
            OptionValues options;
            // parse_options is called without check_options, so the refusal has to come while the
            // option is read.
            const std::vector<std::string> args = {"pel_pc", "disc.iso", option, value};
            try {
                parse_options(args, 2, settings, options);
                // Does not leave the test, so the comparison of the settings below still runs.
                ADD_FAILURE() << option << " took " << value;
            } catch (const std::exception& e) {
                EXPECT_EQ(e.what(), option + message);
            }
            // The import settings must equal a default-built object afterwards: the value is
            // tested before it is stored, not stored and then complained about.
            EXPECT_EQ(settings.hero_import, HeroImportSettings{});
        }
    }
}

}  // namespace
}  // namespace pel
