#pragma once
// The two directions of the staggered grid and the fields of one momentum
// equation named by their role, so that a kernel whose arithmetic is the same
// in x and in y is written once over the direction.
//
// "Along" is the direction of the equation's flux, "across" the other one.
// An x face (i, j) is the west face of cell (i, j); a y face (i, j) the north
// face of cell (i, j). So the two cells of a face, and the two faces of a
// cell along the direction, sit at different offsets in the two directions;
// XFaces and YFaces give them.
#include "hydro/face_operators.hpp"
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
    // The fronts that open the face: the one moving west in the cell west of
    // it, the one moving east in the cell east of it.
    static constexpr Field Fronts::*front_minus = &Fronts::frw;
    static constexpr Field Fronts::*front_plus = &Fronts::fre;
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
    static constexpr Field Fronts::*front_minus = &Fronts::frs;
    static constexpr Field Fronts::*front_plus = &Fronts::frn;
};

// The cells on the minus and plus sides of face (i, j).
template <class F> struct CellsOf {
    int im, jm, ip, jp;
    CellsOf(int i, int j)
        : im(i + F::minus_cell_i), jm(j + F::minus_cell_j), ip(i + F::plus_cell_i), jp(j + F::plus_cell_j)
    {
    }
};

// Depth of face (i, j) from the surface eta and the depth D of its two cells
// (face_depth in face_operators.hpp).
template <class F> float face_depth_at(const Field &zbf, const Field &eta, const Field &D, float hmin, int i, int j)
{
    const CellsOf<F> c(i, j);
    return face_depth(zbf(i, j), eta(c.im, c.jm), eta(c.ip, c.jp), D(c.im, c.jm), D(c.ip, c.jp), hmin);
}

// With the head front, the depth of the cell the flux q of face (i, j) comes
// from (upwind_face_depth in face_operators.hpp).
template <class F>
float upwind_face_depth_at(const Field &zbf, const Field &eta, const Field &q, float hmin, int i, int j)
{
    const CellsOf<F> c(i, j);
    return upwind_face_depth(zbf(i, j), eta(c.im, c.jm), eta(c.ip, c.jp), q(i, j), hmin);
}

// Wet mask of face (i, j): 0 while it is shut (face_shut in
// face_operators.hpp), 1 once it is open; with open_front every front counts
// as crossed.
template <class F>
float face_mask_at(const Field &zbf, const Flow &flow, const Fronts &fronts, float dmin, bool open_front, int i, int j)
{
    const CellsOf<F> c(i, j);
    const bool shut =
        face_shut(zbf(i, j), flow.eta(c.im, c.jm), flow.eta(c.ip, c.jp), flow.D(c.im, c.jm), flow.D(c.ip, c.jp), dmin,
                  open_front ? 1.0f : (fronts.*F::front_minus)(c.im, c.jm), (fronts.*F::front_plus)(c.ip, c.jp));
    return shut ? 0.0f : 1.0f;
}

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
