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
void cell_viscosity(ModelState &s)
{
#pragma omp for schedule(static)
    for (int j = 2; j <= s.grid.ny - 1; ++j) {
        for (int i = 2; i <= s.grid.nx - 1; ++i) {
            const float sy = s.flow.u(i, j + 1) + s.flow.u(i + 1, j + 1) - s.flow.u(i, j - 1) - s.flow.u(i + 1, j - 1);
            const float sx = s.flow.v(i + 1, j) + s.flow.v(i + 1, j - 1) - s.flow.v(i - 1, j) - s.flow.v(i - 1, j - 1);
            const float d = s.flow.D(i, j);
            s.eddy.visc(i, j) = shear_factor * std::sqrt(sy * sy / s.grid.dy2 + sx * sx / s.grid.dx2) * d * d;
        }
        s.eddy.visc(1, j) = s.eddy.visc(2, j);
        s.eddy.visc(s.grid.nx, j) = s.eddy.visc(s.grid.nx - 1, j);
    }
}

// No viscous exchange next to the southern and northern edges: the two rows
// along each edge carry none.
void clear_edge_rows(ModelState &s)
{
#pragma omp single
    for (int j : {1, 2, s.grid.ny - 1, s.grid.ny})
        for (int i = 1; i <= s.grid.nx; ++i)
            s.eddy.visc(i, j) = 0.0f;
}

// Viscosity at the corner points, the mean of the four cells around each.
void corner_viscosity(ModelState &s)
{
#pragma omp for schedule(static)
    for (int j = 1; j <= s.grid.ny - 1; ++j)
        for (int i = 1; i <= s.grid.nx - 1; ++i)
            s.eddy.viscc(i, j) =
                0.25f * (s.eddy.visc(i, j) + s.eddy.visc(i + 1, j) + s.eddy.visc(i, j + 1) + s.eddy.visc(i + 1, j + 1));
#pragma omp single
    for (int i = 1; i <= s.grid.nx - 1; ++i)
        s.eddy.viscc(i, s.grid.ny) = s.eddy.viscc(i, s.grid.ny - 1);
}

// Link viscosities per squared spacing; a link exists only between two faces
// that are both wet in this step.
void link_viscosities(ModelState &s)
{
#pragma omp for schedule(static)
    for (int j = 2; j <= s.grid.ny; ++j) {
        for (int i = 2; i <= s.grid.nx; ++i) {
            s.x.nu_along(i, j) = s.eddy.visc(i - 1, j) * s.grid.rdx2 * s.faces.mx(i, j) * s.faces.mx(i - 1, j);
            s.x.nu_across(i, j) = s.eddy.viscc(i - 1, j - 1) * s.grid.rdy2 * s.faces.mx(i, j) * s.faces.mx(i, j - 1);
            s.y.nu_along(i, j) = s.eddy.visc(i, j) * s.grid.rdy2 * s.faces.my(i, j) * s.faces.my(i, j - 1);
            s.y.nu_across(i, j) = s.eddy.viscc(i - 1, j) * s.grid.rdx2 * s.faces.my(i, j) * s.faces.my(i - 1, j);
        }
    }
}

} // namespace

void eddy_viscosity(ModelState &s)
{
#pragma omp parallel num_threads(team_size(s))
    {
        cell_viscosity(s);
        clear_edge_rows(s);
        corner_viscosity(s);
        link_viscosities(s);
    }
}

} // namespace vq
