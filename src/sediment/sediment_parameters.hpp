#pragma once
// Sediment parameters derived once from the grain size, density and porosity.
#include "state/model_state.hpp"

namespace vq {

// Prints one line per cell with D* and the critical Shields parameter, then rpor.
void sediment_parameters(const Grid &grid, const ModelConstants &constants, const ControlRecords &control,
                         SedimentState &sed);

} // namespace vq
