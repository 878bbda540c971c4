// Continuity of the depth-integrated flow on the cells:
//   d(eta)/dt + d(qx)/dx + d(qy)/dy = 0,
// trapezoidal in time: the flux divergence enters half at the old level
// (dqxo, dqyo: divergence_old of the momentum terms x and y, once per step)
// and half at the new one (dqx, dqy: their divergence, here),
//   eta = max(etao - dqxo - dqx - dqyo - dqy, zb),   dqx = dt/(2 dx) (qx_e - qx_w),
// or over the subgrid bed, for the volume V(eta) of the cell's water,
//   V(eta) = max(V(etao) - dqxo - dqx - dqyo - dqy, 0)   (subgrid_bed.hpp).
// Over the subgrid bed the outflows of a cell are first held to the water it
// has (subgrid_outflow.hpp). Then the open edges (boundaries.cpp), and the
// depths and velocities of the cells and faces that the next pass reads.
#include "hydro/continuity.hpp"

#include <algorithm>
#include <cmath>

#include "hydro/boundaries.hpp"
#include "hydro/face_operators.hpp"
#include "hydro/momentum_direction.hpp"
#include "hydro/subgrid_bed.hpp"
#include "hydro/subgrid_outflow.hpp"
#include "state/parallel.hpp"

namespace vq {

namespace {

// New-level halves of the flux divergence of each interior cell, then the
// trapezoidal surface update; a cell can drain to its bed, never below it.
// Column nx-1 keeps its surface, unless the eastern edge is to be open: a
// held surface there is a node of every wave that reaches it, which goes
// back whole, upside down.
void interior_surface(const Grid &grid, const Clock &clock, const SchemeOptions &scheme, const Bed &bed, Flow &flow,
                      MomentumTerms &x, MomentumTerms &y)
{
    const int last = scheme.open_east_edge ? grid.nx - 1 : grid.nx - 2;
#pragma omp for schedule(static)
    for (int j = 3; j <= grid.ny - 1; ++j) {
        for (int i = 2; i <= last; ++i) {
            x.divergence(i, j) = (flow.qx(i + 1, j) - flow.qx(i, j)) * clock.dt2dx;
            y.divergence(i, j) = (flow.qy(i, j) - flow.qy(i, j - 1)) * clock.dt2dy;
        }
        if (scheme.shoreline.subgrid) {
            subgrid_surface_row(bed, flow.etao, x.divergence_old, x.divergence, y.divergence_old, y.divergence, last, j,
                                flow.eta);
            continue;
        }
        for (int i = 2; i <= last; ++i)
            flow.eta(i, j) = std::max(flow.etao(i, j) - x.divergence_old(i, j) - x.divergence(i, j) -
                                          y.divergence_old(i, j) - y.divergence(i, j),
                                      bed.zb(i, j));
    }
}

// Total depth of the window, with edge copies into the halo column nx+1 and
// rows 1 and ny+1 that the face depths read; each edge row is copied by the
// thread that has just computed the row it copies.
void total_depth(const Grid &grid, const ModelConstants &constants, const Bed &bed, Flow &flow)
{
    const int nx = grid.nx, ny = grid.ny;
#pragma omp for schedule(static)
    for (int j = 2; j <= ny; ++j) {
        for (int i = 2; i <= nx; ++i)
            flow.D(i, j) = std::max(flow.eta(i, j) - bed.zb(i, j), constants.dmin);
        flow.D(nx + 1, j) = flow.D(nx, j);
        flow.D(1, j) = std::max(flow.eta(1, j) - bed.zb(1, j), constants.dmin);
        if (j == 2)
            for (int i = 2; i <= nx; ++i)
                flow.D(i, 1) = flow.D(i, 2);
        if (j == ny)
            for (int i = 2; i <= nx; ++i)
                flow.D(i, ny + 1) = flow.D(i, ny);
    }
}

// How a face's depth is taken: from the mean depth of its cells, from the
// water of the cell its flux comes from above the face's bed (the head
// front), or from the cross-section of that water over the face's subgrid bed.
enum class FaceDepth { mean, upwind, subgrid };

// Depth and velocity of the faces of one direction in row j, i = 2..nx,
// written once over the direction:
//   h = face_depth(zbf, eta-, eta+, D-, D+),   velocity = q / h,
// or with the head front (upwind) the depth of the cell the flux comes from,
//   h = upwind_face_depth(zbf, eta-, eta+, q),
// over the subgrid bed its cross-section (subgrid_face_depth_at).
template <class F, FaceDepth depth>
void face_depth_and_velocity(const Bed &bed, const Field &zbf, const Field &eta, const Field &D, const Field &q,
                             float hmin, int nx, int j, Field &h, Field &velocity)
{
    for (int i = 2; i <= nx; ++i) {
        if constexpr (depth == FaceDepth::subgrid)
            h(i, j) = subgrid_face_depth_at<F>(bed.zbc, eta, q, hmin, i, j);
        else if constexpr (depth == FaceDepth::upwind)
            h(i, j) = upwind_face_depth_at<F>(zbf, eta, q, hmin, i, j);
        else
            h(i, j) = face_depth_at<F>(zbf, eta, D, hmin, i, j);
        velocity(i, j) = q(i, j) / h(i, j);
    }
}

// Face depths and velocities, row by row. A face carries the mean depth of its
// cells (with the head front, the depth of the cell its flux comes from) only
// while water on one side stands above its bed; otherwise it keeps the floor
// depth, so the velocity of whatever flux it has stays finite. The
// cross velocities come from the four fluxes around each face and the face
// depth just computed for the same face (written out for each direction: the
// four fluxes around an x face and around a y face sit at different offsets
// and are summed in different orders).
template <FaceDepth depth>
void face_flow_of(const Grid &grid, const ModelConstants &constants, const Bed &bed, Flow &flow, FaceFlow &faces)
{
#pragma omp for schedule(static)
    for (int j = 2; j <= grid.ny; ++j) {
        face_depth_and_velocity<XFaces, depth>(bed, bed.zbx, flow.eta, flow.D, flow.qx, constants.hmin, grid.nx, j,
                                               faces.hx, flow.u);
        face_depth_and_velocity<YFaces, depth>(bed, bed.zby, flow.eta, flow.D, flow.qy, constants.hmin, grid.nx, j,
                                               faces.hy, flow.v);
        // x velocity at y faces.
        for (int i = 2; i <= grid.nx; ++i)
            faces.ufy(i, j) = 0.25f * (flow.qx(i, j) + flow.qx(i + 1, j) + flow.qx(i, j + 1) + flow.qx(i + 1, j + 1)) /
                              faces.hy(i, j);
        // y velocity at x faces; column 1 reads the empty halo column 0 and the
        // face depth the initial state gave face 1.
        for (int i = 1; i <= grid.nx; ++i)
            faces.vfx(i, j) = 0.25f * (flow.qy(i - 1, j) + flow.qy(i, j) + flow.qy(i - 1, j - 1) + flow.qy(i, j - 1)) /
                              faces.hx(i, j);
    }
}

void face_flow(const Grid &grid, const ModelConstants &constants, const SchemeOptions &scheme, const Bed &bed,
               Flow &flow, FaceFlow &faces)
{
    if (scheme.shoreline.subgrid)
        face_flow_of<FaceDepth::subgrid>(grid, constants, bed, flow, faces);
    else if (scheme.shoreline.head_front)
        face_flow_of<FaceDepth::upwind>(grid, constants, bed, flow, faces);
    else
        face_flow_of<FaceDepth::mean>(grid, constants, bed, flow, faces);
}

} // namespace

void continuity(const Grid &grid, const ModelConstants &constants, const Clock &clock, const SchemeOptions &scheme,
                const Bed &bed, const IncidentWave &incident, Flow &flow, FaceFlow &faces, MomentumTerms &x,
                MomentumTerms &y)
{
#pragma omp parallel num_threads(team_size(grid))
    {
        // the factors of the outflows live in y's divergence until it is formed
        if (scheme.shoreline.subgrid) limit_subgrid_outflow(grid, clock, scheme, bed, flow, y.divergence);
        interior_surface(grid, clock, scheme, bed, flow, x, y);
#pragma omp single
        {
            open_boundaries(grid, constants, clock, scheme, bed, faces, incident, flow, x, y);
        }
        total_depth(grid, constants, bed, flow);
        face_flow(grid, constants, scheme, bed, flow, faces);
    }
}

void depths_and_face_flow(const Grid &grid, const ModelConstants &constants, const SchemeOptions &scheme,
                          const Bed &bed, Flow &flow, FaceFlow &faces)
{
#pragma omp parallel num_threads(team_size(grid))
    {
        total_depth(grid, constants, bed, flow);
        face_flow(grid, constants, scheme, bed, flow, faces);
    }
}

} // namespace vq
