#pragma once
// The model state: every scalar and every field of a run, owned in one place
// and grouped by role (grid, clock, control records, flow, bed, the momentum
// terms of each direction, sediment, ...). A routine takes the parts it reads
// and writes; nothing else carries data between routines. Apart from the
// constants of the model, everything is zero until input and the initial
// state set it.
//
// The staggered grid. Every field is stored as i = 0..nx+1, j = 0..ny+1
// (cells 1..nx by 1..ny and one halo line on each side), i fastest; x points
// east, away from the inflow edge, and y north. What an index (i, j) names
// depends on where the field sits:
//
//      corner (i-1, j)          y-face (i, j)          corner (i, j)
//             +-------------------- qy --------------------+
//             |                                            |
//             |                                            |
//    x-face  qx                cell (i, j)                qx  x-face
//    (i, j)   |              eta, D, zb, dep               |  (i+1, j)
//             |                                            |
//             |                                            |
//             +-------------------- qy --------------------+
//      corner (i-1, j-1)        y-face (i, j-1)        corner (i, j-1)
//
//   cell (i, j)    the cell itself, centre (i, j) in units of dx;
//   x-face (i, j)  the face between cells (i-1, j) and (i, j), at (i - 1/2, j);
//   y-face (i, j)  the face between cells (i, j) and (i, j+1), at (i, j + 1/2):
//                  the x-face is the WEST face of its cell, the y-face the NORTH;
//   corner (i, j)  the corner shared by cells (i, j), (i+1, j), (i, j+1) and
//                  (i+1, j+1), at (i + 1/2, j + 1/2).
//
// Where each field sits, and the ranges the model computes:
//   cells      eta, etao, etai, D, zb, dep, dep0, rgh, occ, fric, the
//              front fractions fre, frw, frs, frn and the halves of the flux
//              divergence of the momentum terms, and the
//              sediment fields but four. Window i = 1..nx, j = 2..ny (ilo..ihi,
//              jlo..jhi): row 1 is a ghost row along the southern edge, column
//              1 the inflow column; D is also copied into column nx+1 and rows
//              1 and ny+1.
//   x-faces    qx, qxo, qxi, u, uo, hx, zbx, mx, vfx, and the momentum terms x
//              (coefficients, old-level terms, system); the link viscosities of
//              face (i, j): x.nu_along to its west neighbour (through cell
//              i-1), x.nu_across to its south neighbour (through corner
//              (i-1, j-1)). Faces i = 1..nx,
//              j = 2..ny; face 1 is the inflow face (hx(1, j) is set once at
//              start); no flux crosses the east edge, face nx+1.
//   y-faces    qy, qyo, qyi, v, vo, hy, zby, my, ufy, the momentum terms y;
//              y.nu_along to the south neighbour (through cell j), y.nu_across
//              to the west neighbour (through corner (i-1, j)). Faces i = 1..nx,
//              j = 1..ny;
//              faces 1 and ny are the southern and northern walls, no flux.
//   corners    zbc: i = 1..nx, j = 1..ny (the last column and row take
//              the bed of their cell).
//   sediment   two conventions of their own. The face masks wfx, wfy at (i, j)
//              are the EAST and NORTH faces of cell (i, j), on i = 2..nx-1,
//              j = 2..ny-1; the bed slopes sx, ax and sy, ay at (i, j) are the
//              WEST and SOUTH faces of cell (i, j), on i, j = 2..nx, 2..ny.
//
// Units (SI): beds dep, zb, zb*, and the surface eta in m, positive up; depths
// D, hx, hy in m; fluxes qx, qy in m^2/s (volume per unit width); velocities
// u, v, ufy, vfx in m/s; time and dt in s; g in m/s^2; the eddy viscosity
// (work rows of eddy) in m^2/s; rgh is the square of the base Manning coefficient, in
// s^2/m^(2/3); occ the share of a cell covered by buildings, in percent (at
// most 99); d50 in m; the halves of the divergence (divergence, divergence_old of the momentum
// terms) are surface changes in
// m over the step. The units of the momentum terms are given with them
// (momentum_terms.hpp). Masks, front fractions
// and the friction factor are pure numbers. The suffix o marks the previous time level, i the
// copy taken at the start of a pass of the inner iteration.
#include <cstddef>
#include <string>

#include "state/bed.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/control_records.hpp"
#include "state/field.hpp"
#include "state/flow.hpp"
#include "state/grid.hpp"
#include "state/inflow_state.hpp"
#include "state/momentum_terms.hpp"
#include "state/pressure_system.hpp"
#include "state/scheme_options.hpp"
#include "state/sediment_state.hpp"

namespace vq {

struct ModelState {
    Grid grid;
    ModelConstants constants;
    Clock clock;
    ControlRecords control;
    SchemeOptions scheme; // boundary and friction choices of the run
    InflowState inflow;
    Bed bed;
    Flow flow;
    FaceFlow faces;
    Fronts fronts;
    EddyViscosity eddy;
    MomentumTerms x, y; // the momentum equations of the two directions
    SedimentState sed;
    PressureSystem nh; // the non-hydrostatic pressure, allocated for a run that asks for it

    // Size the fields of the hydrodynamics and of the input for an nx by ny grid.
    void allocate_grid(int nx_cells, int ny_cells);
    // Size the sediment fields (sediment input present).
    void allocate_sediment();
    bool has_sediment() const { return sed.rgd.allocated(); }
    // Bytes held by all fields (the solvers' work storage not included).
    std::size_t field_bytes() const;
    // Bytes of the work storage of the two line solvers and of the eddy viscosity.
    std::size_t work_bytes() const { return x.system.work_bytes() + y.system.work_bytes() + eddy.work_bytes(); }
    // Bytes of everything allocate_grid (and, for a sediment run,
    // allocate_sediment) takes for an nx by ny grid: field_bytes() +
    // work_bytes() once allocated.
    static std::size_t grid_bytes(int nx, int ny, bool sediment);
};

// The switch compared as a whole blank-padded value, case-sensitively.
bool switch_equals(const std::string &value, const char *word);

} // namespace vq
