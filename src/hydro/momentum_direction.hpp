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

struct MomentumDirection {
    Field &qo;  // old flux
    Field &zbf; // bed of the faces
    Field &dqo; // old-level half divergence of the cells, dt/(2 d) (q+ - q-)
    Field &pgo; // old-level half pressure gradient
    float dt2d; // dt / (2 d), d the spacing along
    float g2d;  // g / (2 d)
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
    return {s.qxo, s.zbx, s.dqxo, s.pgxo, s.dt2dx, s.g2dx, s.lxw, s.lxe, s.lxs, s.lxn, s.vxx, s.vxy, s.kxw, s.kxe,
            s.kxs, s.kxn, s.kxp,  s.kxq,  s.kxr,   s.cxw,  s.cxp, s.cxe, s.cxs, s.cxq, s.cxn, s.uo,  s.vfx, s.rqx};
}

inline MomentumDirection y_direction(ModelState &s)
{
    return {s.qyo, s.zby, s.dqyo, s.pgyo, s.dt2dy, s.g2dy, s.lys, s.lyn, s.lyw, s.lye, s.vyy, s.vyx, s.kys, s.kyn,
            s.kyw, s.kye, s.kyq,  s.kyp,  s.kyr,   s.cyw,  s.cyq, s.cye, s.cys, s.cyp, s.cyn, s.ufy, s.vo,  s.rqy};
}

} // namespace vq
