#pragma once
// Ctrl+C (SIGINT), a shutdown request (SIGTERM) and a hang-up (SIGHUP: the
// terminal closed) as a request to quit: while a QuitSignals lives, each only
// sets a flag that the window's event pump reports as a quit, so the run ends as
// after a closed window. A signal that was ignored when the QuitSignals was made
// (nohup, a background job) stays ignored. A second SIGINT or SIGTERM ends the
// process at once; a hang-up comes more than once (from the terminal and again
// from its shell), so every SIGHUP only asks again. The QuitSignals goes as the
// run ends, and from then on a SIGHUP is ignored: it no longer changes how the
// run ends.
namespace pel::platform {

class QuitSignals {
public:
    QuitSignals();
    ~QuitSignals();
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;
};

// True once SIGINT, SIGTERM or SIGHUP has come while a QuitSignals was alive.
bool quit_signalled();

}  // namespace pel::platform
