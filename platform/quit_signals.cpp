#include "platform/quit_signals.h"

#include <signal.h>

#include <atomic>

namespace pel::platform {
namespace {

std::atomic<bool> signalled{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the handler may only touch a lock-free flag");

struct sigaction before_interrupt {};
struct sigaction before_terminate {};

void on_quit_signal(int) { signalled.store(true, std::memory_order_relaxed); }

// Installs the handler unless the signal was ignored (nohup, a background job's SIGINT):
// an ignored signal stays ignored.
void catch_unless_ignored(int signal, int flags, struct sigaction* before) {
    struct sigaction current {};
    ::sigaction(signal, nullptr, &current);
    if (before) *before = current;
    if (current.sa_handler == SIG_IGN) return;
    struct sigaction action {};
    action.sa_handler = on_quit_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    ::sigaction(signal, &action, nullptr);
}

}  // namespace

QuitSignals::QuitSignals() {
    signalled.store(false);
    // Interrupted system calls go on; the handler is used once, so a second signal ends the process.
    catch_unless_ignored(SIGINT, SA_RESTART | SA_RESETHAND, &before_interrupt);
    catch_unless_ignored(SIGTERM, SA_RESTART | SA_RESETHAND, &before_terminate);
    catch_unless_ignored(SIGHUP, SA_RESTART, nullptr);
}

QuitSignals::~QuitSignals() {
    ::sigaction(SIGINT, &before_interrupt, nullptr);
    ::sigaction(SIGTERM, &before_terminate, nullptr);
    // The run is ending: a hang-up now (the terminal's second one, or a first one during
    // the rest of the shutdown) no longer changes how it ends.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGHUP, &ignore, nullptr);
}

bool quit_signalled() { return signalled.load(std::memory_order_relaxed); }

}  // namespace pel::platform
