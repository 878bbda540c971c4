#pragma once
// The constants of the model, with their units. A ModelState starts out with
// them (see model_state.hpp), so every routine, those that derive parameters
// from the input included, sees the same values from the start.
namespace vq::constants {

inline constexpr float gravity = 9.81f; // m/s^2
inline constexpr float pi = 3.1415927f;

// Least depth of a face (m): a face no surface overtops carries it, and it
// bounds the depth of the Courant limit and of the face velocities.
inline constexpr float floor_depth = 0.4f;
// A cell whose depth is at or below this (m) is dry.
inline constexpr float dry_depth = 0.00001f;

// Weight of the upwind advection of momentum (1: fully upwind).
inline constexpr float upwind_weight = 1.0f;
// Passes of an x sweep and a y sweep in one line relaxation of a momentum system.
inline constexpr int line_passes = 2;

// The inner iteration of a time step (momentum and continuity, repeated until
// no flux changes by more than flux_tolerance (m^2/s) and no surface by more
// than surface_tolerance (m) from one pass to the next, at most inner_passes
// passes; the last one is accepted as it is). Each pass keeps the share
// relaxation of its change.
inline constexpr float flux_tolerance = 0.001f;
inline constexpr float surface_tolerance = 0.0001f;
inline constexpr int inner_passes = 16;
inline constexpr float relaxation = 1.0f;

} // namespace vq::constants
