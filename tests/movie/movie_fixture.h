#pragma once
// The movie tests' surroundings: the ffmpeg stand-in first on PATH, a private
// temporary folder for the player's cache files, discs of header-only movies,
// and what the pictures of a written movie show.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "authoring/bink_writer.h"
#include "authoring/iso_writer.h"
#include "formats/iso_image.h"
#include "platform/environment.h"
#include "tests/host/host_test_support.h"
#include "tests/ffmpeg_stand_in/stand_in_output.h"

namespace pel::movie_test {

inline std::vector<std::filesystem::path> files_in(const test::TempFolder& folder) {
    std::vector<std::filesystem::path> out;
    for (const auto& e : std::filesystem::directory_iterator(folder.path())) out.push_back(e.path());
    return out;
}

// The stand-in first on PATH, the cache in a private folder, every pass logged.
struct StandInSurroundings {
    test::TempFolder work;
    test::TempFolder cache;
    std::filesystem::path pid_log = work / "pids.txt";
    test::ScopedEnv path{"PATH", std::string(PEL_FFMPEG_STAND_IN_DIR) + ":" +
                                     platform::environment_variable("PATH").value_or("/usr/bin:/bin")};
    test::ScopedEnv tmpdir{"TMPDIR", cache.path().string()};
    test::ScopedEnv log{stand_in::kPidLog, pid_log.string()};
    test::ScopedEnv audio{stand_in::kAudioMode, std::nullopt};
    test::ScopedEnv video{stand_in::kVideoMode, std::nullopt};

    // The processes of the passes started so far: process id and "audio" or
    // "video" ("audio-child", "video-child" for a wrapper's child).
    std::vector<std::pair<int, std::string>> passes() const {
        std::vector<std::pair<int, std::string>> out;
        for (const Started& s : started()) out.emplace_back(s.pid, s.pass);
        return out;
    }
    struct Started {
        int pid = 0, group = 0;
        std::string pass;
    };
    std::vector<Started> started() const {
        std::vector<Started> out;
        std::ifstream in(pid_log);
        Started s;
        while (in >> s.pid >> s.group >> s.pass) out.push_back(s);
        return out;
    }
};

using test::process_gone;

// The fields of a process's stat file after its name ("S ppid pgrp ..."; the
// name may hold spaces, so they are read after its last ')'); empty when it has gone.
inline std::string stat_fields(const std::filesystem::path& stat) {
    std::ifstream in(stat);
    std::string line;
    if (!std::getline(in, line) || line.rfind(')') == std::string::npos) return {};
    return line.substr(line.rfind(')') + 1);
}
inline std::string stat_fields(int pid) { return stat_fields("/proc/" + std::to_string(pid) + "/stat"); }

// The parent of a process; 0 when it has gone.
inline int parent_of(int pid) {
    std::istringstream rest(stat_fields(pid));
    std::string state;
    int ppid = 0;
    return rest >> state >> ppid ? ppid : 0;
}

// True when the process has ended, whether or not it has been reaped.
inline bool process_ended(int pid) {
    const std::string fields = stat_fields(pid);
    return fields.empty() || fields.rfind(" Z ", 0) == 0;
}

// An ffmpeg in `bin` that is a shell script: it leaves a sleeper of a session
// of its own behind (its id written in `sleepers`), then becomes the stand-in.
inline void write_detaching_ffmpeg(const std::filesystem::path& bin, const std::filesystem::path& sleepers) {
    std::filesystem::create_directories(bin);
    std::filesystem::create_directories(sleepers);
    std::ofstream(bin / "ffmpeg") << "#!/bin/sh\n"
                                  << test::start_detached_sleeper(sleepers) << "exec '" << PEL_FFMPEG_STAND_IN_DIR
                                  << "/ffmpeg' \"$@\"\n";
    std::filesystem::permissions(bin / "ffmpeg", std::filesystem::perms::owner_all);
}

// True when no process of the group is left running (an orphan that has ended
// but waits for the system to reap it counts as gone).
inline bool group_gone(int group) {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator("/proc", ec)) {
        std::istringstream rest(stat_fields(e.path() / "stat"));
        std::string state;
        int ppid = 0, pgrp = 0;
        if (rest >> state >> ppid >> pgrp && pgrp == group && state != "Z") return false;
    }
    return true;
}

// Polls until the condition holds or `seconds` have passed; its last value.
template <typename Condition>
bool eventually(Condition condition, double seconds = 20.0) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return condition();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

inline authoring::BinkSpec movie_header(std::uint32_t width, std::uint32_t height, std::uint32_t frames,
                                      std::uint32_t audio_tracks, std::uint32_t fps_numerator = 30,
                                      std::uint32_t fps_denominator = 1) {
    authoring::BinkSpec s;
    s.width = width;
    s.height = height;
    s.frames = frames;
    s.audio_tracks = audio_tracks;
    s.fps_numerator = fps_numerator;
    s.fps_denominator = fps_denominator;
    return s;
}

// The processes this one has started that have not been reaped.
inline std::vector<int> children_of_this_process() {
    std::vector<int> out;
    std::error_code ec;
    const int self = static_cast<int>(platform::process_id());
    for (const auto& e : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string name = e.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        if (parent_of(std::stoi(name)) == self) out.push_back(std::stoi(name));
    }
    return out;
}

// The colour of row y of frame f of a movie that write_bink wrote.
inline authoring::BinkRgb written_movie_pixel(const authoring::BinkSpec& bink, std::uint32_t f, std::uint32_t y) {
    const authoring::BinkFramePicture p = authoring::bink_frame_picture(bink, f);
    return y >= p.bar_top && y < p.bar_top + p.bar_height ? p.bar : p.background;
}

// Writes the files as a disc image at `path` and opens it.
inline bool open_disc(IsoImage& iso, const std::filesystem::path& path, const std::vector<authoring::IsoFile>& files) {
    const std::vector<std::uint8_t> image = authoring::write_iso(files, "PEL_MOVIE");
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(image.data()),
                                                static_cast<std::streamsize>(image.size()));
    std::string error;
    return iso.open(path.string(), &error);
}

}  // namespace pel::movie_test
