#pragma once
// The non-hydrostatic pressure correction of the depth-averaged flow, one
// layer (Stelling and Zijlema 2003, Int. J. Numer. Meth. Fluids 43, 1-23;
// Zijlema and Stelling 2005, Int. J. Numer. Meth. Fluids 48, 169-197): the
// pressure p at the bed, zero at the surface and linear between them (the
// Keller box), so that the depth mean is p/2 and the mean vertical velocity
// W = (w_surface + w_bed)/2 obeys
//   dW/dt = p / h,
// while the horizontal momentum feels the force of p over the whole column,
//   dq/dt = ... - d(h p/2)/dx - p d(zb)/dx,
// and the column keeps its local continuity, du/dx + (w_surface - w_bed)/h = 0,
// with the bed's kinematic condition w_bed = u d(zb)/dx. Discretely the force
// on an x face between cells W and E is G p,
//   (G p)_f = ((eta_E - zb_W) p_E - (eta_W - zb_E) p_W) / (2 dx),
// and the continuity of a cell is its adjoint, W = G^T u, with the bed's
// kinematic condition inside it; the pressure that makes the corrected flow
//   q = q* - dt G p,   W^{n+1} = W^n + dt p / h
// keep it is the solution of the symmetric positive definite system
//   (G^T H^-1 G + 1/h) p = (G^T u* - G_o^T u^n) / dt,
// five points per cell (H the face depths, u* = q*/h_f the hydrostatic step's
// velocities, u^n those of the old level, whose W^n = G_o^T u^n, G_o on the
// surface the step before solved its pressure on). Linear, on
// a flat bed, this is the dispersion relation
//   w^2 = g h k^2 / (1 + (k h)^2 / 4).
// The step corrects the fluxes of the hydrostatic step after its inner
// iteration, and the surface by the trapezoidal continuity's new half.
//
// Wet cells only: a cell holds pressure where its depth is at least
// least_depth and its surface slope at most breaking_slope; a face takes the
// correction where both its cells are that wet and its mask is open. Dry,
// nearly dry and breaking cells stay hydrostatic.
#include "state/bed.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/flow.hpp"
#include "state/grid.hpp"
#include "state/pressure_system.hpp"
#include "state/scheme_options.hpp"

namespace vq {

namespace non_hydrostatic {

// m: a cell shallower than this is nearly dry and stays hydrostatic.
inline constexpr float least_depth = 0.02f;

// The hydrostatic front approximation of breaking (Smit, Zijlema and Stelling
// 2013, Coastal Eng. 76, 1-16): the pressure is switched off where the front
// steepens beyond the rise of a breaker, d(eta)/dt > 0.6 sqrt(g h). For a
// wave travelling at sqrt(g h) that is a surface slope of 0.6, the local test
// used here (dimensionless, m/m).
inline constexpr float breaking_slope = 0.6f;

// The conjugate gradients stop when the residual of the scaled system has
// fallen by this factor against its right side (in the 2-norm), or after
// max_iterations.
inline constexpr float tolerance = 1.0e-5f;
inline constexpr int max_iterations = 400;

} // namespace non_hydrostatic

// After the inner iteration of a step: the pressure, then the fluxes, the
// surface, the depths and the face velocities corrected. Reads the old
// level (etao, qxo, qyo) and the bed; writes the flow, the faces and the
// pressure system. Returns the iterations of the solve.
int non_hydrostatic_correction(const Grid &grid, const ModelConstants &constants, const Clock &clock,
                               const SchemeOptions &scheme, const Bed &bed, Flow &flow, FaceFlow &faces,
                               PressureSystem &nh);

} // namespace vq
