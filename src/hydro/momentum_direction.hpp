#pragma once
// The fields of one momentum equation named by their role, so that a kernel
// whose arithmetic is the same in x and in y is written once over the
// direction.
//
// "Along" is the direction of the equation's flux, "across" the other one.
// An x face (i, j) is the west face of cell (i, j); a y face (i, j) the north
// face of cell (i, j). So the two cells of a face, and the two faces of a
// cell along the direction, sit at different offsets in the two directions;
// XFaces and YFaces give them.
#include "state/bed.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/field.hpp"
#include "state/flow.hpp"
#include "state/grid.hpp"
#include "state/inflow_state.hpp"
#include "state/momentum_terms.hpp"
#include "state/scheme_options.hpp"

namespace vq {

// Offsets of the staggered grid for x faces.
struct XFaces {
    static constexpr int along_i = 1, along_j = 0;            // the next face along
    static constexpr int across_i = 0, across_j = 1;          // the next face across
    static constexpr int minus_cell_i = -1, minus_cell_j = 0; // cell west of face (i, j)
    static constexpr int plus_cell_i = 0, plus_cell_j = 0;    // cell east of it
    static constexpr int minus_face_i = 0, minus_face_j = 0;  // west face of cell (i, j)
    static constexpr int plus_face_i = 1, plus_face_j = 0;    // east face of it
    // The viscous coefficients of the west, east, south and north neighbours.
    static constexpr Field MomentumTerms::*k_west = &MomentumTerms::k_behind;
    static constexpr Field MomentumTerms::*k_east = &MomentumTerms::k_ahead;
    static constexpr Field MomentumTerms::*k_south = &MomentumTerms::k_side_behind;
    static constexpr Field MomentumTerms::*k_north = &MomentumTerms::k_side_ahead;
};

// Offsets of the staggered grid for y faces.
struct YFaces {
    static constexpr int along_i = 0, along_j = 1;
    static constexpr int across_i = 1, across_j = 0;
    static constexpr int minus_cell_i = 0, minus_cell_j = 0;  // cell south of face (i, j)
    static constexpr int plus_cell_i = 0, plus_cell_j = 1;    // cell north of it
    static constexpr int minus_face_i = 0, minus_face_j = -1; // south face of cell (i, j)
    static constexpr int plus_face_i = 0, plus_face_j = 0;    // north face of it
    static constexpr Field MomentumTerms::*k_west = &MomentumTerms::k_side_behind;
    static constexpr Field MomentumTerms::*k_east = &MomentumTerms::k_side_ahead;
    static constexpr Field MomentumTerms::*k_south = &MomentumTerms::k_behind;
    static constexpr Field MomentumTerms::*k_north = &MomentumTerms::k_ahead;
};

// The cells on the minus and plus sides of face (i, j).
template <class F> struct CellsOf {
    int im, jm, ip, jp;
    CellsOf(int i, int j)
        : im(i + F::minus_cell_i), jm(j + F::minus_cell_j), ip(i + F::plus_cell_i), jp(j + F::plus_cell_j)
    {
    }
};

// Row j of a field moved by (di, dj): element [i] is the value at (i + di, j + dj).
template <int di, int dj> const float *shifted_row(const Field &f, int j)
{
    return f.row(j + dj) + di;
}

// What the kernels of one direction read of the flow and the bed at its
// faces, at the old level: the terms of the step (momentum_coefficients.cpp)
// and the explicit edge rows (boundaries.cpp). The terms themselves are
// passed apart, as what those kernels write.
struct MomentumDirection {
    const Field &qo;   // old flux
    const Field &zbf;  // bed of the faces
    const Field &mask; // wet mask of the faces
    const Field &u_we; // the x-ward velocity at the faces, old level
    const Field &v_sn; // the y-ward one
    float dt2d;        // dt / (2 d), d the spacing along, as dt stands when built
    float g2d;         // g / (2 d)
};

// What an implicit row reads of one direction at the current level
// (interior_row.hpp).
struct InteriorInputs {
    const MomentumTerms &t; // coefficients of the step, old-level right side
    const Field &mask;      // wet mask of the faces
    const Field &u_we;      // the x-ward velocity at the faces
    const Field &v_sn;      // the y-ward one
    const Field &h;         // face depth
    const Field &zbf;       // bed of the faces
    float g2d;              // g / (2 d)
};

// What the assembly of one direction's rows reads: the settings of the run,
// the flow and the friction, the incident wave of an absorbing edge, and the
// direction's views of the old level (the explicit rows) and of the current
// one (the implicit rows). The system it writes is passed apart.
struct RowInputs {
    const Grid &grid;
    const ModelConstants &constants;
    const SchemeOptions &scheme;
    const Clock &clock;
    const Flow &flow;
    const FaceFlow &faces;
    const Field &fric;
    const IncidentWave &incident;
    MomentumDirection old;
    InteriorInputs current;
};

// The x and y views are built apart: they say which field of the state plays
// which role in each direction (the x-ward velocity of the x faces is their
// own, that of the y faces the cross velocity ufy, and the other way round).
inline MomentumDirection x_direction(const Grid &grid, const Clock &clock, const Bed &bed, const Flow &flow,
                                     const FaceFlow &faces)
{
    return {flow.qxo, bed.zbx, faces.mx, flow.uo, faces.vfx, clock.dt2dx, grid.g2dx};
}

inline MomentumDirection y_direction(const Grid &grid, const Clock &clock, const Bed &bed, const Flow &flow,
                                     const FaceFlow &faces)
{
    return {flow.qyo, bed.zby, faces.my, faces.ufy, flow.vo, clock.dt2dy, grid.g2dy};
}

inline InteriorInputs x_interior_inputs(const Grid &grid, const Bed &bed, const Flow &flow, const FaceFlow &faces,
                                        const MomentumTerms &x)
{
    return {x, faces.mx, flow.u, faces.vfx, faces.hx, bed.zbx, grid.g2dx};
}

inline InteriorInputs y_interior_inputs(const Grid &grid, const Bed &bed, const Flow &flow, const FaceFlow &faces,
                                        const MomentumTerms &y)
{
    return {y, faces.my, faces.ufy, flow.v, faces.hy, bed.zby, grid.g2dy};
}

} // namespace vq
