#pragma once
// Momentum advection that keeps the energy head where the flow accelerates,
// for the head-front choice of the shoreline treatment (shoreline.hpp), after
// Stelling and Duinmeijer (2003), "A staggered conservative scheme for every
// Froude number in rapidly varied shallow water flows", Int. J. Numer. Meth.
// Fluids 43, 1329-1354.
//
// Where the flow decelerates along itself (a bore, a hydraulic jump, water
// piling against a slope) momentum is what is conserved, and the first-order
// upwind flux form stays:
//   A = d(u q)/dx  ~  (u_i q_i - u_b q_b) / dx,
// b the upwind face. Where it accelerates (a rarefaction, water running off
// a step or out over dry land) the flow is smooth and it is the energy head
// u^2/2 + g eta that is kept along it; the flux form loses head there at
// every cell and holds a flooding front back. Written for the flux q = h u
// with the face depth h of the pressure gradient:
//   A = h d(u^2/2)/dx + u dq/dx
//     ~ h (u_i + u_b)/2 (q_i / h_i - q_b / h_b) / dx + u_i (q_a - q_b) / (2 dx),
// a the downwind face, h_i the (upwind) depths that make the face velocities
// u_i = q_i / h_i. The second term is the change of the face's own depth,
// which the flux form carries and the velocity form does not. Which form a
// face takes is chosen once per step from the old velocities.
#include "hydro/momentum_direction.hpp"
#include "state/model_state.hpp"

namespace vq {

// The new-level rows of the interior faces of row j (i = 2..nx-2) of the
// direction F: the along-direction advection of the accelerating faces in
// head form, on top of what interior_row assembled.
template <class F> void head_front_row(const RowInputs &in, MomentumSystem &sys, int j);

// The old-level right-hand sides of the same faces, after momentum_coefficients
// has written them (rows 2..ny of x, 2..ny-1 of y).
void head_front_old_level(const Grid &grid, const Clock &clock, const Bed &bed, const Flow &flow, const FaceFlow &faces,
                          MomentumTerms &x, MomentumTerms &y);

} // namespace vq
