#pragma once
// One simulation from input to the last time step.
#include <stdexcept>
#include <string>

#include "state/model_state.hpp"

namespace vq {

// The run cannot go on: the solution stopped being finite, or the clock stalled.
struct RunFailure : std::runtime_error {
    explicit RunFailure(const std::string& msg) : std::runtime_error(msg) {}
};

// Denormal results flushed to zero, denormal operands read as zero.
void set_floating_point_mode();

// Input, inflow set-up, initial state, opening lines, then the time loop.
void run_simulation(ModelState& s);

// The parts of one time step, in the order the loop runs them.
bool advance_clock(ModelState& s);                 // false when time + dt == time
void inner_iteration(ModelState& s);
void save_previous_level(ModelState& s);
// First cell (j outer, i inner) of the window whose surface or flux is not finite;
// false if there is none.
bool first_non_finite(const ModelState& s, int& i, int& j, const char*& field);

} // namespace vq
