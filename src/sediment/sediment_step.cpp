// The sediment step: the flow as the sediment sees it, bed load, suspension
// and the bed update (Exner), as named stages.
#include "sediment/sediment_step.hpp"

#include "sediment/sediment_routines.hpp"
#include "state/parallel.hpp"

namespace vq {

// Sequences the sweeps of one sediment step, which pass results on through the shared fields of
// sed, flow and bed. Slopes feed the thresholds, Shields parameters feed the bed load and the
// pick-up, and the rates then move the bed. Running a stage early would therefore mix in the
// previous step's values.
void sediment_flow_fields(const Grid &grid, const ModelConstants &constants, const Bed &bed, Flow &flow,
                          SedimentState &sed)
{
    clear_work_fields(grid, sed);
    depth_and_wet_flags(grid, bed, flow, sed);
    face_masks(grid, sed);
    cell_velocities_and_friction(grid, flow, sed);
    bed_slopes(grid, bed, sed);
    slope_critical_shields(grid, constants, sed);
}

// Each rate depends only on its own cell's Shields parameters, so all
// Shields parameters of a direction may come first.
void bed_load_rates(const Grid &grid, const Clock &clock, const Bed &bed, SedimentState &sed)
{
    // These hold references into sed, so bed_load reads what shields has just written.
    const TransportDirection x = x_transport(sed);
    const TransportDirection y = y_transport(sed);
    shields(grid, sed, x);
    bed_load(grid, clock, bed, sed, x);
    shields(grid, sed, y);
    bed_load(grid, clock, bed, sed, y);
}

void bed_load_barriers(const Grid &grid, const Bed &bed, const Flow &flow, SedimentState &sed)
{
    dry_neighbour_barrier(grid, bed, flow, sed);
    bed_load_edge_rates(grid, sed);
}

void suspension(const Grid &grid, const Clock &clock, const Bed &bed, const Flow &flow, SedimentState &sed)
{
    // Needs thxm and thym from bed_load_rates, and leaves ustar, rouse and pick for the next
    // sweep.
    shear_velocity_and_pickup(grid, clock, flow, sed);
    deposition_and_pickup_limit(grid, clock, bed, flow, sed);
    suspended_edge_values(grid, sed);
    advective_outflows(grid, sed);
    // An outflow of 0.2 through fxe(5, j) takes 0.2 from adx(5, j) and adds it to adx(6, j).
    advective_gains(grid, sed);
    // Writes csnew, floored at zero, while csed keeps the old content.
    new_suspended_content(grid, clock, sed);
}

void bed_update(const Grid &grid, const ModelConstants &constants, const Clock &clock, Bed &bed, const Flow &flow,
                SedimentState &sed)
{
    bed_change(grid, constants, clock, bed, flow, sed);
    // Must precede the edge copies, so that they take limited values.
    non_erodible_limit(grid, bed, sed);
    bed_edges_and_handover(grid, bed, sed);
}

// Every thread runs all five calls; the loops inside divide the rows.
void sediment_step(const Grid &grid, const ModelConstants &constants, const Clock &clock, Bed &bed, Flow &flow,
                   SedimentState &sed)
{
#pragma omp parallel num_threads(team_size(grid))
    {
        sediment_flow_fields(grid, constants, bed, flow, sed);
        bed_load_rates(grid, clock, bed, sed);
        bed_load_barriers(grid, bed, flow, sed);
        suspension(grid, clock, bed, flow, sed);
        bed_update(grid, constants, clock, bed, flow, sed);
    }
}

} // namespace vq
