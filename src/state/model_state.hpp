#pragma once
// The model state: every scalar and every field of a run, owned in one place.
// Routines receive it by reference; nothing else carries data between them.
// Apart from the constants of the model, everything is zero until input and
// the initial state set it.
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
//   cells      eta, etao, etai, D, zb, dep, dep0, rgh, occ, fric, visc, the
//              front fractions fre, frw, frs, frn, the link factors lx*, ly*,
//              the halves of the flux divergence dqx, dqy, dqxo, dqyo, and the
//              sediment fields but four. Window i = 1..nx, j = 2..ny (ilo..ihi,
//              jlo..jhi): row 1 is a ghost row along the southern edge, column
//              1 the inflow column; D is also copied into column nx+1 and rows
//              1 and ny+1.
//   x-faces    qx, qxo, qxi, u, uo, hx, zbx, mx, vfx, pgxo, rqx, the coefficients
//              cx*, kx*, the system xsys, and the link viscosities of face
//              (i, j): vxx to its west neighbour (through cell i-1), vxy to its
//              south neighbour (through corner (i-1, j-1)). Faces i = 1..nx,
//              j = 2..ny; face 1 is the inflow face (hx(1, j) is set once at
//              start); no flux crosses the east edge, face nx+1.
//   y-faces    qy, qyo, qyi, v, vo, hy, zby, my, ufy, pgyo, rqy, cy*, ky*, ysys,
//              vyy to the south neighbour (through cell j), vyx to the west
//              neighbour (through corner (i-1, j)). Faces i = 1..nx, j = 1..ny;
//              faces 1 and ny are the southern and northern walls, no flux.
//   corners    zbc, viscc: i = 1..nx, j = 1..ny (the last column and row take
//              the bed of their cell).
//   sediment   two conventions of their own. The face masks wfx, wfy at (i, j)
//              are the EAST and NORTH faces of cell (i, j), on i = 2..nx-1,
//              j = 2..ny-1; the bed slopes sx, ax and sy, ay at (i, j) are the
//              WEST and SOUTH faces of cell (i, j), on i, j = 2..nx, 2..ny.
//
// Units (SI): beds dep, zb, zb*, and the surface eta in m, positive up; depths
// D, hx, hy in m; fluxes qx, qy in m^2/s (volume per unit width); velocities
// u, v, ufy, vfx in m/s; time and dt in s; g in m/s^2; the eddy viscosity
// visc, viscc in m^2/s; rgh is the square of the base Manning coefficient, in
// s^2/m^(2/3); occ the share of a cell covered by buildings, in percent (at
// most 99); d50 in m; the halves dqx, dqy, dqxo, dqyo are surface changes in
// m over the step. The momentum equations are rates of change of a flux, in
// m^2/s^2: so are their right-hand sides rhs, rqx, rqy, the pressure terms
// pgxo, pgyo and the viscous sums kxr, kyr; the coefficients of a flux (ap*,
// the other kx*, ky*) and the link viscosities are in 1/s, the upwind weights
// cx*, cy* of the advected u q in 1/m. Masks, front fractions, link factors
// and the friction factor are pure numbers. The suffix o marks the previous time level, i the
// copy taken at the start of a pass of the inner iteration.
#include <array>
#include <string>
#include <vector>

#include "state/field.hpp"
#include "state/scheme_options.hpp"

namespace vq {

// Largest grid the model accepts; with --large-grid the memory decides, up
// to a size at which every index still fits its integer.
inline constexpr int max_nx = 1099;
inline constexpr int max_ny = 1599;
inline constexpr int large_grid_max = 1 << 28;
inline constexpr int max_nts = 27;

// One momentum direction's linear system, rows indexed like its flux,
// with the work storage of its line solves.
// Columns the y sweep copies at a time, and the slots for copied bands (see
// the line solver).
inline constexpr int band_columns = 16;
inline constexpr int band_slots = 4;

struct MomentumSystem {
    Field apc, apw, ape, aps, apn, rhs;
    // Work storage of the line solves, sized once with the grid: the modified
    // diagonals of the factorised x lines (laid out like the fields) and of the
    // y lines (column by column, (i, j) at i*(ny+2) + j), a few lines of right
    // sides and solutions, and a band of columns copied for the y sweep.
    Field bx;
    std::vector<float> by, line, band;
    // Hand-over flags of the threads that assemble and solve the system, one
    // for each row at most (the solver flags chunks of rows).
    std::vector<int> chunk_flags;

    void allocate(int nx, int ny);
    std::size_t work_bytes() const;
    // Bytes that allocate(nx, ny) takes: the six fields and the work storage.
    static std::size_t bytes_for(int nx, int ny);
};

// The incident wave of an absorbing western edge, per row j (index j): the
// surface it gives at the centre of cell 1, at face 2 and at the centre of
// cell 2 in this step, and at the centre of cell 2 one step earlier.
struct IncidentWave {
    std::vector<float> edge, face, cell2, cell2_old;
};

// Fields of the sediment model; allocated only when sediment input is read.
struct SedimentFields {
    Field rgd, qref, eref, thetasc, ws; // grain parameters
    Field wfx, wfy;                     // face masks: (i,j)-(i+1,j), (i,j)-(i,j+1)
    Field wet, uc, vc, spd, fc;         // flow at cell centres
    Field sx, sy, ax, ay;               // bed slopes and slope angles
    Field thxp, thxm, thyp, thym;       // Shields parameters of the flow
    Field thcxp, thcxm, thcyp, thcym;   // slope-corrected critical values
    Field qbxp, qbxm, qbyp, qbym;       // bed-load rates leaving a cell
    Field ustar, rouse, pick, depo;     // exchange with the suspension
    Field csed, csnew;                  // suspended content
    Field fxe, fxw, fyn, fys, adx, ady; // advective outflows and net gains

