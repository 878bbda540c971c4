// Suspended sediment: exchange with the bed (pick-up and deposition) and
// first-order upwind advection with the cell-centre velocity:
//   dc/dt + d(u c)/dx + d(v c)/dy = E - Dep,
// E the pick-up (van Rijn), Dep = r ws c the deposition with the near-bed
// concentration ratio r of a Rouse profile of number ws / (kappa u*).
#include <algorithm>
#include <cmath>

#include "sediment/sediment_constants.hpp"
#include "sediment/sediment_routines.hpp"

namespace vq {

void shear_velocity_and_pickup(const Grid &grid, const Clock &clock, const Flow &flow, SedimentState &sed)
{
    using namespace sediment_constants;
    SedimentState &f = sed;
    const float cap = release_cap(clock);
#pragma omp for schedule(static)
    for (int j = 2; j <= grid.ny; ++j) {
        for (int i = 2; i <= grid.nx; ++i) {
            // Still or dry cells get the floor directly: on dry land D <= 0
            // and the profile factor (d50/D)^(1/7) would not be finite.
            const float spd = f.spd(i, j);
            f.ustar(i, j) = spd == 0.0f ? least_shear_velocity
                                        : std::max((std::pow(sed.d50(i, j) / flow.D(i, j), 1.0f / 7.0f) * spd) / 7.0f,
                                                   least_shear_velocity);
            f.rouse(i, j) = std::max(std::min(f.ws(i, j) / (von_karman * f.ustar(i, j)), greatest_rouse), least_rouse);

            // van Rijn's pick-up function on the flat-bed threshold; a zero
            // threshold with any flow gives an infinite excess and the cap.
            const float theta = std::sqrt(f.thxm(i, j) * f.thxm(i, j) + f.thym(i, j) * f.thym(i, j));
            const float thc = f.thetasc(i, j);
            const float t = theta > thc ? (theta - thc) / thc : 0.0f;
            f.pick(i, j) = std::min(((pickup_coefficient * f.eref(i, j)) * std::sqrt(t)) * t, cap);
        }
    }
}

void deposition_and_pickup_limit(const Grid &grid, const Clock &clock, const Bed &bed, const Flow &flow,
                                 SedimentState &sed)
{
    using namespace sediment_constants;
    SedimentState &f = sed;
    const float cap = release_cap(clock);
#pragma omp for schedule(static)
    for (int j = 2; j <= grid.ny; ++j) {
        for (int i = 2; i <= grid.nx; ++i) {
            const float d = flow.D(i, j);
            if (d > exchange_depth) {
                const float rouse = f.rouse(i, j);
                const float ws = f.ws(i, j);
                const float e1 = std::exp(-rouse * d);
                const float e2 = std::exp((-0.5f * rouse) * ws);
                const float r = std::min((e2 * ((2.0f * rouse) / (1.0f - e1))) * ws, greatest_settling);
                f.depo(i, j) = std::min(r * f.csed(i, j), cap);
                // A non-erodible cell gives up no more than a quarter of the
                // sediment above its initial bed, net of what settles.
                const float c =
                    non_erodible(sed, i, j)
                        ? std::max((non_erodible_share * (bed.dep(i, j) - bed.dep0(i, j))) / clock.dt + f.depo(i, j),
                                   0.0f)
                        : cap;
                f.pick(i, j) = std::min(f.pick(i, j), c);
            } else {
                // No exchange in shallow water.
                f.depo(i, j) = 0.0f;
                f.pick(i, j) = 0.0f;
            }
        }
    }
}

void suspended_edge_values(const Grid &grid, SedimentState &sed)
{
    SedimentState &f = sed;
#pragma omp single
    {
        for (int j = 2; j <= grid.ny; ++j)
            f.csed(1, j) = f.csed(2, j);
        // Row 1 after column 1, so the corner takes the copied value.
        for (int i = 1; i <= grid.nx; ++i)
            f.csed(i, 1) = f.csed(i, 2);
    }
}

namespace {

// The content c carried out of a cell by the velocity w along one direction,
// per unit time, through the face downstream (ahead: the face in the positive
// sense, open by mask_ahead; behind: the other): first-order upwind.
inline void upwind_outflow(float w, float c, float spacing, float mask_ahead, float mask_behind, float &ahead,
                           float &behind)
{
    if (w > 0.0f) {
        ahead = ((w * c) / spacing) * mask_ahead;
        behind = 0.0f;
    } else {
        ahead = 0.0f;
        behind = ((-w * c) / spacing) * mask_behind;
    }
}

} // namespace

void advective_outflows(const Grid &grid, SedimentState &sed)
{
    SedimentState &f = sed;
#pragma omp for schedule(static)
    for (int j = 2; j <= grid.ny; ++j) {
        for (int i = 2; i <= grid.nx; ++i) {
            const float c = f.csed(i, j);
            const float uc = f.uc(i, j);
            const float vc = f.vc(i, j);
            upwind_outflow(uc, c, grid.dx, f.wfx(i, j), f.wfx(i - 1, j), f.fxe(i, j), f.fxw(i, j));
            upwind_outflow(vc, c, grid.dy, f.wfy(i, j), f.wfy(i, j - 1), f.fyn(i, j), f.fys(i, j));
        }
    }
    // Close the edges of the extent: nothing leaves the last column or row,
    // nothing goes from column 2 or row 2 into the copies of column/row 1.
#pragma omp single
    {
        for (int j = 2; j <= grid.ny; ++j) {
            f.fxw(2, j) = 0.0f;
            f.fxe(grid.nx, j) = 0.0f;
            f.fxw(grid.nx, j) = 0.0f;
        }
        for (int i = 2; i <= grid.nx; ++i) {
            f.fys(i, 2) = 0.0f;
            f.fyn(i, grid.ny) = 0.0f;
            f.fys(i, grid.ny) = 0.0f;
        }
    }
}

void advective_gains(const Grid &grid, SedimentState &sed)
{
    // fxe of column 1 and fyn of row 1 are never computed (zero); fxw of
    // column nx+1 and fys of row ny+1 are halo values (zero).
    SedimentState &f = sed;
#pragma omp for schedule(static)
    for (int j = 2; j <= grid.ny; ++j) {
        for (int i = 2; i <= grid.nx; ++i) {
            f.adx(i, j) = f.fxe(i - 1, j) + f.fxw(i + 1, j) - f.fxe(i, j) - f.fxw(i, j);
            f.ady(i, j) = f.fyn(i, j - 1) + f.fys(i, j + 1) - f.fyn(i, j) - f.fys(i, j);
        }
    }
}

void new_suspended_content(const Grid &grid, const Clock &clock, SedimentState &sed)
{
    SedimentState &f = sed;
#pragma omp for schedule(static)
    for (int j = 2; j <= grid.ny; ++j) {
        for (int i = 2; i <= grid.nx; ++i) {
            f.csnew(i, j) =
                std::max(0.0f, f.csed(i, j) + clock.dt * (f.adx(i, j) + f.ady(i, j) + f.pick(i, j) - f.depo(i, j)));
        }
    }
}

} // namespace vq
