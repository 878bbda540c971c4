#pragma once
// The terms of the momentum equation of one direction on its faces, named by
// role. "Along" is the direction of the equation's flux, "across" the other
// one; "behind" and "ahead" the neighbouring faces along, "side behind" and
// "side ahead" those across. The advection weights are named after the
// velocity that carries them: west, own and east by the x-ward velocity,
// south, own and north by the y-ward one, in either equation.
#include <cstddef>
#include <vector>

#include "state/field.hpp"
#include "state/zeroed_floats.hpp"

namespace vq {

// Columns the y sweep copies at a time, and the slots for copied bands (see
// the line solver).
inline constexpr int band_columns = 16;
inline constexpr int band_slots = 4;

// One momentum direction's linear system, rows indexed like its flux, with
// the work storage of its line solves.
struct MomentumSystem {
    Field apc, apw, ape, aps, apn, rhs;
    // Work storage of the line solves, sized once with the grid: the modified
    // diagonals of the factorised x lines (laid out like the fields) and of the
    // y lines (column by column, (i, j) at i*(ny+2) + j), a few lines of right
    // sides and solutions, and a band of columns copied for the y sweep. The
    // parallel order uses none of them, and leaves their pages untouched.
    Field bx;
    ZeroedFloats by, band;
    std::vector<float> line;
    // Hand-over flags of the threads that assemble and solve the system, one
    // for each row at most (the solver flags chunks of rows; the parallel
    // order marks the red groups at the ends of the threads' runs, one flag
    // for each pair of groups).
    std::vector<int> chunk_flags;
    // Work storage of the relaxation in two colours (--line-order parallel),
    // sized by its first call: nine lines in lane order and two lanes of a
    // line for each thread.
    std::vector<float> lane_work;

    void allocate(int nx, int ny);
    std::size_t work_bytes() const;
    // Bytes that allocate(nx, ny) takes: the six fields and the work storage.
    static std::size_t bytes_for(int nx, int ny);
};

struct MomentumTerms {
    // Viscous exchange with the four neighbouring faces: the link
    // viscosities along and across (m^2/s) and the coefficients they give
    // (1/s). The link factors (1, but 0 in the corner cells of the grid),
    // the sums of the coefficients along and across, the old-level exchange
    // and the old-level half pressure gradient are formed face by face where
    // they are needed, and not kept.
    Field nu_along, nu_across;
    Field k_behind, k_ahead, k_side_behind, k_side_ahead;
    // Upwind weights of the advected u q, 1/m, chosen for the step.
    Field c_w, c_we, c_e, c_s, c_sn, c_n;
    // Halves of the divergence of the cells along the direction,
    // dt/(2 d) (q+ - q-), of the old and of the new level, m.
    Field divergence_old, divergence;
    Field rhs_old; // everything of the old level on the right side, m^2/s^2
    MomentumSystem system;
};

// Work rows of the eddy viscosity (m^2/s), which only the link viscosities
// read, row by row: for each thread, the cells of three rows and the corners
// of two (hydro/eddy_viscosity.cpp), each thread's rows a whole number of
// cache lines.
struct EddyViscosity {
    static constexpr int rows_per_thread = 5;
    std::vector<float> rows;
    int threads = 0;
    std::size_t thread_floats = 0;

    // Rows for up to `team` threads on a grid nx cells wide, kept when they are already there.
    void allocate(int nx, int team);
    std::size_t work_bytes() const { return rows.size() * sizeof(float); }
    static std::size_t floats_per_thread(int nx);
    static std::size_t bytes_for(int nx, int team)
    {
        return floats_per_thread(nx) * static_cast<std::size_t>(team) * sizeof(float);
    }
};

} // namespace vq
