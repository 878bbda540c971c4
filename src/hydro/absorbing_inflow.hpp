#pragma once
// Absorbing-generating western edge (a run's choice): the inflow series gives
// the incident wave, which enters through the first interior face, while what
// the grid sends back leaves through it.
#include "state/model_state.hpp"

namespace vq {

// Row (2, j) of the x momentum: the flux of the characteristic condition.
void absorbing_inflow_row(ModelState &s, int j);
// Surface of column 1: the incident wave plus what leaves through the edge.
void absorbing_inflow_surface(ModelState &s);

} // namespace vq
