// Loaded into the program with LD_PRELOAD by the window tests: when the process
// exits (its main has returned, so the run is over), it says "Exit paused" on
// standard error and waits until the test has opened and closed the FIFO named
// by PEL_EXIT_PAUSE, so that the test can act inside the program's shutdown.
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace {

__attribute__((destructor)) void pause_at_exit() {
    const char* fifo = std::getenv("PEL_EXIT_PAUSE");
    if (fifo == nullptr) return;
    std::fputs("Exit paused\n", stderr);
    std::fflush(stderr);
    // Opening waits for the test to open the other end; reading ends when it closes it.
    std::ifstream in(fifo);
    while (in.get() != std::char_traits<char>::eof()) {
    }
}

}  // namespace
