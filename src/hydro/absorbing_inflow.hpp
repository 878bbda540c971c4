#pragma once
// Absorbing-generating western edge (a run's choice): the inflow series gives
// the incident wave, which enters through the first interior face, while what
// the grid sends back leaves through it.
#include "state/bed.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/field.hpp"
#include "state/flow.hpp"
#include "state/grid.hpp"
#include "state/inflow_state.hpp"
#include "state/momentum_terms.hpp"
#include "state/scheme_options.hpp"

namespace vq {

// Row (2, j) of the x momentum: the flux of the characteristic condition.
void absorbing_inflow_row(const Grid &grid, const ModelConstants &constants, const IncidentWave &incident,
                          const Flow &flow, const FaceFlow &faces, MomentumSystem &x, int j);
// The same row under a time-step rule of two Courant numbers: the outgoing
// wave of the new level, as far as it reaches the face within the step, taken
// into the line of the first faces.
void absorbing_inflow_row_in_line(const Grid &grid, const ModelConstants &constants, const Clock &clock,
                                  const SchemeOptions &scheme, const IncidentWave &incident, const Flow &flow,
                                  const FaceFlow &faces, MomentumSystem &x, int j);
// Surface of column 1: the incident wave plus what leaves through the edge.
void absorbing_inflow_surface(const Grid &grid, const IncidentWave &incident, const Bed &bed, Flow &flow);

} // namespace vq
