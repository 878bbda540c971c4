#pragma once
// Settings the run follows as the control file says, but which are probably
// not what was meant: warned of on standard error, one line each.
#include "state/model_state.hpp"

namespace vq {

// Steps beyond which a run does not end in any useful time.
inline constexpr double endless_run_steps = 1.0e7;

// After the start-up: dtmax, comp_time or dtout not positive.
void warn_of_doubtful_settings(const ModelState &s);

// After the first time step: comp_time / dt beyond endless_run_steps, naming
// what limits dt (a cell, dtmax, or the floor of the time step).
void warn_if_endless(const ModelState &s);

} // namespace vq
