// The shoreline treatment's beds and face-depth floor (see shoreline.hpp).
#include "hydro/shoreline.hpp"

#include <algorithm>

namespace vq {

namespace {

// zb(i, j) = z(i, j) in the interior; the ghost row and the inflow column
// keep their own bed as in the default.
void centre_cell_beds(ModelState &s)
{
    for (int j = 2; j <= s.grid.ny; ++j)
        for (int i = 2; i <= s.grid.nx; ++i)
            s.bed.zb(i, j) = s.bed.dep(i, j);
}

// zbx(i) = max(z(i-1), z(i)), zby(j) = max(z(j), z(j+1)); the inflow face
// and the northern wall keep the bed of their one cell.
void higher_face_beds(ModelState &s)
{
    for (int j = 1; j <= s.grid.ny; ++j)
        for (int i = 2; i <= s.grid.nx; ++i)
            s.bed.zbx(i, j) = std::max(s.bed.dep(i - 1, j), s.bed.dep(i, j));
    for (int j = 1; j <= s.grid.ny - 1; ++j)
        for (int i = 1; i <= s.grid.nx; ++i)
            s.bed.zby(i, j) = std::max(s.bed.dep(i, j), s.bed.dep(i, j + 1));
}

} // namespace

void shoreline_set_up(ModelState &s)
{
    const ShorelineChoices &c = s.scheme.shoreline;
    if (c.centre_bed) {
        centre_cell_beds(s);
        higher_face_beds(s);
    }
    if (c.film) s.constants.hmin = film_depth;
}

} // namespace vq
