#pragma once
// A small wave state for the tests of the momentum path and of the inner
// iteration.
#include <cmath>

#include "hydro/continuity.hpp"
#include "hydro/eddy_viscosity.hpp"
#include "hydro/momentum_coefficients.hpp"
#include "hydro/total_depth_and_fronts.hpp"
#include "support/still_water.hpp"

namespace vq::testing {

// 37 x 23 cells unless asked otherwise, so that the y sweep takes three
// bands of columns (16, 16 and 5): a shelf rising from 6 m to a dry beach in
// the east, a surface bump centred on cell (bi, bj) moving over it and an
// incoming wave, with the terms of a step computed as the time loop
// computes them.
inline ModelState wave_on_a_shelf(int nx = 37, int ny = 23, int bi = 12, int bj = 11)
{
    ModelState s = make_basin(nx, ny, 10.0f, [&](int i, int j) {
        return -6.0f + 7.0f * static_cast<float>(i) / static_cast<float>(nx) + 0.05f * static_cast<float>(j % 5);
    });
    build_initial_state(s);
    for_each_cell(s, [&](int i, int j) {
        if (s.flow.D(i, j) <= 0.0f) return;
        const float bump = 0.4f * std::exp(-0.02f * static_cast<float>((i - bi) * (i - bi) + (j - bj) * (j - bj)));
        s.flow.eta(i, j) = bump;
        s.flow.etao(i, j) = bump;
        s.flow.D(i, j) = bump - s.bed.dep(i, j);
        s.flow.qxo(i, j) = 0.3f * bump + 0.01f * static_cast<float>(j % 3);
        s.flow.qyo(i, j) = 0.2f * bump - 0.01f * static_cast<float>(i % 4);
        s.flow.qx(i, j) = s.flow.qxo(i, j);
        s.flow.qy(i, j) = s.flow.qyo(i, j);
    });
    // Depths, face depths and velocities of these fluxes, taken as the old
    // level of the step.
    continuity(s.grid, s.constants, s.clock, s.scheme, s.bed, s.inflow.incident, s.flow, s.faces, s.x, s.y);
    for_each_place(s, [&](int i, int j) {
        s.flow.etao(i, j) = s.flow.eta(i, j);
        s.flow.qxo(i, j) = s.flow.qx(i, j);
        s.flow.qyo(i, j) = s.flow.qy(i, j);
        s.flow.uo(i, j) = s.flow.u(i, j);
        s.flow.vo(i, j) = s.flow.v(i, j);
    });
    total_depth_and_fronts(s.grid, s.constants, s.clock, s.bed, s.flow, s.fronts);
    per_step_terms(s.grid, s.constants, s.scheme, s.control, s.fronts, s.clock, s.bed, s.flow, s.faces, s.x, s.y);
    eddy_viscosity(s.grid, s.flow, s.faces, s.eddy, s.x, s.y);
    s.clock.time = 2.0f;
    for (int j = 1; j <= ny; ++j)
        s.flow.eta(1, j) = 0.5f;
    return s;
}

} // namespace vq::testing
