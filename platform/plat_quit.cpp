// The quit request. The signal handler only stores a flag (all a handler
// may safely do); whoever asks reads it.
#include "platform/plat_quit.h"

#include "platform/plat_window_backend.h"

#include <csignal>

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT};
constexpr int kSignalCount = sizeof kSignals / sizeof kSignals[0];

volatile std::sig_atomic_t sSignalled;
struct sigaction sEarlier[kSignalCount];
bool sWatched[kSignalCount];
bool sRequested;

void on_signal(int)
{
    sSignalled = 1;
}

}  // namespace

void plat_quit_watch_signals()
{
    plat_quit_forget();
    for (int i = 0; i < kSignalCount; i++) {
        if (sWatched[i] || sigaction(kSignals[i], nullptr, &sEarlier[i]) != 0)
            continue;
        // A signal the parent ignores (a background job's SIGINT) stays
        // ignored.
        if (sEarlier[i].sa_handler == SIG_IGN)
            continue;
        struct sigaction sa = {};
        sa.sa_handler = on_signal;
        sigemptyset(&sa.sa_mask);
        // Reads and writes in progress go on rather than fail with EINTR.
        sa.sa_flags = SA_RESTART;
        sWatched[i] = sigaction(kSignals[i], &sa, nullptr) == 0;
    }
}

void plat_quit_unwatch_signals()
{
    for (int i = 0; i < kSignalCount; i++) {
        if (sWatched[i])
            sigaction(kSignals[i], &sEarlier[i], nullptr);
        sWatched[i] = false;
    }
}

void plat_quit_request()
{
    sRequested = true;
}

bool plat_quit_requested()
{
    if (!sRequested && (sSignalled || plat_be_quit_pending()))
        sRequested = true;
    return sRequested;
}

void plat_quit_forget()
{
    sRequested = false;
    sSignalled = 0;
}

bool plat_quit_take_signal()
{
    if (!sSignalled)
        return false;
    sSignalled = 0;
    sRequested = true;
    return true;
}
