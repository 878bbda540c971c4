#pragma once
// The momentum pass on a whole model state, wired as the inner iteration
// wires it: what the pass reads, and each direction's system and flux.
#include "hydro/momentum.hpp"
#include "state/model_state.hpp"

namespace vq::testing {

inline MomentumInputs momentum_inputs(const ModelState &s)
{
    return {s.grid, s.constants, s.clock, s.scheme, s.bed, s.inflow.incident, s.flow, s.faces, s.x, s.y};
}

inline MomentumSolution x_solution(ModelState &s)
{
    return {s.x.system, s.flow.qx};
}

inline MomentumSolution y_solution(ModelState &s)
{
    return {s.y.system, s.flow.qy};
}

// x_momentum, y_momentum, both at once (momentum), and every row of both
// systems assembled without a solve.
inline void solve_x(ModelState &s)
{
    x_momentum(momentum_inputs(s), x_solution(s));
}

inline void solve_y(ModelState &s)
{
    y_momentum(momentum_inputs(s), y_solution(s));
}

inline void solve_both(ModelState &s)
{
    momentum(momentum_inputs(s), x_solution(s), y_solution(s));
}

inline void assemble_all_rows(ModelState &s)
{
    assemble_x_momentum_rows(momentum_inputs(s), s.x.system, 1, s.grid.ny);
    assemble_y_momentum_rows(momentum_inputs(s), s.y.system, 1, s.grid.ny);
}

} // namespace vq::testing
