#pragma once
// A cell gives no more water in a step than it holds, over the subgrid bed
// (subgrid_bed.hpp).
//
// The face of a cell that the shoreline cuts can stand in deeper water than
// the cell holds on the mean: the water of the cell pools at its low side,
// and the face there carries the cross-section of that pool. Its outflow in
// one step can then exceed the volume of the cell, which continuity would
// otherwise clip at an empty cell, making water. So the new-level outflows of
// each cell are scaled down, where they would overdraw it, to half of what
// it holds once its old-level half is taken:
//   f = min(1, max(V(etao) - dqxo - dqyo, 0) / (2 O)),
//   O = dt/(2 dx) (qx_e+ + qx_w-) + dt/(2 dy) (qy_n+ + qy_s-),
// q+ the outflow part of a flux. Half, because the new flux of this step is
// the old flux of the next, whose half drains the cell once more. Each face
// leaves one cell, the one upwind of it, whose factor alone scales it. Still
// water and the flow of cells that keep water are left as they are.
#include "state/model_state.hpp"

namespace vq {

// Scales the new fluxes qx and qy of the faces out of the cells that
// continuity advances (rows 3..ny-1, and 2 and ny between side walls,
// columns 2..last), from the old level of the step. share holds each
// cell's factor f, as scratch.
void limit_subgrid_outflow(const Grid &grid, const Clock &clock, const SchemeOptions &scheme, const Bed &bed,
                           Flow &flow, Field &share);

} // namespace vq
