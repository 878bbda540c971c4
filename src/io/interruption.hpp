#pragma once
// SIGINT (Ctrl-C) and SIGTERM (a scheduler's kill) stop a run at the next
// safe point rather than at any instruction: the handler only notes the
// signal, and the run asks for it between time steps, between inner passes
// and between the pieces of a file it writes. The stop then unwinds as an
// exception, so that every file on the way out is abandoned or closed whole.
// A second signal ends the program at once, removing the temporaries of the
// files being written.
#include <stdexcept>
#include <string>

namespace vq {

struct Interrupted : std::runtime_error {
    explicit Interrupted(int sig);
    int signal;
    bool in_run = false; // stopped after the time loop began
    float time = 0.0f;   // then: the simulated time of the last whole time step
};

// Installs the handlers of SIGINT and SIGTERM.
void catch_stop_signals();
// The signal that asked the run to stop; 0 while none did.
int stop_signal();
// Notes a stop as the handler does (also for tests).
void request_stop(int sig);
// A run that writes checkpoints takes a stop only between two time steps,
// where it writes a checkpoint first: while stops are held, stop_if_asked()
// lets the step and its files go on to their end.
void hold_stops(bool on);
bool stops_held();
// SIGUSR1 too stops the run (a scheduler's warning before the time limit);
// only a run that writes checkpoints asks for it.
void catch_checkpoint_signal();
// Throws Interrupted once a signal has asked the run to stop.
inline void stop_if_asked()
{
    if (stop_signal() != 0 && !stops_held()) throw Interrupted(stop_signal());
}

// The temporaries a second signal removes before it ends the program. A
// path is kept until it is forgotten; a few at a time at most.
void track_temporary(const std::string &path);
void forget_temporary(const std::string &path);

// The exit status of a program stopped by a signal: 128 + its number.
inline int stop_status(int sig)
{
    return 128 + sig;
}

} // namespace vq
