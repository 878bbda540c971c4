#pragma once
// The line relaxation in an order whose lines can be solved side by side
// (--line-order parallel).
//
// The lines of a sweep (the rows j = 2..ny of an x sweep, the columns
// i = 1..nx of a y sweep) are grouped into bands of colour_band lines, and
// the bands coloured red and black in turn. A sweep solves every red band,
// then every black band; within a band the lines are taken in order, each
// with the line before it already replaced and the line after it still old,
// as in the default order. A red band's neighbours are black, and keep
// their old values while the red bands are solved; a black band sees the
// new values of its red neighbours. So no two bands of one colour depend on
// each other: they are shared among the threads, and a thread runs several
// of its bands in step, their recurrences overlapping. Every line is solved
// by the same operations whichever thread solves it and whichever bands run
// beside it, so the result does not depend on the number of threads.
//
// This is the line Gauss-Seidel of the default order with the lines taken
// band by band in two colours: it converges to the same solution of each
// system, at a rate that differs from the default's only at the band edges.
#include "state/grid.hpp"
#include "state/momentum_terms.hpp"

namespace vq {

// Lines of a band.
inline constexpr int colour_band = 16;

// Relaxes n assembled systems (n = 1 or 2) in the coloured order, npass
// passes of an x and a y sweep each, both systems' bands shared among the
// threads stage by stage.
void relax_coloured(const Grid &grid, int npass, int n, MomentumSystem *const *systems, Field *const *fluxes);

} // namespace vq
