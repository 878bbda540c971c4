#pragma once
// The sediment step: flow-derived fields, bed load, suspension and bed update.
#include "state/model_state.hpp"

namespace vq {

// One sediment step after the hydrodynamic update of the time step, on all
// threads: the stages below, in this order.
void sediment_step(const Grid &grid, const ModelConstants &constants, const Clock &clock, Bed &bed, Flow &flow,
                   SedimentState &sed);

// The stages of the step. Each is a sequence of full sweeps, each finished
// before the next reads its results; inside a parallel region the rows of
// every sweep are shared among its threads, outside one a stage runs on the
// calling thread.

// The flow and the bed as the sediment sees them: depth, wet flags, face
// masks, cell velocities, friction, slopes and slope-corrected thresholds.
void sediment_flow_fields(const Grid &grid, const ModelConstants &constants, const Bed &bed, Flow &flow,
                          SedimentState &sed);
// Shields parameters and bed-load rates in x, then in y.
void bed_load_rates(const Grid &grid, const Clock &clock, const Bed &bed, SedimentState &sed);
// Rates cut where the receiving bed stands above the giver's surface, and at
// the edges of the extent.
void bed_load_barriers(const Grid &grid, const Bed &bed, const Flow &flow, SedimentState &sed);
// Exchange with the bed and upwind advection of the suspended content.
void suspension(const Grid &grid, const Clock &clock, const Bed &bed, const Flow &flow, SedimentState &sed);
// The bed moved by the sediment balance, limited by the non-erodible bed;
// the new suspended content handed over to the next step.
void bed_update(const Grid &grid, const ModelConstants &constants, const Clock &clock, Bed &bed, const Flow &flow,
                SedimentState &sed);

} // namespace vq
