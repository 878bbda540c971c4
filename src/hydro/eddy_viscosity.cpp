// Horizontal eddy viscosity of a cell from the shear of the flow:
//   nu = 0.4 D^2 |(du/dy, dv/dx)|,
// and the link viscosities nu / d^2 between neighbouring faces that are both
// wet, which the viscous terms of the momentum equations take.
//
// Only the link viscosities outlive this routine, and a row of them reads
// the cells of its own row and the corners of its row and the row below, so
// the viscosities of the cells and corners are formed row by row in a few
// work rows of each thread and never stored for the whole grid. A thread
// takes its rows of links in order and moves its work rows up one row at a
// time; at the first row of its share it forms the rows below afresh, by the
// same operations, so the result does not depend on the number of threads.
#include "hydro/eddy_viscosity.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "state/parallel.hpp"

namespace vq {

namespace {

// Viscosity from the horizontal shear: mixing_coefficient D^2 |(du/dy, dv/dx)|,
// with the derivatives taken centred over two cells; each S below is four
// times the derivative times the spacing, so the coefficient enters divided
// by 4.
constexpr float mixing_coefficient = 0.4f;
constexpr float shear_factor = mixing_coefficient / 4.0f;

// The work rows of one thread for the links of row j: the cells of rows
// j-1, j and j+1 and the corners of rows j-1 and j.
struct ViscosityRows {
    float *cell[3];
    float *corner[2];
    int j = -1;

    ViscosityRows(float *work, std::size_t row)
    {
        for (int k = 0; k < 3; ++k)
            cell[k] = work + static_cast<std::size_t>(k) * row;
        for (int k = 0; k < 2; ++k)
            corner[k] = work + static_cast<std::size_t>(3 + k) * row;
    }

    // Rows for the links of row j, moved up from those of row j-1 where the
    // thread has them.
    void serve(const Grid &grid, const Flow &flow, int row_j)
    {
        if (row_j == j + 1) {
            std::swap(cell[0], cell[1]);
            std::swap(cell[1], cell[2]);
            std::swap(corner[0], corner[1]);
        } else {
            cell_viscosity_row(grid, flow, row_j - 1, cell[0]);
            cell_viscosity_row(grid, flow, row_j, cell[1]);
            corner_viscosity_row(grid, cell[0], cell[1], corner[0]);
        }
        cell_viscosity_row(grid, flow, row_j + 1, cell[2]);
        // the row of corners along the northern edge repeats the one below it
        if (row_j <= grid.ny - 1)
            corner_viscosity_row(grid, cell[1], cell[2], corner[1]);
        else
            corner_viscosity_row(grid, cell[0], cell[1], corner[1]);
        j = row_j;
    }
};

// Link viscosities per squared spacing of row j; a link exists only between
// two faces that are both wet in this step.
void link_row(const Grid &grid, const FaceFlow &faces, const ViscosityRows &r, int j, MomentumTerms &x,
              MomentumTerms &y)
{
    const float *visc = r.cell[1];
    const float *viscc_south = r.corner[0];
    const float *viscc = r.corner[1];
    for (int i = 2; i <= grid.nx; ++i) {
        x.nu_along(i, j) = visc[i - 1] * grid.rdx2 * faces.mx(i, j) * faces.mx(i - 1, j);
        x.nu_across(i, j) = viscc_south[i - 1] * grid.rdy2 * faces.mx(i, j) * faces.mx(i, j - 1);
        y.nu_along(i, j) = visc[i] * grid.rdy2 * faces.my(i, j) * faces.my(i, j - 1);
        y.nu_across(i, j) = viscc[i - 1] * grid.rdx2 * faces.my(i, j) * faces.my(i - 1, j);
    }
}

} // namespace

void cell_viscosity_row(const Grid &grid, const Flow &flow, int j, float *visc)
{
    std::fill(visc, visc + grid.nx + 2, 0.0f);
    // No viscous exchange next to the southern and northern edges: the two
    // rows along each edge carry none.
    if (j < 3 || j > grid.ny - 2) return;
    for (int i = 2; i <= grid.nx - 1; ++i) {
        const float sy = flow.u(i, j + 1) + flow.u(i + 1, j + 1) - flow.u(i, j - 1) - flow.u(i + 1, j - 1);
        const float sx = flow.v(i + 1, j) + flow.v(i + 1, j - 1) - flow.v(i - 1, j) - flow.v(i - 1, j - 1);
        const float d = flow.D(i, j);
        visc[i] = shear_factor * std::sqrt(sy * sy / grid.dy2 + sx * sx / grid.dx2) * d * d;
    }
    // the edge columns copy their inner neighbours
    visc[1] = visc[2];
    visc[grid.nx] = visc[grid.nx - 1];
}

void corner_viscosity_row(const Grid &grid, const float *visc, const float *visc_north, float *viscc)
{
    std::fill(viscc, viscc + grid.nx + 2, 0.0f);
    for (int i = 1; i <= grid.nx - 1; ++i)
        viscc[i] = 0.25f * (visc[i] + visc[i + 1] + visc_north[i] + visc_north[i + 1]);
}

void eddy_viscosity(const Grid &grid, const Flow &flow, const FaceFlow &faces, EddyViscosity &eddy, MomentumTerms &x,
                    MomentumTerms &y)
{
    const int team = team_size(grid);
    eddy.allocate(grid.nx, team); // sized with the grid for every thread the run may have
#pragma omp parallel num_threads(team)
    {
        int tid = 0;
#ifdef _OPENMP
        tid = omp_get_thread_num();
#endif
        ViscosityRows rows(eddy.rows.data() + static_cast<std::size_t>(tid) * eddy.thread_floats,
                           static_cast<std::size_t>(grid.nx) + 2);
#pragma omp for schedule(static)
        for (int j = 2; j <= grid.ny; ++j) {
            rows.serve(grid, flow, j);
            link_row(grid, faces, rows, j, x, y);
        }
    }
}

} // namespace vq
