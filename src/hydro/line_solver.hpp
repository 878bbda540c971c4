#pragma once
// Alternating-direction line relaxation of a momentum system.
#include "state/model_state.hpp"

namespace vq {

// Relaxes q in place with npass passes of an x sweep and a y sweep over
// i = 1..nx, j = 2..ny; each line is solved exactly by the Thomas algorithm
// (tridiagonal.hpp, line_sweeps.hpp). The factorisation runs on all threads,
// the recurrences on one, with helper threads preparing the columns of the y
// sweeps.
void relax_lines(ModelState &s, MomentumSystem &sys, Field &q);

// Assembles rows j0..j1 of a momentum system (rows outside its range are
// left alone); the rows are independent of one another.
using RowAssembly = void (*)(ModelState &s, int j0, int j1);

// The x system (x.system, qx) and the y system (y.system, qy) assembled by the given
// row assemblies and relaxed as by relax_lines, at once: the recurrences of
// the two directions run on two threads side by side (or in step on one),
// while helper threads assemble and factorise the rows ahead of them and copy
// the bands of the y sweeps. The result is that of assembling and relaxing
// one after the other.
void assemble_and_relax_both(ModelState &s, RowAssembly assemble_x, RowAssembly assemble_y);

} // namespace vq
