#pragma once
// The displacement of the free surface of an elastic half-space by a
// rectangular dislocation (a fault of uniform slip), in closed form.
//
// The fault's own frame: x along its strike, y horizontal to the left of the
// strike, z up, the half-space below z = 0. The fault's reference corner is
// its deep corner where the strike begins, at (0, 0, -depth); the fault spans
// 0 <= xi <= length along the strike and 0 <= eta <= width up its dip, so its
// top edge lies at y = width cos(dip), depth - width sin(dip) deep. Positive
// strike slip is left-lateral, positive dip slip is reverse (the hanging wall
// moves up the dip), positive tensile slip opens the fault.
//
// With xi, eta along the fault and q normal to it,
//     p = y cos(dip) + depth sin(dip),   q = y sin(dip) - depth cos(dip),
// each component is a function f(xi, eta) taken between the fault's corners
// (Chinnery's notation)
//     f|| = f(x, p) - f(x, p - W) - f(x - L, p) + f(x - L, p - W).
#include <array>

namespace vq::prepare {

struct Dislocation {
    double depth = 0.0;       // of the reference corner (m)
    double dip = 0.0;         // radians, 0 < dip <= pi/2
    double length = 0.0;      // along the strike (m)
    double width = 0.0;       // along the dip (m)
    double strike_slip = 0.0; // m
    double dip_slip = 0.0;    // m
    double tensile = 0.0;     // m
};

// (ux, uy, uz) at the surface point (x, y) of the fault's frame, in metres,
// for a half-space of Poisson's ratio `poisson`.
std::array<double, 3> surface_displacement(double x, double y, const Dislocation &f, double poisson);

} // namespace vq::prepare
