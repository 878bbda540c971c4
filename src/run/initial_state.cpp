#include "run/initial_state.hpp"

#include <algorithm>
#include <cmath>

#include "hydro/momentum_coefficients.hpp"
#include "hydro/shoreline.hpp"
#include "hydro/step_terms.hpp"
#include "hydro/total_depth_and_fronts.hpp"

namespace vq {

namespace {

// The terms of the grid spacing and the computational window; the constants
// of the model are set with the state itself.
void grid_constants(ModelState &s)
{
    s.grid.dx2 = s.grid.dx * s.grid.dx;
    s.grid.dy2 = s.grid.dy * s.grid.dy;
    s.grid.rdx2 = 1.0f / s.grid.dx2;
    s.grid.rdy2 = 1.0f / s.grid.dy2;
    s.grid.g2dx = (0.5f * s.constants.g) / s.grid.dx; // g/2 is exact in binary: 4.905 to the last bit
    s.grid.g2dy = (0.5f * s.constants.g) / s.grid.dy;
    s.grid.ilo = 1;
    s.grid.ihi = s.grid.nx;
    s.grid.jlo = 2;
    s.grid.jhi = s.grid.ny;
}

// Face beds are the means of the two cells they separate; the inflow face and
// the northern wall take the bed of their one cell.
void face_beds(ModelState &s)
{
    for (int j = 1; j <= s.grid.ny; ++j) {
        s.bed.zbx(1, j) = s.bed.dep(1, j);
        for (int i = 2; i <= s.grid.nx; ++i)
            s.bed.zbx(i, j) = 0.5f * (s.bed.dep(i - 1, j) + s.bed.dep(i, j));
    }
    for (int j = 1; j <= s.grid.ny - 1; ++j)
        for (int i = 1; i <= s.grid.nx; ++i)
            s.bed.zby(i, j) = 0.5f * (s.bed.dep(i, j) + s.bed.dep(i, j + 1));
    for (int i = 1; i <= s.grid.nx; ++i)
        s.bed.zby(i, s.grid.ny) = s.bed.dep(i, s.grid.ny);
}

// The first estimate: first_estimate_courant of a cell per step at the
// celerity of the deepest water of the input (at least 1 m deep). The time step of the run never
// falls below a hundredth of it, and that floor is at most 0.01 s.
constexpr float first_step_min_depth = 1.0f; // m
constexpr float dtmin_divisor = 100.0f;
constexpr float dtmin_cap = 0.01f; // s

void first_time_step(ModelState &s)
{
    float hmax = first_step_min_depth;
    for (int j = 1; j <= s.grid.ny; ++j)
        for (int i = 1; i <= s.grid.nx; ++i)
            hmax = std::max(hmax, s.flow.D(i, j));
    s.clock.dt = first_estimate_courant * std::min(s.grid.dx, s.grid.dy) / std::sqrt(s.constants.g * hmax);
    s.clock.dtini = s.clock.dt;
    s.clock.dtmin = std::min(s.clock.dt / dtmin_divisor, dtmin_cap);
    s.clock.dtdx = s.clock.dt / s.grid.dx;
    s.clock.dtdy = s.clock.dt / s.grid.dy;
    s.clock.dt2dx = s.clock.dt / (2.0f * s.grid.dx);
    s.clock.dt2dy = s.clock.dt / (2.0f * s.grid.dy);
}

void corner_beds(ModelState &s)
{
    for (int j = 1; j <= s.grid.ny - 1; ++j)
        for (int i = 1; i <= s.grid.nx - 1; ++i)
            s.bed.zbc(i, j) =
                0.25f * (s.bed.dep(i, j) + s.bed.dep(i + 1, j) + s.bed.dep(i, j + 1) + s.bed.dep(i + 1, j + 1));
    for (int j = 1; j <= s.grid.ny; ++j)
        s.bed.zbc(s.grid.nx, j) = s.bed.dep(s.grid.nx, j);
    for (int i = 1; i <= s.grid.nx; ++i)
        s.bed.zbc(i, s.grid.ny) = s.bed.dep(i, s.grid.ny);
}

// A cell is as deep as its deepest corner, so that water can enter it as soon
// as any corner lies below the surface. The ghost row and the inflow column
// keep their own bed.
void cell_beds(ModelState &s)
{
    for (int i = 1; i <= s.grid.nx; ++i)
        s.bed.zb(i, 1) = s.bed.dep(i, 1);
    for (int j = 1; j <= s.grid.ny; ++j)
        s.bed.zb(1, j) = s.bed.dep(1, j);
    for (int j = 2; j <= s.grid.ny; ++j)
        for (int i = 2; i <= s.grid.nx; ++i)
            s.bed.zb(i, j) = std::min(
                std::min(std::min(s.bed.zbc(i - 1, j - 1), s.bed.zbc(i, j - 1)), s.bed.zbc(i - 1, j)), s.bed.zbc(i, j));
}

// A source lifts the sea where still water covers the bed (eta > zb), and
// nowhere else: the displacement of the ground under dry land moves no water.
// A surface drawn down below a shallow bed leaves the cell dry.
void lifted_sea(ModelState &s, const Field &surface)
{
    for (int j = 1; j <= s.grid.ny; ++j)
        for (int i = 1; i <= s.grid.nx; ++i)
            if (s.flow.eta(i, j) > s.bed.zb(i, j)) s.flow.eta(i, j) = s.flow.eta(i, j) + surface(i, j);
}

// Still water at the input surface; on land the surface lies on the bed.
void still_water(ModelState &s)
{
    for (int j = 1; j <= s.grid.ny; ++j) {
        for (int i = 1; i <= s.grid.nx; ++i) {
            s.flow.D(i, j) = std::max(s.flow.eta(i, j) - s.bed.zb(i, j), 0.0f);
            s.flow.eta(i, j) = s.bed.zb(i, j) + s.flow.D(i, j);
            s.flow.etao(i, j) = s.flow.eta(i, j);
        }
    }
}

// The west faces of the inflow column keep this depth for the whole run.
void inflow_face_depths(ModelState &s)
{
    for (int j = 2; j <= s.grid.ny; ++j)
        s.faces.hx(1, j) = std::max(0.5f * (s.flow.D(1, j) + s.flow.D(2, j)), s.constants.hmin);
}

// A cell whose surface stands strictly above all four corners starts fully
// flooded from every side; any other cell starts with no front at all.
void initial_fronts(ModelState &s)
{
    for (int j = 2; j <= s.grid.ny; ++j) {
        for (int i = 2; i <= s.grid.nx; ++i) {
            const float z = s.flow.etao(i, j);
            const bool wet = z > s.bed.zbc(i - 1, j - 1) && z > s.bed.zbc(i, j - 1) && z > s.bed.zbc(i - 1, j) &&
                             z > s.bed.zbc(i, j);
            const float fr = wet ? 1.0f : 0.0f;
            s.fronts.fre(i, j) = fr;
            s.fronts.frw(i, j) = fr;
            s.fronts.frs(i, j) = fr;
            s.fronts.frn(i, j) = fr;
        }
    }
}

} // namespace

void build_initial_state(ModelState &s, const Field *surface)
{
    grid_constants(s);
    face_beds(s);
    first_time_step(s);
    corner_beds(s);
    cell_beds(s);
    if (s.scheme.shoreline.any()) shoreline_set_up(s.grid, s.scheme.shoreline, s.bed, s.constants);
    if (surface) lifted_sea(s, *surface);
    still_water(s);
    inflow_face_depths(s);
    initial_fronts(s);
    total_depth_and_fronts(s.grid, s.constants, s.clock, s.bed, s.flow, s.fronts);
    per_step_terms(s.grid, s.constants, s.scheme, s.control, s.fronts, s.clock, s.bed, s.flow, s.faces, s.x, s.y);
    // the storage of the pressure system, before the first step
    if (s.scheme.non_hydrostatic && !s.nh.allocated()) {
        s.nh.allocate(s.grid.nx, s.grid.ny);
        s.nh.surface = s.flow.eta;
    }
}

} // namespace vq
