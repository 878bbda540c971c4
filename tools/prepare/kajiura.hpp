#pragma once
// The sea surface raised by a sudden motion of the bed under it (Kajiura
// 1963). The water column does not pass on the short scales of the bed's
// motion: in wave numbers the surface is the bed's uplift times 1/cosh(k h),
// which in space is the convolution of the uplift with
//     G(r) = 1/(2 pi h^2) int_0^inf kappa J0(kappa r / h) / cosh(kappa) dkappa,
// a bell of about the water depth h in width whose integral over the plane
// is 1. A uniform uplift is passed on unchanged; an uplift narrower than the
// depth is spread and lowered.
#include <vector>

namespace vq::prepare {

// G(r) h^2 for r/h = rho (the kernel of unit depth).
double kajiura_kernel(double rho);

// The surface over the uplift `uplift` of a grid of ni x nj square cells of
// dx metres (value (i, j) at i + ni j), smoothed with the still-water depth
// of each cell, `depth` (m). Where the depth is at most an eighth of a cell
// (land, and water too shallow for the grid to show the smoothing) the
// uplift is kept as it is. The weights of a cell's neighbours are G at their
// distance times the cell area, sampled within each neighbour where the
// depth is small against a cell, and scaled to sum to 1.
std::vector<double> kajiura_surface(const std::vector<double> &uplift, const std::vector<double> &depth, int ni, int nj,
                                    double dx);

} // namespace vq::prepare
