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
};

// Offsets of the staggered grid for y faces.
struct YFaces {
    static constexpr int along_i = 0, along_j = 1;
    static constexpr int across_i = 1, across_j = 0;
    static constexpr int minus_cell_i = 0, minus_cell_j = 0;  // cell south of face (i, j)
    static constexpr int plus_cell_i = 0, plus_cell_j = 1;    // cell north of it
    static constexpr int minus_face_i = 0, minus_face_j = -1; // south face of cell (i, j)
    static constexpr int plus_face_i = 0, plus_face_j = 0;    // north face of it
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

struct MomentumDirection {
    MomentumSystem &sys; // the system of the new fluxes
    Field &qo;           // old flux
    Field &zbf;          // bed of the faces
    Field &mask;         // wet mask of the faces
    Field &dqo;          // old-level half divergence of the cells, dt/(2 d) (q+ - q-)
    Field &pgo;          // old-level half pressure gradient
    float dt2d;          // dt / (2 d), d the spacing along, as dt stands when built
    float g2d;           // g / (2 d)
    // Viscosity: link coefficients to the faces behind and ahead along and
    // across, the link viscosities along and across, and the coefficients
    // they give (k_along = behind + ahead, k_across likewise; k_rhs their
    // old-level exchange).
    Field &l_behind, &l_ahead, &l_side_behind, &l_side_ahead;
    Field &v_along, &v_across;
    Field &k_behind, &k_ahead, &k_side_behind, &k_side_ahead, &k_along, &k_across, &k_rhs;
    // Advection: upwind weights of the faces west, own (w-e), east, south,
    // own (s-n) and north; the x-ward and the y-ward velocity at the faces.
    Field &c_w, &c_we, &c_e, &c_s, &c_sn, &c_n;
    Field &u_we, &v_sn;
    Field &rq; // everything of the old level on the right side
};

inline MomentumDirection x_direction(ModelState &s)
{
    return {.sys = s.xsys,
            .qo = s.qxo,
            .zbf = s.zbx,
            .mask = s.mx,
            .dqo = s.dqxo,
            .pgo = s.pgxo,
            .dt2d = s.dt2dx,
            .g2d = s.g2dx,
            .l_behind = s.lxw,
            .l_ahead = s.lxe,
            .l_side_behind = s.lxs,
            .l_side_ahead = s.lxn,
            .v_along = s.vxx,
            .v_across = s.vxy,
            .k_behind = s.kxw,
            .k_ahead = s.kxe,
            .k_side_behind = s.kxs,
            .k_side_ahead = s.kxn,
            .k_along = s.kxp,
            .k_across = s.kxq,
            .k_rhs = s.kxr,
            .c_w = s.cxw,
            .c_we = s.cxp,
            .c_e = s.cxe,
            .c_s = s.cxs,
            .c_sn = s.cxq,
            .c_n = s.cxn,
            .u_we = s.uo,
            .v_sn = s.vfx,
            .rq = s.rqx};
}

inline MomentumDirection y_direction(ModelState &s)
{
    return {.sys = s.ysys,
            .qo = s.qyo,
            .zbf = s.zby,
            .mask = s.my,
            .dqo = s.dqyo,
            .pgo = s.pgyo,
            .dt2d = s.dt2dy,
            .g2d = s.g2dy,
            .l_behind = s.lys,
            .l_ahead = s.lyn,
            .l_side_behind = s.lyw,
            .l_side_ahead = s.lye,
            .v_along = s.vyy,
            .v_across = s.vyx,
            .k_behind = s.kys,
            .k_ahead = s.kyn,
            .k_side_behind = s.kyw,
            .k_side_ahead = s.kye,
            .k_along = s.kyq,
            .k_across = s.kyp,
            .k_rhs = s.kyr,
            .c_w = s.cyw,
            .c_we = s.cyq,
            .c_e = s.cye,
            .c_s = s.cys,
            .c_sn = s.cyp,
            .c_n = s.cyn,
            .u_we = s.ufy,
            .v_sn = s.vo,
            .rq = s.rqy};
}

} // namespace vq
