#pragma once
// Small model states built in code: a grid at rest over a given bed.
//
// make_basin and make_flat_basin leave the state as the input routine would:
// grid, bed, the input depth max(-dep, 0), still surface 0, uniform roughness,
// no buildings and a loose upper bound of the time step. Call build_initial_state on it
// (or use make_still_flat_basin) to get the state the first step starts from.
#include <algorithm>

#include "run/initial_state.hpp"
#include "state/model_state.hpp"

namespace vq::testing {

// Manning n = 0.02, squared, as the roughness input holds it.
inline constexpr float fixture_rgh = 0.0004f;

// Every cell of a cell field, i = 1..nx, j = 1..ny.
template <class F> inline void for_each_cell(const ModelState &s, F &&f)
{
    for (int j = 1; j <= s.grid.ny; ++j)
        for (int i = 1; i <= s.grid.nx; ++i)
            f(i, j);
}

// Every storage place of a field, halo included (i = 0..nx+1, j = 0..ny+1).
template <class F> inline void for_each_place(const ModelState &s, F &&f)
{
    for (int j = 0; j <= s.grid.ny + 1; ++j)
        for (int i = 0; i <= s.grid.nx + 1; ++i)
            f(i, j);
}

// Sets s up as the input routine leaves a grid of nx by ny cells of spacing dx
// with the bed elevation bed(i, j) (positive up).
template <class Bed> inline void set_basin(ModelState &s, int nx, int ny, float dx, Bed &&bed)
{
    s.allocate_grid(nx, ny);
    s.grid.dx = dx;
    s.grid.dy = dx;
    s.control.dtmax = 100.0f;
    s.control.comp_time = 10.0f;
    s.control.dtout = 1.0f;
    s.control.sedsw = "no";
    for_each_cell(s, [&](int i, int j) {
        const float z = bed(i, j);
        s.bed.dep(i, j) = z;
        s.bed.dep0(i, j) = z;
        s.flow.D(i, j) = std::max(0.0f - z, 0.0f); // as the input routine: surface 0 minus bed
        s.flow.eta(i, j) = 0.0f;
        s.bed.rgh(i, j) = fixture_rgh;
        s.bed.occ(i, j) = 0.0f;
    });
}

template <class Bed> inline ModelState make_basin(int nx, int ny, float dx, Bed &&bed)
{
    ModelState s;
    set_basin(s, nx, ny, dx, bed);
    return s;
}

// A sea of uniform depth (depth > 0 is water, the bed lies at -depth).
inline ModelState make_flat_basin(int nx, int ny, float dx, float depth)
{
    return make_basin(nx, ny, dx, [depth](int, int) { return -depth; });
}

// The flat basin at rest, ready for its first time step.
inline ModelState make_still_flat_basin(int nx, int ny, float dx, float depth)
{
    ModelState s = make_flat_basin(nx, ny, dx, depth);
    build_initial_state(s);
    return s;
}

} // namespace vq::testing
