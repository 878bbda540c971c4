// Horizontal eddy viscosity of a cell from the shear of the flow:
//   nu = 0.4 D^2 |(du/dy, dv/dx)|,
// and the link viscosities nu / d^2 between neighbouring faces that are both
// wet, which the viscous terms of the momentum equations take.
#include "hydro/eddy_viscosity.hpp"

#include <cmath>

#include "state/parallel.hpp"

namespace vq {

namespace {

// Viscosity from the horizontal shear: mixing_coefficient D^2 |(du/dy, dv/dx)|,
// with the derivatives taken centred over two cells; each S below is four
// times the derivative times the spacing, so the coefficient enters divided
// by 4.
constexpr float mixing_coefficient = 0.4f;
constexpr float shear_factor = mixing_coefficient / 4.0f;

// The edge columns copy their inner neighbours.
void cell_viscosity(const Grid &grid, const Flow &flow, EddyViscosity &eddy)
{
#pragma omp for schedule(static)
    for (int j = 2; j <= grid.ny - 1; ++j) {
        for (int i = 2; i <= grid.nx - 1; ++i) {
            const float sy = flow.u(i, j + 1) + flow.u(i + 1, j + 1) - flow.u(i, j - 1) - flow.u(i + 1, j - 1);
            const float sx = flow.v(i + 1, j) + flow.v(i + 1, j - 1) - flow.v(i - 1, j) - flow.v(i - 1, j - 1);
            const float d = flow.D(i, j);
            eddy.visc(i, j) = shear_factor * std::sqrt(sy * sy / grid.dy2 + sx * sx / grid.dx2) * d * d;
        }
        eddy.visc(1, j) = eddy.visc(2, j);
        eddy.visc(grid.nx, j) = eddy.visc(grid.nx - 1, j);
    }
}

// No viscous exchange next to the southern and northern edges: the two rows
// along each edge carry none.
void clear_edge_rows(const Grid &grid, EddyViscosity &eddy)
{
#pragma omp single
    for (int j : {1, 2, grid.ny - 1, grid.ny})
        for (int i = 1; i <= grid.nx; ++i)
            eddy.visc(i, j) = 0.0f;
}

// Viscosity at the corner points, the mean of the four cells around each.
void corner_viscosity(const Grid &grid, EddyViscosity &eddy)
{
#pragma omp for schedule(static)
    for (int j = 1; j <= grid.ny - 1; ++j)
        for (int i = 1; i <= grid.nx - 1; ++i)
            eddy.viscc(i, j) =
                0.25f * (eddy.visc(i, j) + eddy.visc(i + 1, j) + eddy.visc(i, j + 1) + eddy.visc(i + 1, j + 1));
#pragma omp single
    for (int i = 1; i <= grid.nx - 1; ++i)
        eddy.viscc(i, grid.ny) = eddy.viscc(i, grid.ny - 1);
}

// Link viscosities per squared spacing; a link exists only between two faces
// that are both wet in this step.
void link_viscosities(const Grid &grid, const FaceFlow &faces, const EddyViscosity &eddy, MomentumTerms &x,
                      MomentumTerms &y)
{
#pragma omp for schedule(static)
    for (int j = 2; j <= grid.ny; ++j) {
        for (int i = 2; i <= grid.nx; ++i) {
            x.nu_along(i, j) = eddy.visc(i - 1, j) * grid.rdx2 * faces.mx(i, j) * faces.mx(i - 1, j);
            x.nu_across(i, j) = eddy.viscc(i - 1, j - 1) * grid.rdy2 * faces.mx(i, j) * faces.mx(i, j - 1);
            y.nu_along(i, j) = eddy.visc(i, j) * grid.rdy2 * faces.my(i, j) * faces.my(i, j - 1);
            y.nu_across(i, j) = eddy.viscc(i - 1, j) * grid.rdx2 * faces.my(i, j) * faces.my(i - 1, j);
        }
    }
}

} // namespace

void eddy_viscosity(const Grid &grid, const Flow &flow, const FaceFlow &faces, EddyViscosity &eddy, MomentumTerms &x,
                    MomentumTerms &y)
{
#pragma omp parallel num_threads(team_size(grid))
    {
        cell_viscosity(grid, flow, eddy);
        clear_edge_rows(grid, eddy);
        corner_viscosity(grid, eddy);
        link_viscosities(grid, faces, eddy, x, y);
    }
}

} // namespace vq
