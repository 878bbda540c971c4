// The bed moves by the sediment balance of each cell: bed-load outflow minus
// inflow plus net pick-up, in bulk volume (grains and pores):
//   dz/dt = -1/(1-p) (d(qb)/dx + d(qb)/dy + (E - Dep) / 2580).
#include <algorithm>

#include "sediment/sediment_constants.hpp"
#include "sediment/sediment_routines.hpp"

namespace vq {

namespace {

// Divides a suspended content into a volume of grains per unit bed area.
constexpr float content_per_volume = 2580.0f;

} // namespace

void bed_change(const Grid &grid, const ModelConstants &constants, const Clock &clock, Bed &bed, const Flow &flow,
                SedimentState &sed)
{
    SedimentState &f = sed;
    const float bulk = clock.dt * sed.rpor;
    // Rows 2 and ny and columns 1 and 2 are not updated: bed load sent into
    // them leaves the model. qbxm(nx+1) is a halo value (zero).
#pragma omp for schedule(static)
    for (int j = 3; j <= grid.ny - 1; ++j) {
        for (int i = 3; i <= grid.nx; ++i) {
            const float outx = f.qbxp(i, j) + f.qbxm(i, j) - f.qbxm(i + 1, j) - f.qbxp(i - 1, j);
            const float outy = f.qbyp(i, j) + f.qbym(i, j) - f.qbym(i, j + 1) - f.qbyp(i, j - 1);
            float dz = bulk * (outx / grid.dx + outy / grid.dy + (f.pick(i, j) - f.depo(i, j)) / content_per_volume);
            // A non-erodible cell driven more than the tolerance below its
            // initial bed by this step keeps its bed for the step.
            if (non_erodible(sed, i, j) &&
                bed.dep(i, j) - bed.dep0(i, j) - dz < -sediment_constants::non_erodible_tolerance)
                dz = 0.0f;
            if (flow.D(i, j) > constants.dmin) {
                bed.dep(i, j) = bed.dep(i, j) - dz;
            } else {
                // A dry cell settles its suspended content in place.
                bed.dep(i, j) = bed.dep(i, j) - dz + (f.csnew(i, j) * sed.rpor) / content_per_volume;
                f.csnew(i, j) = 0.0f;
            }
        }
    }
}

void non_erodible_limit(const Grid &grid, Bed &bed, const SedimentState &sed)
{
#pragma omp for schedule(static)
    for (int j = 1; j <= grid.ny; ++j)
        for (int i = 1; i <= grid.nx; ++i)
            if (non_erodible(sed, i, j)) bed.dep(i, j) = std::max(bed.dep0(i, j), bed.dep(i, j));
}

void bed_edges_and_handover(const Grid &grid, Bed &bed, SedimentState &sed)
{
    SedimentState &f = sed;
#pragma omp single
    {
        for (int i = 2; i <= grid.nx; ++i)
            bed.dep(i, 1) = bed.dep(i, 2);
        for (int j = 1; j <= grid.ny; ++j)
            bed.dep(1, j) = bed.dep(2, j);
    }
#pragma omp for schedule(static)
    for (int j = 2; j <= grid.ny; ++j)
        for (int i = 2; i <= grid.nx; ++i)
            f.csed(i, j) = f.csnew(i, j);
}

} // namespace vq
