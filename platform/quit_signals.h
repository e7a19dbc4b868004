#pragma once
// Ctrl+C (SIGINT) and a shutdown request (SIGTERM) as a request to quit: while a
// QuitSignals lives, either only sets a flag that the window's event pump reports
// as a quit, so the run ends as after a closed window. A second one ends the
// process at once.
namespace pel::platform {

class QuitSignals {
public:
    QuitSignals();
    ~QuitSignals();
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;
};

// True once SIGINT or SIGTERM has come while a QuitSignals was alive.
bool quit_signalled();

}  // namespace pel::platform
