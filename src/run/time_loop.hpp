#pragma once
// One simulation from input to the last time step.
#include <stdexcept>
#include <string>
#include <vector>

#include "input/inflow_file.hpp"
#include "input/initial_grids.hpp"
#include "products/run_observer.hpp"
#include "run/rising_source.hpp"
#include "run/run_files.hpp"
#include "state/model_state.hpp"

namespace vq {

// The run cannot go on: the solution stopped being finite, or the clock stalled.
struct RunFailure : std::runtime_error {
    explicit RunFailure(const std::string &msg) : std::runtime_error(msg) {}
};

// The progress line shows the x velocity on the west face of this column, in
// the middle row (0 on a grid with fewer columns).
inline constexpr int progress_column = 31;

// Denormal results flushed to zero, denormal operands read as zero.
void set_floating_point_mode();

// The schedules of the progress lines and snapshots, kept by the main program.
struct Schedule {
    float tprint = 0.0f;    // next progress line after this time
    float tsnap = 1.0f;     // next snapshot after this time
    int nsnap = 0;          // snapshots written so far
    float completed = 0.0f; // end of the last whole time step, products included
    bool sediment = false;
    RunObserver *observer = nullptr;       // optional products computed alongside
    const InflowRecord *inflow = nullptr;  // the boundary record in place of the series
    const RisingSurface *rising = nullptr; // a source rising over its rise time
};

// Checkpoints of a run (run/checkpoint.hpp): written every `every`
// simulated seconds and at a stop signal when `every` is positive; the run
// continues from `resume` when it is not null.
class StateReader;
struct Checkpointing {
    float every = 0.0f;
    std::string file;
    std::vector<std::string> arguments; // the run's own, which a continuation must repeat
    const StateReader *resume = nullptr;
};

// The time loop owns the state and wires its parts into the phases, so it
// takes the whole state.
// Input, inflow set-up, initial state, opening lines, then the time loop.
// With a boundary record, the wave enters as it gives it; with initial
// grids, the run starts from the moved bed and the lifted sea.
void run_simulation(ModelState &s, RunObserver *observer = nullptr, InflowRecord *inflow = nullptr,
                    const RunFiles *files = nullptr, const InitialGrids *initial = nullptr,
                    const Checkpointing *checkpoints = nullptr);
// One time step: clock, wet/dry, per-step terms, eddy viscosity, progress line,
// inflow, inner iteration, sediment, save of the old level, snapshot.
void time_step(ModelState &s, Schedule &sch);

// The parts of one time step, in the order the loop runs them.
// (the inner iteration: hydro/inner_iteration.hpp)
bool advance_clock(ModelState &s); // false when time + dt == time
void save_previous_level(ModelState &s);
// First cell (j outer, i inner) of the window whose surface, flux or bed is not
// finite; false if there is none.
bool first_non_finite(const ModelState &s, int &i, int &j, const char *&field);

} // namespace vq
