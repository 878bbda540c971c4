#pragma once
// Choices of the boundaries, the bed friction and the wet/dry treatment that a
// run may opt into.
// All off, the model is the one it always was, to the byte.

namespace vq {

// Choices of the wet/dry treatment at the moving shoreline, each on its own.
struct ShorelineChoices {
    // The bed of a cell is its centre, the bed of a face the higher of its
    // two cells (instead of the lowest corner and the mean of the cells).
    bool centre_bed = false;
    // Faces carry the depth of their water down to a film (instead of at
    // least 0.4 m) in the velocity, the friction and the time step.
    bool film = false;
    // A face opens as soon as the water of one side stands above its bed,
    // without waiting for a flooding front to cross the cell.
    bool open_front = false;
    // Faces carry the depth of the cell their flux comes from, and the
    // momentum advection keeps the energy head where the flow accelerates
    // (with the three choices above, which the command line turns on with it).
    bool head_front = false;
    // The bed inside a cell and along a face is known finer than the cell:
    // a cell holds the volume over its own bed and a face carries the water
    // over the part of it that is wet (with the head front, which the
    // command line turns on with it).
    bool subgrid = false;
    bool any() const { return centre_bed || film || open_front || head_front || subgrid; }
};

// The time step from a Courant number of its own for each speed that limits
// it: the flow speed, whose advection is upwinded from the old level, and
// the long wave, whose surface gradient and continuity are trapezoidal,
//   dt = min(dx, dy) / max(|U| / flow, sqrt(g h) / wave),
// instead of the one number for their sum.
struct TimeStepRule {
    bool on = false;
    float flow = 0.0f; // |U| dt / dx
    float wave = 0.0f; // sqrt(g h) dt / dx, at least flow
};

struct SchemeOptions {
    // The western edge lets what the grid reflects leave while the series
    // drives the incident wave in (characteristic, absorbing-generating).
    bool absorbing_inflow = false;
    // The southern and northern edges are slip walls: no flux through them,
    // no shear from them, and no radiation of the surface.
    bool side_walls = false;
    // The roughness input sets the bed friction below still water too.
    bool sea_friction = false;
    // The column before the eastern edge is advanced by continuity like the
    // interior, instead of keeping its surface, so that the edge radiates
    // the waves that reach it rather than throwing them back.
    bool open_east_edge = false;
    // The line relaxation of the momentum systems takes its lines in bands
    // of two colours, which the threads solve side by side, instead of one
    // after the other.
    bool parallel_lines = false;
    // After the hydrostatic step, a pressure correction gives the depth-
    // averaged flow its vertical acceleration and the waves their dispersion
    // (non_hydrostatic.hpp in hydro/).
    bool non_hydrostatic = false;
    // The treatment of the moving shoreline (shoreline.hpp in hydro/ says
    // what each choice does and where it comes from).
    ShorelineChoices shoreline;
    // The Courant numbers of the time step (step_terms.hpp in hydro/).
    TimeStepRule courant;
};

} // namespace vq
