// Momentum of the depth-averaged shallow-water equations, in flux form, on
// the faces of each direction (x shown; y with the roles of x and y exchanged):
//   dqx/dt + d(u qx)/dx + d(v qx)/dy + g D d(eta)/dx
//       = d/dx(nu dqx/dx) + d/dy(nu dqx/dy) - cf |U| qx / h.
// Semi-implicit in time: advection and pressure enter half at the new level
// (the implicit rows, interior_row.hpp) and half at the old one (rhs_old of
// the momentum terms, momentum_coefficients.cpp), the viscous exchange in full
// at both, the friction on the new flux. The rows along the edges come from
// the boundaries (boundaries.cpp). Both directions are assembled by the same
// rules in the same order.
#include "hydro/momentum_rows.hpp"

#include <algorithm>

#include "hydro/boundaries.hpp"
#include "hydro/head_front.hpp"
#include "hydro/interior_row.hpp"
#include "hydro/line_solver.hpp"
#include "hydro/long_wave_coupling.hpp"
#include "hydro/side_walls.hpp"
#include "state/parallel.hpp"

namespace vq {

namespace {

// The first row of each system: x starts above the ghost row 1, y at its
// southern wall, face 1.
template <class F> constexpr int first_row = 1;
template <> constexpr int first_row<XFaces> = 2;

// The parts the rows of a direction read, with its views of the old and the
// current level.
RowInputs row_inputs(const MomentumInputs &in, const MomentumDirection &old, const InteriorInputs &current)
{
    return {in.grid, in.constants, in.scheme, in.clock, in.flow, in.faces, in.bed.fric, in.incident, old, current};
}

RowInputs x_rows(const MomentumInputs &in)
{
    return row_inputs(in, x_direction(in.grid, in.clock, in.bed, in.flow, in.faces),
                      x_interior_inputs(in.grid, in.bed, in.flow, in.faces, in.x));
}

RowInputs y_rows(const MomentumInputs &in)
{
    return row_inputs(in, y_direction(in.grid, in.clock, in.bed, in.flow, in.faces),
                      y_interior_inputs(in.grid, in.bed, in.flow, in.faces, in.y));
}

// Rows j0..j1, each row's rules in their order, so that a later rule
// overwrites an earlier one exactly as if every rule swept the whole grid;
// the rows do not depend on one another.
template <class F> void assemble_rows(const RowInputs &in, MomentumSystem &sys, int j0, int j1)
{
    for (int j = std::max(j0, first_row<F>); j <= std::min(j1, in.grid.ny); ++j) {
        edge_rows<F>(in, sys, j);
        if (row_implicit<F>(in.scheme, in.grid.ny, j)) {
            interior_row<F>(in.current, in.flow, in.fric, in.clock.dt, in.grid.nx, sys, j);
            if (in.scheme.shoreline.head_front) head_front_row<F>(in, sys, j);
            if (in.scheme.courant.on) couple_interior_row<F>(in, sys, j);
        }
        open_edge_rows<F>(in, sys, j);
    }
}

// Every row, shared among the threads of the enclosing parallel region, then
// the line relaxation of the system.
template <class F> void assemble_and_relax(const RowInputs &in, const MomentumSolution &out)
{
#pragma omp parallel num_threads(team_size(in.grid))
    {
#pragma omp for schedule(static)
        for (int j = first_row<F>; j <= in.grid.ny; ++j)
            assemble_rows<F>(in, out.system, j, j);
    }
    relax_lines(line_run(in.grid, in.constants, in.scheme), out.system, out.flux);
}

} // namespace

void assemble_x_momentum_rows(const MomentumInputs &in, MomentumSystem &sys, int j0, int j1)
{
    assemble_rows<XFaces>(x_rows(in), sys, j0, j1);
}

void assemble_y_momentum_rows(const MomentumInputs &in, MomentumSystem &sys, int j0, int j1)
{
    assemble_rows<YFaces>(y_rows(in), sys, j0, j1);
}

void x_momentum(const MomentumInputs &in, const MomentumSolution &x)
{
    assemble_and_relax<XFaces>(x_rows(in), x);
}

void y_momentum(const MomentumInputs &in, const MomentumSolution &y)
{
    assemble_and_relax<YFaces>(y_rows(in), y);
}

} // namespace vq
