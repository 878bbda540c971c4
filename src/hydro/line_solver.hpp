#pragma once
// Alternating-direction line relaxation of a momentum system.
#include "hydro/row_assembly.hpp"
#include "state/constants.hpp"
#include "state/grid.hpp"
#include "state/momentum_terms.hpp"
#include "state/scheme_options.hpp"

namespace vq {

// What a line relaxation takes of the run: the grid, the passes of an x and
// a y sweep (constants.npass) and the order of the lines (--line-order).
struct LineRun {
    const Grid &grid;
    int npass;
    bool parallel_lines;
};

inline LineRun line_run(const Grid &grid, const ModelConstants &constants, const SchemeOptions &scheme)
{
    return {.grid = grid, .npass = constants.npass, .parallel_lines = scheme.parallel_lines};
}

// Relaxes q in place with npass passes of an x sweep and a y sweep over
// i = 1..nx, j = 2..ny; each line is solved exactly by the Thomas algorithm
// (tridiagonal.hpp, line_sweeps.hpp). The factorisation runs on all threads,
// the recurrences on one, with helper threads preparing the columns of the y
// sweeps; in the parallel order every thread solves lines
// (coloured_sweeps.hpp).
void relax_lines(const LineRun &run, MomentumSystem &sys, Field &q);

// A momentum system of one direction, the flux it solves for, and the
// assembly of its rows.
struct AssembledLines {
    MomentumSystem &system;
    Field &flux;
    const RowAssembly &assemble;
};

// The x and the y system assembled by their row assemblies and relaxed as by
// relax_lines, at once: the recurrences of the two directions run on two
// threads side by side (or in step on one), while helper threads assemble
// and factorise the rows ahead of them and copy the bands of the y sweeps.
// The result is that of assembling and relaxing one after the other.
void assemble_and_relax_both(const LineRun &run, const AssembledLines &x, const AssembledLines &y);

} // namespace vq
