#pragma once
// The single sweeps of the sediment model. The sediment step runs them in a
// fixed order, each finished over its whole range before the next begins;
// every sweep writes only the values of its own cells from values that
// earlier sweeps finished, so a sweep may be split over rows freely: each
// shares its rows among the threads of the parallel region that the sediment
// step opens (called on its own, a sweep runs on the calling thread).
//
// The step's extent is i = 1..nx, j = 2..ny; row 1 is only ever a copy of
// row 2. The halo column nx+1 and row ny+1 are never written, so slopes and
// rates "beyond the grid" read as zero there.
#include "state/model_state.hpp"

namespace vq {

// The fields of the transport in one direction, by role: the cell velocity
// along it, and for each sense (plus: +x or +y) the Shields parameter of the
// flow, its slope-corrected threshold and the bed-load rate.
struct TransportDirection {
    const Field &w;
    Field &th_plus, &th_minus, &thc_plus, &thc_minus, &qb_plus, &qb_minus;
};

inline TransportDirection x_transport(SedimentState &f)
{
    return {f.uc, f.thxp, f.thxm, f.thcxp, f.thcxm, f.qbxp, f.qbxm};
}

inline TransportDirection y_transport(SedimentState &f)
{
    return {f.vc, f.thyp, f.thym, f.thcyp, f.thcym, f.qbyp, f.qbym};
}

// A cell of the non-erodible mask.
inline bool non_erodible(const SedimentState &sed, int i, int j)
{
    return sed.mask(i, j) > 0.5f;
}

// The most a cell may give up per unit time in this step (see
// sediment_constants::release_per_step).
float release_cap(const Clock &clock);

// ---- grain parameters (once, after input) ----

// Flat-bed critical Shields parameter as a function of the dimensionless
// grain diameter D*. For D* <= 1 (or not a number) the fit has no value and
// `unchanged` is returned, so the caller's field keeps what it held.
float flat_bed_critical_shields(float dstar, float unchanged);

// Settling velocity of a grain of diameter d, chosen by the range of D*^3
// (given as `dstar3`, computed as (D*·D*)·D* by the caller).
float settling_velocity(float dstar, float dstar3, float d);

// rgd, qref, eref, thetasc and ws of every cell from d50, density, A.
void grain_parameters(const Grid &grid, const ModelConstants &constants, const ControlRecords &control,
                      SedimentState &sed);
// Face masks from the non-erodible mask, interior faces i, j = 2..n-1.
void initial_face_masks(const Grid &grid, SedimentState &sed);

// ---- flow-derived fields ----

void clear_work_fields(const Grid &grid, SedimentState &sed);
// D = eta - dep (not clipped) and the wet flag D >= 0.05.
void depth_and_wet_flags(const Grid &grid, const Bed &bed, Flow &flow, SedimentState &sed);
// wfx, wfy from the wet flags, i = 2..nx-1, j = 3..ny-1.
void face_masks(const Grid &grid, SedimentState &sed);
// uc, vc, spd and the friction coefficient fc.
void cell_velocities_and_friction(const Grid &grid, const Flow &flow, SedimentState &sed);
// sx, sy and their angles ax, ay, i = 2..nx, j = 2..ny.
void bed_slopes(const Grid &grid, const Bed &bed, SedimentState &sed);
// thcxp, thcxm, thcyp, thcym.
void slope_critical_shields(const Grid &grid, const ModelConstants &constants, SedimentState &sed);
// The signed Shields parameters of the flow in one direction.
void shields(const Grid &grid, SedimentState &sed, const TransportDirection &d);

// ---- bed load ----

// Largest rate a cell may release in one step (non-erodible cells: a quarter
// of the sediment above the initial bed).
float bed_load_limit(const Clock &clock, const Bed &bed, const SedimentState &sed, int i, int j);
// The bed-load rates of one direction, i = 2..nx, j = 2..ny.
void bed_load(const Grid &grid, const Clock &clock, const Bed &bed, const SedimentState &sed,
              const TransportDirection &d);
// Rates into a cell whose bed stands at or above the giver's surface are cut.
void dry_neighbour_barrier(const Grid &grid, const Bed &bed, const Flow &flow, SedimentState &sed);
// No bed load leaves the extent.
void bed_load_edge_rates(const Grid &grid, SedimentState &sed);

// ---- suspended load ----

// ustar, rouse and the unlimited pick-up rate.
void shear_velocity_and_pickup(const Grid &grid, const Clock &clock, const Flow &flow, SedimentState &sed);
// depo and the limit of pick by depth and by the non-erodible bed.
void deposition_and_pickup_limit(const Grid &grid, const Clock &clock, const Bed &bed, const Flow &flow,
                                 SedimentState &sed);
// csed of column 1 and row 1 from their inner neighbours.
void suspended_edge_values(const Grid &grid, SedimentState &sed);
// fxe, fxw, fyn, fys, with the edges of the extent closed.
void advective_outflows(const Grid &grid, SedimentState &sed);
// adx, ady.
void advective_gains(const Grid &grid, SedimentState &sed);
// csnew.
void new_suspended_content(const Grid &grid, const Clock &clock, SedimentState &sed);

// ---- bed update ----

// dep lowered by the bed-load divergence and the net pick-up, i = 3..nx,
// j = 3..ny-1; dry cells settle their suspended content.
void bed_change(const Grid &grid, const ModelConstants &constants, const Clock &clock, Bed &bed, const Flow &flow,
                SedimentState &sed);
// Non-erodible cells never below dep0, whole grid.
void non_erodible_limit(const Grid &grid, Bed &bed, const SedimentState &sed);
// Edge copies of dep, then csed = csnew.
void bed_edges_and_handover(const Grid &grid, Bed &bed, SedimentState &sed);

} // namespace vq
