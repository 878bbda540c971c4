#pragma once
// The line relaxation in an order whose lines can be solved side by side
// (--line-order parallel).
//
// The lines of a sweep (the rows j = 2..ny of an x sweep, the columns
// i = 1..nx of a y sweep) are coloured red and black in turn, red the first.
// A sweep solves every red line, then every black one. A red line's
// neighbours are black and keep their old values while the red lines are
// solved; a black line sees the new values of its red neighbours. So no two
// lines of one colour depend on each other: sixteen of them at a time, every
// second line of a stretch of 32, are solved side by side in the lanes of
// the vector unit (lane_lines.hpp), and those groups are shared among the
// threads. Every line is solved by the same operations whichever thread
// solves it and whichever lines share its vector, so the result does not
// depend on the number of threads, nor on the width of the vector unit.
//
// This is the red-black line Gauss-Seidel iteration: it converges to the
// same solution of each system as the default order, at the same asymptotic
// rate (both orders are consistent orderings of the block-tridiagonal
// system), though by another path.
#include "hydro/row_assembly.hpp"
#include "state/grid.hpp"
#include "state/momentum_terms.hpp"

namespace vq {

// Relaxes n systems (n = 1 or 2) in the coloured order, npass passes of an
// x and a y sweep each, both systems' groups of lines shared among the
// threads colour by colour. With assemblers (one for each system) the rows
// of each system are assembled in the first x sweep, by the thread that
// solves them, just before their groups, while they are still in the cache;
// without, the systems are assembled already.
void relax_coloured(const Grid &grid, int npass, int n, MomentumSystem *const *systems, Field *const *fluxes,
                    const RowAssembly *const *assemblers = nullptr);

} // namespace vq
