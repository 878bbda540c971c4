#pragma once
// The rows of the two momentum systems, and each system assembled and relaxed
// alone. The rows of a direction read ten parts of what the momentum pass
// reads: they pick them (RowInputs, momentum_direction.hpp), and the rules of
// the rows below them take only those.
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

// What the momentum pass reads: the settings of the run and its clock, the
// bed, the incident wave of an absorbing edge, the flow and the faces at the
// old and the current level, and the terms of the step of both directions.
struct MomentumInputs {
    const Grid &grid;
    const ModelConstants &constants;
    const Clock &clock;
    const SchemeOptions &scheme;
    const Bed &bed;
    const IncidentWave &incident;
    const Flow &flow;
    const FaceFlow &faces;
    const MomentumTerms &x, &y;
};

// What the pass writes of one direction: its system (x.system or y.system)
// and the flux it solves for (qx or qy).
struct MomentumSolution {
    MomentumSystem &system;
    Field &flux;
};

// Rows j0..j1 of the x system (within 2..ny: the ghost row 1 has none) and of
// the y system (within 1..ny, from its southern wall), on the calling thread.
void assemble_x_momentum_rows(const MomentumInputs &in, MomentumSystem &sys, int j0, int j1);
void assemble_y_momentum_rows(const MomentumInputs &in, MomentumSystem &sys, int j0, int j1);

// The x system or the y system assembled on all threads, then its flux
// relaxed.
void x_momentum(const MomentumInputs &in, const MomentumSolution &x);
void y_momentum(const MomentumInputs &in, const MomentumSolution &y);

} // namespace vq
