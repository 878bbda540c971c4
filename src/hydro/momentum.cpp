// Both momentum equations of one pass of the inner iteration, assembled and
// relaxed at once (line_solver.cpp).
#include "hydro/momentum.hpp"

#include "hydro/line_solver.hpp"

namespace vq {

void momentum(const MomentumInputs &in, const MomentumSolution &x, const MomentumSolution &y)
{
    const auto x_rows = [&in, &x](int j0, int j1) { assemble_x_momentum_rows(in, x.system, j0, j1); };
    const auto y_rows = [&in, &y](int j0, int j1) { assemble_y_momentum_rows(in, y.system, j0, j1); };
    const RowAssembly assemble_x(x_rows), assemble_y(y_rows);
    assemble_and_relax_both(line_run(in.grid, in.constants, in.scheme), {x.system, x.flux, assemble_x},
                            {y.system, y.flux, assemble_y});
}

} // namespace vq
