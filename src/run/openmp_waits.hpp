#pragma once
// How long the threads of an OpenMP team spin at a barrier before they sleep.
//
// libgomp reads its spin from the environment once, as the program is
// loaded, and without a setting a thread that reaches a barrier spins 300 000
// pauses before it sleeps: some 9 ms where a pause takes 30 ns. Where other
// processes take some of the cores, the threads that reached a barrier first
// keep those cores from the threads still at work, at every barrier of a
// step: with a third of the cores busy, all threads ran a step twice as long
// as two thirds of them. So a run for which neither OMP_WAIT_POLICY nor
// GOMP_SPINCOUNT is set starts itself once more, at once, with a spin of
// openmp_spin pauses. That is long enough for the hand-overs of an idle
// machine (with 1000 pauses, 30 us, the line solves of the full grid took
// some 7 % longer there), and short against the scheduler's slices. Setting either variable
// keeps the runtime's own choice.
namespace vq {

inline constexpr const char *openmp_spin = "10000"; // pauses, some 0.3 ms

// Returns only when the spin is in force or chosen by the user, or when the
// program cannot be started again (it then goes on with libgomp's spin).
// Under valgrind, which runs one thread at a time and would not follow the
// new start, it returns at once. Call first thing in main, before any
// output or file is opened.
void bound_openmp_waits(char **argv);

} // namespace vq
