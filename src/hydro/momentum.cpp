// Both momentum equations of one pass of the inner iteration, assembled and
// relaxed at once (line_solver.cpp).
#include "hydro/momentum.hpp"

#include "hydro/line_solver.hpp"
#include "hydro/momentum_rows.hpp"

namespace vq {

void momentum(ModelState &s)
{
    const auto x_rows = [&s](int j0, int j1) { assemble_x_momentum_rows(s, j0, j1); };
    const auto y_rows = [&s](int j0, int j1) { assemble_y_momentum_rows(s, j0, j1); };
    const RowAssembly assemble_x(x_rows), assemble_y(y_rows);
    assemble_and_relax_both(line_run(s.grid, s.constants, s.scheme), {s.x.system, s.flow.qx, assemble_x},
                            {s.y.system, s.flow.qy, assemble_y});
}

} // namespace vq
