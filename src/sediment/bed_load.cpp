// Bed load in the four senses +x, -x, +y, -y: the rate at which bed material
// leaves a cell across the face it is heading for, from the excess of the
// signed Shields parameter over its slope-corrected threshold,
//   qb = m (theta - theta_c)^1.65 sqrt((s-1) g d^3),   theta > theta_c,
// capped at what the cell may give up in one step.
#include <algorithm>
#include <cmath>

#include "sediment/sediment_constants.hpp"
#include "sediment/sediment_routines.hpp"

namespace vq {

float release_cap(const Clock &clock)
{
    return sediment_constants::release_per_step / clock.dt;
}

float bed_load_limit(const Clock &clock, const Bed &bed, const SedimentState &sed, int i, int j)
{
    using namespace sediment_constants;
    const float l0 = release_cap(clock);
    if (non_erodible(sed, i, j))
        return std::min(std::max((non_erodible_share * (bed.dep(i, j) - bed.dep0(i, j))) / clock.dt, 0.0f), l0);
    return l0;
}

namespace {

// m·(theta - theta_c)^1.65·sqrt((s-1)·g·d³), capped at the cell's limit;
// nothing at or below the threshold.
inline float bed_load_rate(const SedimentState &sed, int i, int j, float theta, float theta_c, float limit)
{
    if (!(theta > theta_c)) return 0.0f;
    return std::min((sed.msf(i, j) * std::pow(theta - theta_c, sed.bexp)) * sed.qref(i, j), limit);
}

} // namespace

void bed_load(const Grid &grid, const Clock &clock, const Bed &bed, const SedimentState &sed,
              const TransportDirection &d)
{
#pragma omp for schedule(static)
    for (int j = 2; j <= grid.ny; ++j) {
        for (int i = 2; i <= grid.nx; ++i) {
            const float l = bed_load_limit(clock, bed, sed, i, j);
            d.qb_plus(i, j) = bed_load_rate(sed, i, j, d.th_plus(i, j), d.thc_plus(i, j), l);
            d.qb_minus(i, j) = bed_load_rate(sed, i, j, d.th_minus(i, j), d.thc_minus(i, j), l);
        }
    }
}

void dry_neighbour_barrier(const Grid &grid, const Bed &bed, const Flow &flow, SedimentState &sed)
{
    // Written from the giving cell's side: a cell drops its own rate towards
    // a neighbour whose bed its surface does not reach above. Receivers are
    // the cells i = 2..nx, j = 2..ny; givers in column 1 and row 1 carry no
    // rates, so leaving them out changes nothing. All tests read the bed at
    // the start of the step and only clear rates, so the sweep has no order.
    SedimentState &f = sed;
#pragma omp for schedule(static)
    for (int j = 2; j <= grid.ny; ++j) {
        for (int i = 2; i <= grid.nx; ++i) {
            const float surface = flow.eta(i, j);
            if (i <= grid.nx - 1 && surface <= bed.dep(i + 1, j)) f.qbxp(i, j) = 0.0f;
            if (i >= 3 && surface <= bed.dep(i - 1, j)) f.qbxm(i, j) = 0.0f;
            if (j <= grid.ny - 1 && surface <= bed.dep(i, j + 1)) f.qbyp(i, j) = 0.0f;
            if (j >= 3 && surface <= bed.dep(i, j - 1)) f.qbym(i, j) = 0.0f;
        }
    }
}

void bed_load_edge_rates(const Grid &grid, SedimentState &sed)
{
    SedimentState &f = sed;
#pragma omp single
    {
        for (int j = 2; j <= grid.ny; ++j) {
            f.qbxm(2, j) = 0.0f;
            f.qbxp(grid.nx, j) = 0.0f;
        }
        for (int i = 1; i <= grid.nx; ++i) {
            f.qbym(i, 2) = 0.0f;
            f.qbyp(i, grid.ny) = 0.0f;
        }
    }
}

} // namespace vq
