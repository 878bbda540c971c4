#include "io/interruption.hpp"

#include <atomic>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace vq {

namespace {

volatile std::sig_atomic_t requested = 0;
bool held = false;

// The handler may run on any thread at any time: the slots are plain
// arrays, a slot's path is complete before it is marked used, and the
// handler only reads them.
constexpr int slots = 8;
constexpr std::size_t path_room = 4096;
char temporaries[slots][path_room];
std::atomic<bool> used[slots];

void on_signal(int sig)
{
    if (requested == 0) {
        requested = sig;
        return;
    }
    // A second signal: the user will not wait for the step to end.
    for (int k = 0; k < slots; ++k)
        if (used[k].load()) ::unlink(temporaries[k]);
    static const char text[] = "vornaquell: stopped at once by a second signal\n";
    [[maybe_unused]] const ssize_t n = ::write(2, text, sizeof text - 1);
    ::_exit(stop_status(sig));
}

} // namespace

Interrupted::Interrupted(int sig)
    : std::runtime_error(sig == SIGINT    ? "SIGINT"
                         : sig == SIGTERM ? "SIGTERM"
                         : sig == SIGUSR1 ? "SIGUSR1"
                                          : "a signal"),
      signal(sig)
{
}

void catch_stop_signals()
{
    struct sigaction a {};
    a.sa_handler = on_signal;
    sigemptyset(&a.sa_mask);
    a.sa_flags = SA_RESTART; // reads and writes go on; the run asks for the stop itself
    sigaction(SIGINT, &a, nullptr);
    sigaction(SIGTERM, &a, nullptr);
}

void catch_checkpoint_signal()
{
    struct sigaction a {};
    a.sa_handler = on_signal;
    sigemptyset(&a.sa_mask);
    a.sa_flags = SA_RESTART;
    sigaction(SIGUSR1, &a, nullptr);
}

void hold_stops(bool on)
{
    held = on;
}

bool stops_held()
{
    return held;
}

int stop_signal()
{
    return requested;
}

void request_stop(int sig)
{
    requested = sig;
}

void track_temporary(const std::string &path)
{
    if (path.size() >= path_room) return;
    for (int k = 0; k < slots; ++k)
        if (!used[k].load()) {
            std::memcpy(temporaries[k], path.c_str(), path.size() + 1);
            used[k].store(true);
            return;
        }
}

void forget_temporary(const std::string &path)
{
    for (int k = 0; k < slots; ++k)
        if (used[k].load() && path == temporaries[k]) {
            used[k].store(false);
            return;
        }
}

} // namespace vq
