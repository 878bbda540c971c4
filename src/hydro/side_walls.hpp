#pragma once
// Slip walls along the southern and northern edges (a run's choice).
#include "state/model_state.hpp"

namespace vq {

// Rows of the x and y momentum solved implicitly: away from the side edges,
// or, between walls, all the way to them.
inline bool x_row_implicit(const ModelState &s, int j)
{
    return s.scheme.side_walls ? j >= 2 && j <= s.grid.ny : j >= 4 && j <= s.grid.ny - 2;
}
inline bool y_row_implicit(const ModelState &s, int j)
{
    return s.scheme.side_walls ? j >= 2 && j <= s.grid.ny - 1 : j >= 3 && j <= s.grid.ny - 2;
}

// Surface of the two rows along the walls, rows 2 and ny, by continuity.
void wall_rows_surface(ModelState &s);

} // namespace vq
