// Terms fixed for a time step, from the state at its start: the bed friction
// factor cf = g n^2 / D^(1/3) (Manning, buildings adding to n^2), the time
// step from the Courant limit
//   dt = courant_number dx / (sqrt(g h) + |U|)
// (or, under a rule of two Courant numbers, from each speed on its own:
//   dt = min(dx, dy) / max(|U| / flow, sqrt(g h) / wave)),
// the wet masks of the faces and the face depths.
#include "hydro/step_terms.hpp"

#include <algorithm>
#include <cmath>

#include "hydro/face_operators.hpp"
#include "hydro/momentum_direction.hpp"
#include "hydro/subgrid_bed.hpp"
#include "state/parallel.hpp"

namespace vq {

namespace {

// Bed friction. Buildings covering a share occ (percent) of a cell add
// building_drag d^(4/3) occ / (100 - occ) to the square of its Manning
// coefficient (s^2/m^(2/3); building_drag in s^2/m^2); the coefficient is at
// least the model's least_manning. The friction factor g n^2 / D^(1/3) is
// capped at greatest_friction on land; at sea it is sea_friction.
constexpr float building_drag = 0.02f;
constexpr float greatest_friction = 0.1f;
constexpr float sea_friction = 0.01f;

// No step is longer than longest_step (s); courant_number: see the header.
constexpr float longest_step = 10.0f;

// A cell at or below the depth floor is dry: its old surface is put exactly
// on its bed so that no spurious film drives a pressure gradient.
void old_surface(const Grid &grid, const ModelConstants &constants, const Bed &bed, Flow &flow)
{
    const float dmin = constants.dmin; // read once: the stores below could alias it
#pragma omp for schedule(static)
    for (int j = 1; j <= grid.ny; ++j) {
        for (int i = 1; i <= grid.nx; ++i) {
            if (flow.D(i, j) <= dmin) flow.D(i, j) = 0.0f;
            flow.etao(i, j) = flow.D(i, j) + bed.zb(i, j);
        }
    }
}

// Composite Manning coefficient: buildings add a drag that grows with the
// depth they stand in and with the share of the cell they occupy. On land the
// factor is g n^2 / D^(1/3), capped; at sea a fixed factor is used, unless the
// run applies the roughness below still water too.
void friction(const Grid &grid, const ModelConstants &constants, const SchemeOptions &scheme, Bed &bed, Flow &flow)
{
    // read once: the stores below could alias them
    const float dmin = constants.dmin, g = constants.g, least_manning = constants.least_manning;
#pragma omp for schedule(static)
    for (int j = 1; j <= grid.ny; ++j) {
        for (int i = 1; i <= grid.nx; ++i) {
            const float d = std::max(flow.D(i, j), dmin);
            flow.D(i, j) = d;
            const float occ = bed.occ(i, j);
            const float d43 = std::pow(d, 4.0f / 3.0f);
            const float rman =
                std::max(std::sqrt(d43 * building_drag * occ / (100.0f - occ) + bed.rgh(i, j)), least_manning);
            if (bed.dep(i, j) >= 0.0f || scheme.sea_friction)
                bed.fric(i, j) = std::min(g * (rman * rman) / std::cbrt(d), greatest_friction);
            else
                bed.fric(i, j) = sea_friction;
        }
    }
}

// Courant limit of the long wave plus the old flow speed, over the cells away
// from the edges; never above the first estimate or the longest step, kept within the
// bounds of the run. Each thread takes the minimum over its rows and the
// smallest of those is the minimum over all cells, in whatever order they
// come (a candidate that is not a number is passed over, as in a scan).
// Under a rule of two Courant numbers the first estimate is scaled to the
// rule's wave number and the limit of each cell is the rule's.
void time_step(const Grid &grid, const ModelConstants &constants, const TimeStepRule &rule, Clock &clock,
               const ControlRecords &control, const Flow &flow)
{
    const float first = rule.on ? clock.dtini * (rule.wave / first_estimate_courant) : clock.dtini;
    const float dtc0 = first <= longest_step ? first : longest_step;
    float local = dtc0;
    if (rule.on) {
#pragma omp for schedule(static) nowait
        for (int j = 3; j <= grid.ny - 1; ++j) {
            for (int i = 2; i <= grid.nx - 1; ++i)
                local = std::min(local, rule_time_step(grid, constants, rule, flow, i, j));
        }
    } else {
#pragma omp for schedule(static) nowait
        for (int j = 3; j <= grid.ny - 1; ++j) {
            for (int i = 2; i <= grid.nx - 1; ++i)
                local = std::min(local, courant_time_step(grid, constants, flow, i, j));
        }
    }
#pragma omp single
    clock.dt = dtc0;
#pragma omp critical(vq_time_step)
    clock.dt = std::min(clock.dt, local);
#pragma omp barrier
#pragma omp single
    {
        clock.dt = std::max(std::min(clock.dt, control.dtmax), clock.dtmin);
        clock.dtdx = clock.dt / grid.dx;
        clock.dtdy = clock.dt / grid.dy;
        clock.dt2dx = clock.dt / (2.0f * grid.dx);
        clock.dt2dy = clock.dt / (2.0f * grid.dy);
    }
}

// A face is shut when one side is dry and the water of the other side does
// not stand above the face's bed, or while neither front that could reach it
// has crossed its cell. With an open front (shoreline.hpp) every front counts
// as crossed.
void wet_masks(const Grid &grid, const ModelConstants &constants, const Bed &bed, const Flow &flow, FaceFlow &faces,
               const Fronts &fronts, bool open_front)
{
#pragma omp for schedule(static)
    for (int j = 2; j <= grid.ny; ++j) {
        for (int i = 2; i <= grid.nx; ++i) {
            faces.mx(i, j) = face_mask_at<XFaces>(bed.zbx, flow, fronts, constants.dmin, open_front, i, j);
            faces.my(i, j) = face_mask_at<YFaces>(bed.zby, flow, fronts, constants.dmin, open_front, i, j);
        }
    }
}

// Face depths from the old surface: a face whose bed no neighbouring surface
// overtops carries only the floor depth. With the head front a face carries
// the depth of the cell its old flux comes from, over the subgrid bed the
// cross-section of that water (shoreline.hpp). The y faces of column 1 lie
// beside the inflow column, which has no subgrid.
void face_depths(const Grid &grid, const ModelConstants &constants, const Bed &bed, const Flow &flow, FaceFlow &faces,
                 const ShorelineChoices &shoreline)
{
    if (shoreline.subgrid) {
#pragma omp for schedule(static)
        for (int j = 2; j <= grid.ny; ++j) {
            for (int i = 2; i <= grid.nx; ++i)
                faces.hx(i, j) = subgrid_face_depth_at<XFaces>(bed.zbc, flow.etao, flow.qxo, constants.hmin, i, j);
            faces.hy(1, j) = upwind_face_depth_at<YFaces>(bed.zby, flow.etao, flow.qyo, constants.hmin, 1, j);
            for (int i = 2; i <= grid.nx; ++i)
                faces.hy(i, j) = subgrid_face_depth_at<YFaces>(bed.zbc, flow.etao, flow.qyo, constants.hmin, i, j);
        }
        return;
    }
    if (shoreline.head_front) {
#pragma omp for schedule(static)
        for (int j = 2; j <= grid.ny; ++j) {
            for (int i = 2; i <= grid.nx; ++i)
                faces.hx(i, j) = upwind_face_depth_at<XFaces>(bed.zbx, flow.etao, flow.qxo, constants.hmin, i, j);
            for (int i = 1; i <= grid.nx; ++i)
                faces.hy(i, j) = upwind_face_depth_at<YFaces>(bed.zby, flow.etao, flow.qyo, constants.hmin, i, j);
        }
        return;
    }
#pragma omp for schedule(static)
    for (int j = 2; j <= grid.ny; ++j) {
        for (int i = 2; i <= grid.nx; ++i)
            faces.hx(i, j) = face_depth_at<XFaces>(bed.zbx, flow.etao, flow.D, constants.hmin, i, j);
        for (int i = 1; i <= grid.nx; ++i)
            faces.hy(i, j) = face_depth_at<YFaces>(bed.zby, flow.etao, flow.D, constants.hmin, i, j);
    }
}

} // namespace

void step_terms(const Grid &grid, const ModelConstants &constants, const SchemeOptions &scheme,
                const ControlRecords &control, const Fronts &fronts, Clock &clock, Bed &bed, Flow &flow,
                FaceFlow &faces)
{
#pragma omp parallel num_threads(team_size(grid))
    {
        old_surface(grid, constants, bed, flow);
        friction(grid, constants, scheme, bed, flow);
        time_step(grid, constants, scheme.courant, clock, control, flow);
        wet_masks(grid, constants, bed, flow, faces, fronts, scheme.shoreline.open_front);
        face_depths(grid, constants, bed, flow, faces, scheme.shoreline);
    }
}

} // namespace vq
