// Both momentum equations of one pass of the inner iteration, assembled and
// relaxed at once (line_solver.cpp).
#include "hydro/momentum.hpp"

#include "hydro/line_solver.hpp"
#include "hydro/momentum_rows.hpp"

namespace vq {

void momentum(ModelState &s)
{
    assemble_and_relax_both(s, assemble_x_momentum_rows, assemble_y_momentum_rows);
}

} // namespace vq
