#pragma once
// Start-up: everything between the command line and the first time step.
#include "input/inflow_file.hpp"
#include "state/model_state.hpp"

namespace vq {

// Input (with the sediment parameters of a sediment run), the check of a
// boundary record against the run, inflow set-up, initial state and the two
// opening lines.
void start_up(ModelState& s, const InflowRecord* inflow = nullptr);

} // namespace vq
