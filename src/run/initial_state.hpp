#pragma once
// Initial state: beds at faces, corners and cells, still water, the first time step.
#include "state/model_state.hpp"

namespace vq {

// Builds the state from which the first step starts; ends by running the wet/dry
// routine and the per-step terms once so that dt holds the first step size.
// With `surface`, the sea stands at that height above still water in every
// cell that still water covers; land stays dry.
void build_initial_state(ModelState &s, const Field *surface = nullptr);

} // namespace vq
