#include "sediment/sediment_step.hpp"

#include "sediment/sediment_routines.hpp"
#include "state/parallel.hpp"

namespace vq {

namespace {

// One sediment step after the hydrodynamic update of the time step. Each
// routine is a full sweep, finished before the next reads its results: its
// rows are shared among the threads of the team and the team waits at its end.
void sediment_sweeps(ModelState& s)
{
    // Flow and bed as the sediment sees them.
    clear_work_fields(s);
    depth_and_wet_flags(s);
    face_masks(s);
    cell_velocities_and_friction(s);
    bed_slopes(s);
    slope_critical_shields(s);

    // Bed load. Each rate depends only on its own cell's Shields parameters,
    // so all Shields parameters of a direction may come first.
    shields_x(s);
    bed_load_x(s);
    shields_y(s);
    bed_load_y(s);
    dry_neighbour_barrier(s);

    // Suspension.
    shear_velocity_and_pickup(s);
    deposition_and_pickup_limit(s);
    suspended_edge_values(s);
    bed_load_edge_rates(s);
    advective_outflows(s);
    advective_gains(s);
    new_suspended_content(s);

    // Bed.
    bed_change(s);
    non_erodible_limit(s);
    bed_edges_and_handover(s);
}

} // namespace

// One sediment step, on all threads.
void sediment_step(ModelState& s)
{
#pragma omp parallel num_threads(team_size(s))
    sediment_sweeps(s);
}

} // namespace vq
