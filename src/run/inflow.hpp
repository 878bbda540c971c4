#pragma once
// The wave enters through column 1: its surface follows the inflow series,
// scaled by a factor that varies linearly along the boundary.
#include "state/model_state.hpp"

namespace vq {

// Series step dts and per-row factor increment dbfac, once after input.
void inflow_setup(ModelState& s);
// Surface eta(1, j), j = 1..ny, at the current time.
void inflow_boundary(ModelState& s);

} // namespace vq
