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
#include "state/model_state.hpp"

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

// One direction's momentum terms and the flow fields its kernels read.
struct MomentumDirection {
    MomentumTerms &t; // the terms of the direction
    Field &qo;        // old flux
    Field &zbf;       // bed of the faces
    Field &mask;      // wet mask of the faces
    Field &u_we;      // the x-ward velocity at the faces, old level
    Field &v_sn;      // the y-ward one
    float dt2d;       // dt / (2 d), d the spacing along, as dt stands when built
    float g2d;        // g / (2 d)
};

inline MomentumDirection x_direction(ModelState &s)
{
    return {s.x, s.flow.qxo, s.bed.zbx, s.faces.mx, s.flow.uo, s.faces.vfx, s.clock.dt2dx, s.grid.g2dx};
}

inline MomentumDirection y_direction(ModelState &s)
{
    return {s.y, s.flow.qyo, s.bed.zby, s.faces.my, s.faces.ufy, s.flow.vo, s.clock.dt2dy, s.grid.g2dy};
}

} // namespace vq
