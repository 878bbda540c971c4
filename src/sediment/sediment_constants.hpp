#pragma once
// Constants of the sediment model, with their units.
namespace vq::sediment_constants {

// Kinematic viscosity of water nu (m^2/s), and nu^2 (m^4/s^2) as the
// dimensionless grain diameter takes it.
inline constexpr float viscosity = 1.36e-6f;
inline constexpr float viscosity_squared = 1.8496e-12f;

// Angle of repose of the bed material, 32 degrees (rad), and its sine.
inline constexpr float angle_of_repose = 0.5585054f;
inline constexpr float sin_angle_of_repose = 0.5299193f;

// Bed load m (theta - theta_c)^1.65 sqrt((s-1) g d^3).
inline constexpr float bed_load_exponent = 1.65f;

// Bed friction coefficient 10 a ((d50 / 12) / D)^b.
inline constexpr float friction_a = 0.019f;
inline constexpr float friction_b = 0.208f;

// A cell is wet for the sediment from this depth on (m); below it the flow
// carries nothing.
inline constexpr float wet_depth = 0.05f;
// Least depth the cell velocities and the friction divide by (m), so that
// they stay finite in thin films.
inline constexpr float velocity_floor_depth = 0.1f;
// Pick-up and deposition only in water deeper than this (m).
inline constexpr float exchange_depth = 0.4f;

// The most a cell may give up in one step: divided by dt, the cap of its
// bed-load rates (m^2 per unit width) and of its pick-up and deposition (in
// the units of the suspended content).
inline constexpr float release_per_step = 0.3f;
// A non-erodible cell gives up at most this share of the sediment above its
// initial bed in one step, and keeps its bed for a step that would drive it
// more than non_erodible_tolerance (m) below that bed.
inline constexpr float non_erodible_share = 0.25f;
inline constexpr float non_erodible_tolerance = 0.01f;

// von Karman's constant, in the Rouse number ws / (kappa u*).
inline constexpr float von_karman = 0.4f;
// Least shear velocity (m/s), and the range of the Rouse number.
inline constexpr float least_shear_velocity = 0.001f;
inline constexpr float least_rouse = 1.0f;
inline constexpr float greatest_rouse = 5.0f;
// van Rijn's pick-up coefficient, and the largest settling share per step
// (r ws, 1/s times s).
inline constexpr float pickup_coefficient = 0.00033f;
inline constexpr float greatest_settling = 0.5f;

} // namespace vq::sediment_constants