    void allocate(int nx, int ny);
};

struct ModelState {
    // ---- grid ----
    int nx = 0, ny = 0;
    float dx = 0.0f, dy = 0.0f;
    float dx2 = 0.0f, dy2 = 0.0f, rdx2 = 0.0f, rdy2 = 0.0f;
    float g2dx = 0.0f, g2dy = 0.0f;
    float bathy_header_r1 = 0.0f, bathy_header_r2 = 0.0f; // carried into "depth.mdt"
    std::string bathy_header_line;                        // the first line of the bathymetry, as it was read
    bool large_grid = false; // --large-grid: beyond max_nx x max_ny, as far as the memory holds

    // ---- constants of the model, the same for every run and set before the
    // input is read, so that every part of the model uses the same values ----
    float g = 9.81f;       // gravity, m/s^2
    float pi = 3.1415927f; // the float nearest to pi
    float hmin = 0.4f;     // m: smallest depth of a face, and in the time-step limit
    float dmin = 0.00001f; // m: a cell holding this depth or less is dry
    float wup = 1.0f;      // weight of the upwind advection terms
    int npass = 2;         // passes of the line relaxation of a momentum system
    float relax = 1.0f;    // relaxation factor of the inner iteration
    float tolq = 0.001f;   // m^2/s: a pass has converged when no flux changes more
    float tole = 0.0001f;  // m: ... and no surface changes more than this

    // ---- time ----
    float time = 0.0f, dt = 0.0f, dtini = 0.0f, dtmin = 0.0f;
    float dtdx = 0.0f, dtdy = 0.0f, dt2dx = 0.0f, dt2dy = 0.0f; // dt/dx, dt/dy, dt/(2dx), dt/(2dy)

    // ---- control file ----
    float dtmax = 0.0f, comp_time = 0.0f, dtout = 0.0f;
    float bfac1 = 0.0f, bfacn = 0.0f;
    int nts = 0;
    std::array<float, max_nts + 1> ts{};                              // ts[1..nts]
    std::string depfile, rghfile, occfile, maskfile, msfile, d50file; // at most 21 characters, no padding
    std::string sedsw;                                                // 50 characters, blank-padded
    int isign = 0, irgh = 0, iocc = 0, Ksedc = 0;
    float rgh0 = 0.0f, occ0 = 0.0f, m_s = 0.0f, dmean = 0.0f;
    float porosity = 0.0f, density = 0.0f;

    // ---- inflow ----
    float dts = 0.0f, dbfac = 0.0f;

    // ---- boundary and friction choices of the run ----
    SchemeOptions scheme;
    IncidentWave incident; // rows 2..ny, with the absorbing inflow

    // ---- computational window ----
    int ilo = 0, ihi = 0, jlo = 0, jhi = 0;

    // ---- sediment constants ----
    float phi = 0.0f, sinphi = 0.0f, bexp = 0.0f, fca = 0.0f, fcb = 0.0f, rpor = 0.0f;

    // ---- bed and input fields ----
    Field dep, dep0, rgh, occ, mask, msf, d50;

    // ---- hydrodynamics ----
    Field eta, etao, D;
    Field zb, zbx, zby, zbc;
    Field qx, qxo, qy, qyo, u, uo, v, vo;
    Field hx, hy, ufy, vfx;
    Field mx, my;
    Field fre, frw, frs, frn;
    Field fric;
    Field visc, viscc, vxx, vxy, vyy, vyx;
    Field lxw, lxe, lxs, lxn, lyw, lye, lys, lyn;
    Field kxw, kxe, kxp, kxs, kxn, kxq, kxr;
    Field kyw, kye, kyp, kys, kyn, kyq, kyr;
    Field cxw, cxp, cxe, cxs, cxq, cxn;
    Field cyw, cyq, cye, cys, cyp, cyn;
    Field dqxo, dqyo, dqx, dqy, pgxo, pgyo;
    Field rqx, rqy;
    MomentumSystem xsys, ysys;

    // ---- run control ----
    Field etai, qxi, qyi;

    // ---- sediment ----
    SedimentFields sed;

    // Size the fields of the hydrodynamics and of the input for an nx by ny grid.
    void allocate_grid(int nx_cells, int ny_cells);
    // Size the sediment fields (sediment input present).
    void allocate_sediment();
    bool has_sediment() const { return sed.rgd.allocated(); }
    // Bytes held by all fields (the solvers' work storage not included).
    std::size_t field_bytes() const;
    // Bytes of the work storage of the two line solvers.
    std::size_t work_bytes() const { return xsys.work_bytes() + ysys.work_bytes(); }
    // Bytes of everything allocate_grid (and, for a sediment run,
    // allocate_sediment) takes for an nx by ny grid: field_bytes() +
    // work_bytes() once allocated.
    static std::size_t grid_bytes(int nx, int ny, bool sediment);
};

// The switch compared as a whole blank-padded value, case-sensitively.
bool switch_equals(const std::string &value, const char *word);

} // namespace vq
