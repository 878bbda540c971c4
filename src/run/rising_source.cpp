// The rise of a source over its rise time (rising_source.hpp).
#include "run/rising_source.hpp"

#include <algorithm>

#include "state/parallel.hpp"

namespace vq {

namespace {

// r(t) = min(t / T, 1): the share of the source risen by time t.
float risen(float t, float rise_time)
{
    return std::min(t / rise_time, 1.0f);
}

} // namespace

void rising_surface_setup(const Grid &grid, const Bed &bed, const Flow &flow, const Field &surface, float rise_time,
                          RisingSurface &r)
{
    r.rise_time = rise_time;
    r.surface.allocate(grid.nx, grid.ny);
    for (int j = 1; j <= grid.ny; ++j)
        for (int i = 1; i <= grid.nx; ++i)
            if (flow.eta(i, j) > bed.zb(i, j)) r.surface(i, j) = surface(i, j);
}

void raise_surface(const Grid &grid, const Clock &clock, const Bed &bed, Flow &flow, const RisingSurface &r,
                   float before)
{
    const float from = risen(before, r.rise_time), to = risen(clock.time, r.rise_time);
    // Past the rise time both shares are 1, so later steps return here without a pass over the
    // grid. With a rise of 40 s, a step from 39 s to 42 s still adds the last 0.025.
    if (!(to > from)) return;
#pragma omp parallel for schedule(static) num_threads(team_size(grid))
    for (int j = 1; j <= grid.ny; ++j)
        for (int i = 1; i <= grid.nx; ++i) {
            // With a rise of 40 s, the step from 10 s to 12 s goes from 0.25 to 0.3, so a cell
            // with a 2 m surface gains 0.1 m.
            const float lift = r.surface(i, j) * to - r.surface(i, j) * from;
            if (lift == 0.0f) continue;
            // A negative lift larger than the depth stops at the bed, so the depth never goes
            // below 0.
            const float depth = std::max(flow.eta(i, j) + lift - bed.zb(i, j), 0.0f);
            flow.eta(i, j) = bed.zb(i, j) + depth;
            flow.etao(i, j) = flow.eta(i, j);
        }
}

} // namespace vq
