#pragma once
// Start-up: everything between the command line and the first time step.
#include "state/model_state.hpp"

namespace vq {

// Input (with the sediment parameters of a sediment run), inflow set-up,
// initial state and the two opening lines.
void start_up(ModelState& s);

} // namespace vq
