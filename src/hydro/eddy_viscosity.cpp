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
    for (int j = 2; j <= s.ny - 1; ++j) {
        for (int i = 2; i <= s.nx - 1; ++i) {
            const float sy = s.u(i, j + 1) + s.u(i + 1, j + 1) - s.u(i, j - 1) - s.u(i + 1, j - 1);
            const float sx = s.v(i + 1, j) + s.v(i + 1, j - 1) - s.v(i - 1, j) - s.v(i - 1, j - 1);
            const float d = s.D(i, j);
            s.visc(i, j) = shear_factor * std::sqrt(sy * sy / s.dy2 + sx * sx / s.dx2) * d * d;
        }
        s.visc(1, j) = s.visc(2, j);
        s.visc(s.nx, j) = s.visc(s.nx - 1, j);
    }
}

// No viscous exchange next to the southern and northern edges: the two rows
// along each edge carry none.
void clear_edge_rows(ModelState &s)
{
#pragma omp single
    for (int j : {1, 2, s.ny - 1, s.ny})
        for (int i = 1; i <= s.nx; ++i)
            s.visc(i, j) = 0.0f;
}

// Viscosity at the corner points, the mean of the four cells around each.
void corner_viscosity(ModelState &s)
{
#pragma omp for schedule(static)
    for (int j = 1; j <= s.ny - 1; ++j)
        for (int i = 1; i <= s.nx - 1; ++i)
            s.viscc(i, j) = 0.25f * (s.visc(i, j) + s.visc(i + 1, j) + s.visc(i, j + 1) + s.visc(i + 1, j + 1));
#pragma omp single
    for (int i = 1; i <= s.nx - 1; ++i)
        s.viscc(i, s.ny) = s.viscc(i, s.ny - 1);
}

// Link viscosities per squared spacing; a link exists only between two faces
// that are both wet in this step.
void link_viscosities(ModelState &s)
{
#pragma omp for schedule(static)
    for (int j = 2; j <= s.ny; ++j) {
        for (int i = 2; i <= s.nx; ++i) {
            s.vxx(i, j) = s.visc(i - 1, j) * s.rdx2 * s.mx(i, j) * s.mx(i - 1, j);
            s.vxy(i, j) = s.viscc(i - 1, j - 1) * s.rdy2 * s.mx(i, j) * s.mx(i, j - 1);
            s.vyy(i, j) = s.visc(i, j) * s.rdy2 * s.my(i, j) * s.my(i, j - 1);
            s.vyx(i, j) = s.viscc(i - 1, j) * s.rdx2 * s.my(i, j) * s.my(i - 1, j);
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
