// The shoreline treatment's beds and face-depth floor (see shoreline.hpp).
#include "hydro/shoreline.hpp"

#include <algorithm>

#include "hydro/subgrid_bed.hpp"

namespace vq {

namespace {

// zb(i, j) = z(i, j) in the interior; the ghost row and the inflow column
// keep their own bed as in the default.
void centre_cell_beds(const Grid &grid, Bed &bed)
{
    for (int j = 2; j <= grid.ny; ++j)
        for (int i = 2; i <= grid.nx; ++i)
            bed.zb(i, j) = bed.dep(i, j);
}

// zbx(i) = max(z(i-1), z(i)), zby(j) = max(z(j), z(j+1)); the inflow face
// and the northern wall keep the bed of their one cell.
void higher_face_beds(const Grid &grid, Bed &bed)
{
    for (int j = 1; j <= grid.ny; ++j)
        for (int i = 2; i <= grid.nx; ++i)
            bed.zbx(i, j) = std::max(bed.dep(i - 1, j), bed.dep(i, j));
    for (int j = 1; j <= grid.ny - 1; ++j)
        for (int i = 1; i <= grid.nx; ++i)
            bed.zby(i, j) = std::max(bed.dep(i, j), bed.dep(i, j + 1));
}

} // namespace

void shoreline_set_up(const Grid &grid, const ShorelineChoices &choices, Bed &bed, ModelConstants &constants)
{
    if (choices.centre_bed) {
        centre_cell_beds(grid, bed);
        higher_face_beds(grid, bed);
    }
    if (choices.subgrid) subgrid_beds(grid, bed);
    if (choices.film) constants.hmin = film_depth;
}

} // namespace vq
