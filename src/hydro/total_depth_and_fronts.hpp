#pragma once
// Total depth of every cell and the advance of the flooding fronts.
#include "state/model_state.hpp"

namespace vq {

// Writes the depth of the flow and the fronts.
void total_depth_and_fronts(const Grid &grid, const ModelConstants &constants, const Clock &clock, const Bed &bed,
                            Flow &flow, Fronts &fronts);

} // namespace vq
