#pragma once
// The driver: settings, command line, and the start-up of a run.
#include <string>
#include <vector>

namespace pel {

struct GameSession;
struct OptionValues;
struct SessionSettings;

// The display, play-style and hero-import files of the settings folder, with their paths.
void read_settings_files(SessionSettings& settings);

// What the session takes from the command line and the files it writes back.
void prepare_session(GameSession& session, const OptionValues& options);

// args[0] is the program, args[1] the disc image, the rest options. Returns 2
// after the usage text, otherwise the run's exit code; failures are thrown.
int run(const std::vector<std::string>& args);

// The program entry: unbuffered standard output, run, and any exception
// printed as "Native engine: <text>" with exit code 1.
int host_main(int argc, char** argv);

}  // namespace pel
