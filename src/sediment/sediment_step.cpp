// The sediment step: the flow as the sediment sees it, bed load, suspension
// and the bed update (Exner), as named stages.
#include "sediment/sediment_step.hpp"

#include "sediment/sediment_routines.hpp"
#include "state/parallel.hpp"

namespace vq {

void sediment_flow_fields(ModelState &s)
{
    clear_work_fields(s);
    depth_and_wet_flags(s);
    face_masks(s);
    cell_velocities_and_friction(s);
    bed_slopes(s);
    slope_critical_shields(s);
}

// Each rate depends only on its own cell's Shields parameters, so all
// Shields parameters of a direction may come first.
void bed_load_rates(ModelState &s)
{
    const TransportDirection x = x_transport(s.sed);
    const TransportDirection y = y_transport(s.sed);
    shields(s, x);
    bed_load(s, x);
    shields(s, y);
    bed_load(s, y);
}

void bed_load_barriers(ModelState &s)
{
    dry_neighbour_barrier(s);
    bed_load_edge_rates(s);
}

void suspension(ModelState &s)
{
    shear_velocity_and_pickup(s);
    deposition_and_pickup_limit(s);
    suspended_edge_values(s);
    advective_outflows(s);
    advective_gains(s);
    new_suspended_content(s);
}

void bed_update(ModelState &s)
{
    bed_change(s);
    non_erodible_limit(s);
    bed_edges_and_handover(s);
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
