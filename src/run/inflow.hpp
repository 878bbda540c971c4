#pragma once
// The wave enters through column 1: its surface follows the inflow series,
// scaled by a factor that varies linearly along the boundary, or a record of
// samples at their own times read from a file (--inflow).
#include "input/inflow_file.hpp"
#include "state/model_state.hpp"

namespace vq {

// Series step dts and per-row factor increment dbfac, once after input.
void inflow_setup(ModelState &s);
// Surface eta(1, j), j = 1..ny, at the current time.
void inflow_boundary(ModelState &s);
// The same from a record checked against the run (check_inflow_record): linear
// in time between the two samples around the model's time, the last sample's
// value from then on. One surface for the edge is scaled by the boundary
// factors; a per-row record gives every row its own surface as it stands.
void inflow_boundary(ModelState &s, const InflowRecord &r);
// The incident wave along the edge (absorbing inflow) from the series, or
// from the record when r is given, at the times it reaches cell 1, face 2
// and cell 2, and cell 2 one step earlier.
void incident_wave(ModelState &s, const InflowRecord *r);

} // namespace vq
