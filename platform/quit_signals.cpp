#include "platform/quit_signals.h"

#include <signal.h>

#include <atomic>

namespace pel::platform {
namespace {

std::atomic<bool> signalled{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the handler may only touch a lock-free flag");

struct sigaction before_interrupt {};
struct sigaction before_terminate {};
struct sigaction before_hang_up {};

void on_quit_signal(int) { signalled.store(true, std::memory_order_relaxed); }

}  // namespace

QuitSignals::QuitSignals() {
    signalled.store(false);
    struct sigaction action {};
    action.sa_handler = on_quit_signal;
    sigemptyset(&action.sa_mask);
    // Interrupted system calls go on; the handler is used once, so a second signal ends the process.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    ::sigaction(SIGINT, &action, &before_interrupt);
    ::sigaction(SIGTERM, &action, &before_terminate);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGHUP, &action, &before_hang_up);
}

QuitSignals::~QuitSignals() {
    ::sigaction(SIGINT, &before_interrupt, nullptr);
    ::sigaction(SIGTERM, &before_terminate, nullptr);
    // A run ending on a hang-up meets the second one of it during the rest of its shutdown.
    if (signalled.load()) {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        ::sigaction(SIGHUP, &ignore, nullptr);
    } else {
        ::sigaction(SIGHUP, &before_hang_up, nullptr);
    }
}

bool quit_signalled() { return signalled.load(std::memory_order_relaxed); }

}  // namespace pel::platform
