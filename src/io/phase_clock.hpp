#pragma once
// Wall-clock time spent in each phase of a run, for the benchmarks. Off
// unless a PhaseTimes is installed; then each timed phase costs two reads of
// the steady clock on the thread that runs the time loop. It measures and
// never touches the model's numbers.
#include <chrono>

namespace vq {

enum class Phase : int {
    input,          // control file, grid files, sediment parameters, initial state
    fronts,         // total depth and flooding fronts
    step_terms,     // per-step terms and momentum coefficients
    eddy_viscosity, //
    inflow,         // progress line and inflow boundary
    assembly,       // momentum systems of x and y
    line_solve,     // line relaxation of x and y
    continuity,     //
    iteration,      // iteration copies, convergence test, relaxation
    sediment,       //
    save,           // old level and the finiteness check
    snapshot,       // the four snapshot files
    count
};

struct PhaseTimes {
    double seconds[static_cast<int>(Phase::count)] = {};
    long steps = 0;
    long passes = 0;
    long snapshots = 0;
};

// The accumulator in use, or null when nothing is timed.
inline PhaseTimes *phase_times = nullptr;

// Adds the wall time from construction to destruction to one phase.
class PhaseScope {
  public:
    explicit PhaseScope(Phase p) : phase_(p)
    {
        if (phase_times) start_ = std::chrono::steady_clock::now();
    }
    ~PhaseScope()
    {
        if (phase_times)
            phase_times->seconds[static_cast<int>(phase_)] +=
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    }
    PhaseScope(const PhaseScope &) = delete;
    PhaseScope &operator=(const PhaseScope &) = delete;

  private:
    Phase phase_;
    std::chrono::steady_clock::time_point start_{};
};

} // namespace vq
