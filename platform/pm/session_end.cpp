// The end of the session as the window system meets it: a signal that ends
// the session (SIGTERM at logout or shutdown, SIGHUP when the terminal goes,
// SIGINT for Ctrl+C; any second one of them ends the program at once) and a
// display whose connection is lost. Either posts WM_QUIT to the display
// thread, as the desktop's shutdown does, so that the program leaves its
// loops the orderly way and saves what it holds.
//
// Nothing happens inside the signal handler but the three signals' return to
// their default, an atomic flag and the display's wake-up, which is an
// async-signal-safe write; the display thread
// sees the flag when it next looks at its queue.

#include <signal.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/os/dos_exit.h"
#include "platform/pm/core.h"

namespace pm::core {
namespace {

constexpr int SESSION_SIGNALS[] = {SIGTERM, SIGHUP, SIGINT};

// Set from the signal handler and the display: atomics, read without a lock.
std::atomic<bool> endRequested{false};
std::atomic<bool> displayLost{false};
// Changed with the display thread, under the table lock.
struct sigaction previousActions[3] GUARDED_BY(Lock());
bool installed GUARDED_BY(Lock()) = false;

extern "C" void OnSessionSignal(int) {
    const int saved = errno;
    // Whichever ending signal comes next ends the program at once, should
    // the orderly end hang (a SIGHUP at logout, then SIGTERM at shutdown).
    // sigaction is async-signal-safe; the other two are blocked meanwhile.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    for (int sig : SESSION_SIGNALS) sigaction(sig, &fallback, nullptr);
    endRequested.store(true);
    if (Display* d = TheDisplay()) d->Wake();
    errno = saved;
}

}  // namespace

void CatchSessionSignals(bool on) {
    if (on == installed) return;
    installed = on;
    for (size_t i = 0; i < std::size(SESSION_SIGNALS); ++i) {
        if (!on) {
            sigaction(SESSION_SIGNALS[i], &previousActions[i], nullptr);
            continue;
        }
        struct sigaction action {};
        action.sa_handler = OnSessionSignal;
        sigemptyset(&action.sa_mask);
        for (int sig : SESSION_SIGNALS) sigaddset(&action.sa_mask, sig);
        action.sa_flags = SA_RESTART | SA_RESETHAND;
        sigaction(SESSION_SIGNALS[i], &action, &previousActions[i]);
    }
}

bool TakeEndRequest() { return endRequested.load(std::memory_order_relaxed) && endRequested.exchange(false); }

void EndIfDisplayLost() {
    if (displayLost.load()) DosExit(EXIT_PROCESS, EXIT_DISPLAY_LOST);
}

}  // namespace pm::core

namespace pm::input {

void DisplayLost(std::string_view reason) {
    if (core::displayLost.exchange(true)) return;
    // The display is left as it is, never closed: its connection is gone, and
    // closing it would only talk to nobody. The core stops using it.
    Display* d = core::DetachDisplay();
    std::fprintf(stderr,
                 "%s: lost the connection to the display (%.*s); saving the settings, then ending with status %d\n",
                 program_invocation_short_name, int(reason.size()), reason.data(), EXIT_DISPLAY_LOST);
    core::endRequested.store(true);
    if (d) d->Wake();
}

}  // namespace pm::input
