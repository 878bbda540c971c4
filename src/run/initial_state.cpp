#include "run/initial_state.hpp"

#include <algorithm>
#include <cmath>

#include "hydro/momentum_coefficients.hpp"
#include "hydro/total_depth_and_fronts.hpp"

namespace vq {

namespace {

// The terms of the grid spacing and the computational window; the constants
// of the model are set with the state itself.
void grid_constants(ModelState &s)
{
    s.dx2 = s.dx * s.dx;
    s.dy2 = s.dy * s.dy;
    s.rdx2 = 1.0f / s.dx2;
    s.rdy2 = 1.0f / s.dy2;
    s.g2dx = (0.5f * s.g) / s.dx; // g/2 is exact in binary: 4.905 to the last bit
    s.g2dy = (0.5f * s.g) / s.dy;
    s.ilo = 1;
    s.ihi = s.nx;
    s.jlo = 2;
    s.jhi = s.ny;
}

// Face beds are the means of the two cells they separate; the inflow face and
// the northern wall take the bed of their one cell.
void face_beds(ModelState &s)
{
    for (int j = 1; j <= s.ny; ++j) {
        s.zbx(1, j) = s.dep(1, j);
        for (int i = 2; i <= s.nx; ++i)
            s.zbx(i, j) = 0.5f * (s.dep(i - 1, j) + s.dep(i, j));
    }
    for (int j = 1; j <= s.ny - 1; ++j)
        for (int i = 1; i <= s.nx; ++i)
            s.zby(i, j) = 0.5f * (s.dep(i, j) + s.dep(i, j + 1));
    for (int i = 1; i <= s.nx; ++i)
        s.zby(i, s.ny) = s.dep(i, s.ny);
}

// The first estimate: half a cell per step at the celerity of the deepest
// water of the input (at least 1 m deep). The time step of the run never
// falls below a hundredth of it, and that floor is at most 0.01 s.
constexpr float first_step_cells = 0.5f;     // cells a long wave crosses in the first step
constexpr float first_step_min_depth = 1.0f; // m
constexpr float dtmin_divisor = 100.0f;
constexpr float dtmin_cap = 0.01f; // s

void first_time_step(ModelState &s)
{
    float hmax = first_step_min_depth;
    for (int j = 1; j <= s.ny; ++j)
        for (int i = 1; i <= s.nx; ++i)
            hmax = std::max(hmax, s.D(i, j));
    s.dt = first_step_cells * std::min(s.dx, s.dy) / std::sqrt(s.g * hmax);
    s.dtini = s.dt;
    s.dtmin = std::min(s.dt / dtmin_divisor, dtmin_cap);
    s.dtdx = s.dt / s.dx;
    s.dtdy = s.dt / s.dy;
    s.dt2dx = s.dt / (2.0f * s.dx);
    s.dt2dy = s.dt / (2.0f * s.dy);
}

void corner_beds(ModelState &s)
{
    for (int j = 1; j <= s.ny - 1; ++j)
        for (int i = 1; i <= s.nx - 1; ++i)
            s.zbc(i, j) = 0.25f * (s.dep(i, j) + s.dep(i + 1, j) + s.dep(i, j + 1) + s.dep(i + 1, j + 1));
    for (int j = 1; j <= s.ny; ++j)
        s.zbc(s.nx, j) = s.dep(s.nx, j);
    for (int i = 1; i <= s.nx; ++i)
        s.zbc(i, s.ny) = s.dep(i, s.ny);
}

// A cell is as deep as its deepest corner, so that water can enter it as soon
// as any corner lies below the surface. The ghost row and the inflow column
// keep their own bed.
void cell_beds(ModelState &s)
{
    for (int i = 1; i <= s.nx; ++i)
        s.zb(i, 1) = s.dep(i, 1);
    for (int j = 1; j <= s.ny; ++j)
        s.zb(1, j) = s.dep(1, j);
    for (int j = 2; j <= s.ny; ++j)
        for (int i = 2; i <= s.nx; ++i)
            s.zb(i, j) =
                std::min(std::min(std::min(s.zbc(i - 1, j - 1), s.zbc(i, j - 1)), s.zbc(i - 1, j)), s.zbc(i, j));
}

// A source lifts the sea where still water covers the bed (eta > zb), and
// nowhere else: the displacement of the ground under dry land moves no water.
// A surface drawn down below a shallow bed leaves the cell dry.
void lifted_sea(ModelState &s, const Field &surface)
{
    for (int j = 1; j <= s.ny; ++j)
        for (int i = 1; i <= s.nx; ++i)
            if (s.eta(i, j) > s.zb(i, j)) s.eta(i, j) = s.eta(i, j) + surface(i, j);
}

// Still water at the input surface; on land the surface lies on the bed.
void still_water(ModelState &s)
{
    for (int j = 1; j <= s.ny; ++j) {
        for (int i = 1; i <= s.nx; ++i) {
            s.D(i, j) = std::max(s.eta(i, j) - s.zb(i, j), 0.0f);
            s.eta(i, j) = s.zb(i, j) + s.D(i, j);
            s.etao(i, j) = s.eta(i, j);
        }
    }
}

// The west faces of the inflow column keep this depth for the whole run.
void inflow_face_depths(ModelState &s)
{
    for (int j = 2; j <= s.ny; ++j)
        s.hx(1, j) = std::max(0.5f * (s.D(1, j) + s.D(2, j)), s.hmin);
}

// A cell whose surface stands strictly above all four corners starts fully
// flooded from every side; any other cell starts with no front at all.
void initial_fronts(ModelState &s)
{
    for (int j = 2; j <= s.ny; ++j) {
        for (int i = 2; i <= s.nx; ++i) {
            const float z = s.etao(i, j);
            const bool wet = z > s.zbc(i - 1, j - 1) && z > s.zbc(i, j - 1) && z > s.zbc(i - 1, j) && z > s.zbc(i, j);
            const float fr = wet ? 1.0f : 0.0f;
            s.fre(i, j) = fr;
            s.frw(i, j) = fr;
            s.frs(i, j) = fr;
            s.frn(i, j) = fr;
        }
    }
}

// No viscous exchange in the four corner cells of the grid.
void link_factors(ModelState &s)
{
    Field *const links[] = {&s.lxw, &s.lxe, &s.lxs, &s.lxn, &s.lyw, &s.lye, &s.lys, &s.lyn};
    for (int j = 1; j <= s.ny; ++j) {
        for (int i = 1; i <= s.nx; ++i) {
            const bool corner = (i == 1 || i == s.nx) && (j == 1 || j == s.ny);
            const float f = corner ? 0.0f : 1.0f;
            for (Field *l : links)
                (*l)(i, j) = f;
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
    if (surface) lifted_sea(s, *surface);
    still_water(s);
    inflow_face_depths(s);
    initial_fronts(s);
    link_factors(s);
    total_depth_and_fronts(s);
    per_step_terms(s);
}

} // namespace vq
