// The sediment step: the flow as the sediment sees it, bed load, suspension
// and the bed update (Exner), as named stages.
#include "sediment/sediment_step.hpp"

#include "sediment/sediment_routines.hpp"
#include "state/parallel.hpp"

namespace vq {

void sediment_flow_fields(ModelState &s)
{
    clear_work_fields(s.grid, s.sed);
    depth_and_wet_flags(s.grid, s.bed, s.flow, s.sed);
    face_masks(s.grid, s.sed);
    cell_velocities_and_friction(s.grid, s.flow, s.sed);
    bed_slopes(s.grid, s.bed, s.sed);
    slope_critical_shields(s.grid, s.constants, s.sed);
}

// Each rate depends only on its own cell's Shields parameters, so all
// Shields parameters of a direction may come first.
void bed_load_rates(ModelState &s)
{
    const TransportDirection x = x_transport(s.sed);
    const TransportDirection y = y_transport(s.sed);
    shields(s.grid, s.sed, x);
    bed_load(s.grid, s.clock, s.bed, s.sed, x);
    shields(s.grid, s.sed, y);
    bed_load(s.grid, s.clock, s.bed, s.sed, y);
}

void bed_load_barriers(ModelState &s)
{
    dry_neighbour_barrier(s.grid, s.bed, s.flow, s.sed);
    bed_load_edge_rates(s.grid, s.sed);
}

void suspension(ModelState &s)
{
    shear_velocity_and_pickup(s.grid, s.clock, s.flow, s.sed);
    deposition_and_pickup_limit(s.grid, s.clock, s.bed, s.flow, s.sed);
    suspended_edge_values(s.grid, s.sed);
    advective_outflows(s.grid, s.sed);
    advective_gains(s.grid, s.sed);
    new_suspended_content(s.grid, s.clock, s.sed);
}

void bed_update(ModelState &s)
{
    bed_change(s.grid, s.constants, s.clock, s.bed, s.flow, s.sed);
    non_erodible_limit(s.grid, s.bed, s.sed);
    bed_edges_and_handover(s.grid, s.bed, s.sed);
}

void sediment_step(ModelState &s)
{
#pragma omp parallel num_threads(team_size(s))
    {
        sediment_flow_fields(s);
        bed_load_rates(s);
        bed_load_barriers(s);
        suspension(s);
        bed_update(s);
    }
}

} // namespace vq
