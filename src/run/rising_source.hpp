#pragma once
// A source that rises over a time instead of at once (a run's choice): the
// sea-floor motion of a rupture takes some tens of seconds, and the sea
// surface above it rises and falls with it. The surface of the source grid
// enters the sea at the uniform rate of a rise time T,
//   d(eta)/dt = eta_0 / T   for 0 < t <= T,
// a part of each step taken before the step's flow, over the step's interval:
//   eta = eta + eta_0 (r(t_n) - r(t_n-1)),   r(t) = min(t / T, 1).
// Linear long-wave theory then gives each half of a hump of width w the hump
// averaged over c T along its path: a crest lowered by that average and
// late by T / 2, which tends to the sudden source as c T becomes small
// against w.
//
// The bed change of the source stays at t = 0: it moves the land and the
// depth of the sea, not the water, whose wave is the surface grid's.
#include "state/field.hpp"
#include "state/model_state.hpp"

namespace vq {

struct RisingSurface {
    float rise_time = 0.0f; // s
    Field surface;          // m above still water; 0 where still water covers no bed
};

// Keeps the part of `surface` that lifts the sea: the cells still water
// covers in the initial state (as a sudden source lifts them), 0 elsewhere.
void rising_surface_setup(const Grid &grid, const Bed &bed, const Flow &flow, const Field &surface, float rise_time,
                          RisingSurface &r);

// The share of the rise between the clock's time before the step and after
// it, added to the surface of the cells it lifts; a cell whose surface falls
// to its bed is dry. Both levels, as the step starts from them.
void raise_surface(const Grid &grid, const Clock &clock, const Bed &bed, Flow &flow, const RisingSurface &r,
                   float before);

} // namespace vq
