#pragma once
// The western boundary of a run: the step of its series, the change of its
// factor from row to row, and the incident wave of an absorbing edge.
#include <vector>

namespace vq {

// The incident wave of an absorbing western edge, per row j (index j): the
// surface it gives at the centre of cell 1, at face 2 and at the centre of
// cell 2 in this step, and at the centre of cell 2 one step earlier.
struct IncidentWave {
    std::vector<float> edge, face, cell2, cell2_old;
};

struct InflowState {
    float dts = 0.0f, dbfac = 0.0f;
    IncidentWave incident; // rows 2..ny, with the absorbing inflow
};

} // namespace vq
