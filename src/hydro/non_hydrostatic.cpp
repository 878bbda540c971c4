// The non-hydrostatic pressure correction (non_hydrostatic.hpp): the
// five-point system of the pressure, its preconditioned conjugate gradients,
// and the correction of the fluxes and the surface.
#include "hydro/non_hydrostatic.hpp"

#include <algorithm>
#include <cmath>

#include "hydro/continuity.hpp"
#include "state/parallel.hpp"

namespace vq {

namespace {

using namespace non_hydrostatic;

// The cells whose faces the pressure may move: away from the rows and
// columns of the explicit momentum rows and the open edges, so that every
// face moved is an interior face whose both cells continuity updates. The
// cells that hold pressure are those inside its border, whose four faces are
// all such faces: the continuity of their columns misses no flux (a cell
// beside the inflow column, whose face the pressure may not move, would see
// the wave enter its column through no face, and lift its surface).
struct PressureWindow {
    int ilo, ihi, jlo, jhi;
    bool contains(int i, int j) const { return i >= ilo && i <= ihi && j >= jlo && j <= jhi; }
    bool inside(int i, int j) const { return i > ilo && i < ihi && j > jlo && j < jhi; }
};

PressureWindow window_of(const Grid &grid)
{
    return {2, grid.nx - 3, 4, grid.ny - 2};
}

// A face's share of the force on the column: for the face between cells a
// (west or south) and b (east or north),
//   (G p)_f = into_b p_b - into_a p_a,
//   into_b = (eta_b - zb_a) / (2 dx),   into_a = (eta_a - zb_b) / (2 dx),
// and its depth h_f = (h_a + h_b) / 2, the depth that makes a flux a velocity.
struct FaceForce {
    float into_a = 0.0f, into_b = 0.0f, depth = 0.0f;
};

FaceForce face_force(float eta_a, float eta_b, float zb_a, float zb_b, float spacing)
{
    const float h_a = eta_a - zb_a, h_b = eta_b - zb_b;
    return {(eta_a - zb_b) / (2.0f * spacing), (eta_b - zb_a) / (2.0f * spacing),
            std::max(0.5f * (h_a + h_b), least_depth)};
}

// The cells and faces of the step: wet cells of the window, and among them
// the pressure cells, whose surface is no steeper than a breaker's.
struct Wetness {
    const PressureWindow &window;
    const Field &D;
    const FaceFlow &faces;
    bool wet(int i, int j) const { return window.contains(i, j) && D(i, j) >= least_depth; }
    bool x_face(int i, int j) const { return faces.mx(i, j) > 0.0f && wet(i - 1, j) && wet(i, j); }
    bool y_face(int i, int j) const { return faces.my(i, j) > 0.0f && wet(i, j) && wet(i, j + 1); }
};

// The surface slope of a cell, each component the steeper of its two faces
// that water crosses (a bank of dry land is no slope of the surface).
bool below_breaking(const Grid &grid, const Wetness &wet, const Field &eta, int i, int j)
{
    float sx = 0.0f, sy = 0.0f;
    if (wet.x_face(i, j)) sx = std::fabs(eta(i, j) - eta(i - 1, j)) / grid.dx;
    if (wet.x_face(i + 1, j)) sx = std::max(sx, std::fabs(eta(i + 1, j) - eta(i, j)) / grid.dx);
    if (wet.y_face(i, j - 1)) sy = std::fabs(eta(i, j) - eta(i, j - 1)) / grid.dy;
    if (wet.y_face(i, j)) sy = std::max(sy, std::fabs(eta(i, j + 1) - eta(i, j)) / grid.dy);
    return sx * sx + sy * sy <= breaking_slope * breaking_slope;
}

// A face of the step at both levels: its force on the new surface, and on
// the surface the step before solved its pressure on with the velocity of
// the old flux, for the old column's W. That step made its columns keep
// continuity, G^T u = W, with the face forces and depths of that surface,
// not of the surface its correction then left: W^n taken on the old level's
// own surface differs from the W^n that step produced by
// (G(eta^n) - G(eta*))^T u^n, a vertical acceleration of no physical cause,
// of the order of the wave's height times its flux, that each step fed into
// the short waves of deep water (dx well below h) until they grew without
// bound. Taken on the surface of the solve, W^n is the vertical velocity
// that step left, as a scheme that carries w from step to step has it
// (Stelling and Zijlema 2003, section 3), while a face that opens or closes
// between the steps still counts in both levels alike.
struct StepFace {
    FaceForce now, old;
    float u_new, u_old; // u* = q* / h_f and u^n = q^n / h_f^n
};

StepFace step_face(const Bed &bed, const Flow &flow, const Field &solved, const Field &q, const Field &qo, int ia,
                   int ja, int ib, int jb, int iq, int jq, float spacing)
{
    const FaceForce now = face_force(flow.eta(ia, ja), flow.eta(ib, jb), bed.zb(ia, ja), bed.zb(ib, jb), spacing);
    const FaceForce old = face_force(solved(ia, ja), solved(ib, jb), bed.zb(ia, ja), bed.zb(ib, jb), spacing);
    return {now, old, q(iq, jq) / now.depth, qo(iq, jq) / old.depth};
}

// The row of a pressure cell, from its four faces in the order west, east,
// south, north:
//   diag = 1/h + sum over the faces of (its into)^2 / h_f,
//   west, south = -into_a into_b / h_f of the face shared with that
//                 neighbour, where it holds pressure too (0 otherwise),
//   b = (W* - W^n) / dt,   W = into_b u_w - into_a u_e + into_b v_s - into_a v_n,
// the old column W^n from the old fluxes over the faces of the step, on the
// surface the step before solved its pressure on (step_face). The
// row is kept in scaled form (below): scale = 1 / sqrt(diag).
void assemble_row(const Grid &grid, const Clock &clock, const Wetness &wet, const Bed &bed, const Flow &flow,
                  PressureSystem &nh, int i, int j)
{
    const Field &holds = nh.d; // 1 where the cell holds pressure, from the pass before
    float diag = 1.0f / flow.D(i, j), w_new = 0.0f, w_old = 0.0f, west = 0.0f, south = 0.0f;
    if (wet.x_face(i, j)) {
        const StepFace f = step_face(bed, flow, nh.surface, flow.qx, flow.qxo, i - 1, j, i, j, i, j, grid.dx);
        diag = diag + f.now.into_b * f.now.into_b / f.now.depth;
        if (holds(i - 1, j) != 0.0f) west = -(f.now.into_a * f.now.into_b) / f.now.depth;
        w_new = w_new + f.now.into_b * f.u_new;
        w_old = w_old + f.old.into_b * f.u_old;
    }
    if (wet.x_face(i + 1, j)) {
        const StepFace f = step_face(bed, flow, nh.surface, flow.qx, flow.qxo, i, j, i + 1, j, i + 1, j, grid.dx);
        diag = diag + f.now.into_a * f.now.into_a / f.now.depth;
        w_new = w_new - f.now.into_a * f.u_new;
        w_old = w_old - f.old.into_a * f.u_old;
    }
    if (wet.y_face(i, j - 1)) {
        const StepFace f = step_face(bed, flow, nh.surface, flow.qy, flow.qyo, i, j - 1, i, j, i, j - 1, grid.dy);
        diag = diag + f.now.into_b * f.now.into_b / f.now.depth;
        if (holds(i, j - 1) != 0.0f) south = -(f.now.into_a * f.now.into_b) / f.now.depth;
        w_new = w_new + f.now.into_b * f.u_new;
        w_old = w_old + f.old.into_b * f.u_old;
    }
    if (wet.y_face(i, j)) {
        const StepFace f = step_face(bed, flow, nh.surface, flow.qy, flow.qyo, i, j, i, j + 1, i, j, grid.dy);
        diag = diag + f.now.into_a * f.now.into_a / f.now.depth;
        w_new = w_new - f.now.into_a * f.u_new;
        w_old = w_old - f.old.into_a * f.u_old;
    }
    nh.scale(i, j) = 1.0f / std::sqrt(diag);
    nh.west(i, j) = west;
    nh.south(i, j) = south;
    nh.r(i, j) = (w_new - w_old) / clock.dt;
}

// The conjugate gradients run in the parallel region of the correction:
// every thread keeps the scalars of the iteration itself, from sums it adds
// up in the same order as all the others (one partial sum per row in the
// order of i, then the rows in the order of j), so that the bytes are the
// same on any number of threads. The partial sums of consecutive products go
// to the two halves of row_sums in turn: a thread still adding up one
// product cannot find its rows overwritten by the next, which ends with a
// barrier before the one after it begins.
class OrderedSums {
  public:
    OrderedSums(const PressureWindow &win, std::vector<float> &rows) : win_(win), rows_(rows) {}
    float *next() { return rows_.data() + (round_++ % 2) * (rows_.size() / 2); }
    float total(const float *sums) const
    {
        float t = 0.0f;
        for (int j = win_.jlo; j <= win_.jhi; ++j)
            t = t + sums[j];
        return t;
    }

  private:
    const PressureWindow &win_;
    std::vector<float> &rows_;
    unsigned round_ = 0;
};

// The system of the step in the scaled unknowns of the Jacobi
// preconditioner, S = diag^(-1/2),
//   (S A S) p^ = S b,   p = S p^,
// whose diagonal is 1: the conjugate gradients on it are those of A with the
// Jacobi preconditioner, with neither a division nor a product r.z of their
// own. The pressure of the step before starts the iteration (p^ = p / S):
// from one step to the next it changes by a small part of itself. Returns
// |S b|^2, 0 where no column moves (then p = 0).
float assemble(const Grid &grid, const Clock &clock, const Wetness &wet, const Bed &bed, const Flow &flow,
               OrderedSums &sums, PressureSystem &nh)
{
    const PressureWindow &win = wet.window;
    // the cells that hold pressure: wet cells inside the window no steeper
    // than a breaker
#pragma omp for schedule(static)
    for (int j = win.jlo; j <= win.jhi; ++j)
        for (int i = win.ilo; i <= win.ihi; ++i)
            nh.d(i, j) = win.inside(i, j) && wet.wet(i, j) && below_breaking(grid, wet, flow.eta, i, j) ? 1.0f : 0.0f;
#pragma omp for schedule(static)
    for (int j = win.jlo; j <= win.jhi; ++j)
        for (int i = win.ilo; i <= win.ihi; ++i) {
            if (nh.d(i, j) != 0.0f) {
                assemble_row(grid, clock, wet, bed, flow, nh, i, j);
                continue;
            }
            nh.scale(i, j) = 0.0f;
            nh.west(i, j) = 0.0f;
            nh.south(i, j) = 0.0f;
            nh.r(i, j) = 0.0f;
        }
    float *rows = sums.next();
#pragma omp for schedule(static)
    for (int j = win.jlo; j <= win.jhi; ++j) {
        float sum = 0.0f;
        for (int i = win.ilo; i <= win.ihi; ++i) {
            const float s = nh.scale(i, j);
            nh.west(i, j) = s * nh.west(i, j) * nh.scale(i - 1, j);
            nh.south(i, j) = s * nh.south(i, j) * nh.scale(i, j - 1);
            nh.r(i, j) = s * nh.r(i, j);
            nh.p(i, j) = s > 0.0f ? nh.p(i, j) / s : 0.0f;
            nh.d(i, j) = 0.0f;
            sum = sum + nh.r(i, j) * nh.r(i, j);
        }
        rows[j] = sum;
    }
    return sums.total(rows);
}

// Ad = (S A S) d over the window, and d.Ad:
//   (A d)_ij = d_ij + west_ij d_i-1,j + west_i+1,j d_i+1,j + south_ij d_i,j-1 + south_i,j+1 d_i,j+1
// (a hydrostatic cell has d = 0 and no coupling, so its image is 0).
float image_of(const PressureWindow &win, OrderedSums &sums, const Field &d, PressureSystem &nh)
{
    float *rows = sums.next();
#pragma omp for schedule(static)
    for (int j = win.jlo; j <= win.jhi; ++j) {
        float sum = 0.0f;
        for (int i = win.ilo; i <= win.ihi; ++i) {
            const float ad = d(i, j) + nh.west(i, j) * d(i - 1, j) + nh.west(i + 1, j) * d(i + 1, j) +
                             nh.south(i, j) * d(i, j - 1) + nh.south(i, j + 1) * d(i, j + 1);
            nh.Ad(i, j) = ad;
            sum = sum + d(i, j) * ad;
        }
        rows[j] = sum;
    }
    return sums.total(rows);
}

// The residual of the starting pressure, r = S b - (S A S) p^, the first
// search direction d = r, and r.r.
float starting_residual(const PressureWindow &win, OrderedSums &sums, PressureSystem &nh)
{
    image_of(win, sums, nh.p, nh);
    float *rows = sums.next();
#pragma omp for schedule(static)
    for (int j = win.jlo; j <= win.jhi; ++j) {
        float sum = 0.0f;
        for (int i = win.ilo; i <= win.ihi; ++i) {
            nh.r(i, j) = nh.r(i, j) - nh.Ad(i, j);
            nh.d(i, j) = nh.r(i, j);
            sum = sum + nh.r(i, j) * nh.r(i, j);
        }
        rows[j] = sum;
    }
    return sums.total(rows);
}

// p^ = p^ + alpha d,   r = r - alpha Ad, and the new r.r.
float step_along(const PressureWindow &win, OrderedSums &sums, float alpha, PressureSystem &nh)
{
    float *rows = sums.next();
#pragma omp for schedule(static)
    for (int j = win.jlo; j <= win.jhi; ++j) {
        float sum = 0.0f;
        for (int i = win.ilo; i <= win.ihi; ++i) {
            nh.p(i, j) = nh.p(i, j) + alpha * nh.d(i, j);
            nh.r(i, j) = nh.r(i, j) - alpha * nh.Ad(i, j);
            sum = sum + nh.r(i, j) * nh.r(i, j);
        }
        rows[j] = sum;
    }
    return sums.total(rows);
}

// d = r + beta d.
void next_direction(const PressureWindow &win, float beta, PressureSystem &nh)
{
#pragma omp for schedule(static)
    for (int j = win.jlo; j <= win.jhi; ++j)
        for (int i = win.ilo; i <= win.ihi; ++i)
            nh.d(i, j) = nh.r(i, j) + beta * nh.d(i, j);
}

// p = S p^, the pressure itself; p = 0 where no column moves (b = 0).
void unscale(const PressureWindow &win, bool moved, PressureSystem &nh)
{
#pragma omp for schedule(static)
    for (int j = win.jlo; j <= win.jhi; ++j)
        for (int i = win.ilo; i <= win.ihi; ++i)
            nh.p(i, j) = moved ? nh.scale(i, j) * nh.p(i, j) : 0.0f;
}

// The conjugate gradients on the scaled system from the starting pressure,
// until |r| <= tolerance |S b| or max_iterations, on each thread of the
// region. Returns the iterations.
int conjugate_gradients(const PressureWindow &win, OrderedSums &sums, float b_norm2, PressureSystem &nh)
{
    const float stop2 = tolerance * tolerance * b_norm2;
    float rr = starting_residual(win, sums, nh);
    for (int k = 1; k <= max_iterations; ++k) {
        if (rr <= stop2) return k - 1;
        const float dad = image_of(win, sums, nh.d, nh);
        if (!(dad > 0.0f)) return k;
        const float rr_next = step_along(win, sums, rr / dad, nh);
        next_direction(win, rr_next / rr, nh);
        rr = rr_next;
    }
    return max_iterations;
}

// The flux changes of the correction, -dt G p on the faces of the step (into
// r for the x faces and Ad for the y faces, free once the solve is done),
// in the parallel region of the correction,
// then the fluxes and the new half of the trapezoidal continuity,
//   eta = max(eta - dt/(2 dx) (dqx_e - dqx_w) - dt/(2 dy) (dqy_n - dqy_s), zb),
// the surface the pressure was solved on kept for the next step (step_face).
void correct_flow(const Grid &grid, const Clock &clock, const Wetness &wet, const Bed &bed, Flow &flow,
                  PressureSystem &nh)
{
    Field &dqx = nh.r, &dqy = nh.Ad;
    const PressureWindow &win = wet.window;
#pragma omp for schedule(static)
    for (int j = win.jlo - 1; j <= win.jhi + 1; ++j)
        for (int i = win.ilo - 1; i <= win.ihi + 2; ++i) {
            dqx(i, j) = 0.0f;
            dqy(i, j) = 0.0f;
            if (wet.x_face(i, j)) {
                const FaceForce f =
                    face_force(flow.eta(i - 1, j), flow.eta(i, j), bed.zb(i - 1, j), bed.zb(i, j), grid.dx);
                dqx(i, j) = -clock.dt * (f.into_b * nh.p(i, j) - f.into_a * nh.p(i - 1, j));
            }
            if (wet.y_face(i, j)) {
                const FaceForce f =
                    face_force(flow.eta(i, j), flow.eta(i, j + 1), bed.zb(i, j), bed.zb(i, j + 1), grid.dy);
                dqy(i, j) = -clock.dt * (f.into_b * nh.p(i, j + 1) - f.into_a * nh.p(i, j));
            }
        }
#pragma omp for schedule(static)
    for (int j = win.jlo; j <= win.jhi; ++j)
        for (int i = win.ilo; i <= win.ihi; ++i) {
            nh.surface(i, j) = flow.eta(i, j);
            flow.eta(i, j) = std::max(flow.eta(i, j) - (dqx(i + 1, j) - dqx(i, j)) * clock.dt2dx -
                                          (dqy(i, j) - dqy(i, j - 1)) * clock.dt2dy,
                                      bed.zb(i, j));
        }
#pragma omp for schedule(static)
    for (int j = win.jlo - 1; j <= win.jhi + 1; ++j)
        for (int i = win.ilo - 1; i <= win.ihi + 2; ++i) {
            flow.qx(i, j) = flow.qx(i, j) + dqx(i, j);
            flow.qy(i, j) = flow.qy(i, j) + dqy(i, j);
        }
}

// Where no column moves the surface stays that of the solve.
void keep_surface(const PressureWindow &win, const Flow &flow, PressureSystem &nh)
{
#pragma omp for schedule(static)
    for (int j = win.jlo; j <= win.jhi; ++j)
        for (int i = win.ilo; i <= win.ihi; ++i)
            nh.surface(i, j) = flow.eta(i, j);
}

} // namespace

int non_hydrostatic_correction(const Grid &grid, const ModelConstants &constants, const Clock &clock,
                               const SchemeOptions &scheme, const Bed &bed, Flow &flow, FaceFlow &faces,
                               PressureSystem &nh)
{
    const PressureWindow win = window_of(grid);
    if (win.ihi < win.ilo || win.jhi < win.jlo) return 0;
    // The old level's columns are those the step's faces and masks close,
    // with the depths of the old surface.
    const Wetness wet{win, flow.D, faces};
    int iterations = 0;
    bool moved = false;
#pragma omp parallel num_threads(team_size(grid))
    {
        OrderedSums sums(win, nh.row_sums);
        const float b_norm2 = assemble(grid, clock, wet, bed, flow, sums, nh);
        const int k = b_norm2 > 0.0f ? conjugate_gradients(win, sums, b_norm2, nh) : 0;
        unscale(win, b_norm2 > 0.0f, nh);
#pragma omp single
        {
            iterations = k;
            moved = b_norm2 > 0.0f;
        }
        if (b_norm2 > 0.0f)
            correct_flow(grid, clock, wet, bed, flow, nh);
        else
            keep_surface(win, flow, nh);
    }
    nh.last_iterations = iterations;
    if (!moved) return 0;
    depths_and_face_flow(grid, constants, scheme, bed, flow, faces);
    return iterations;
}

} // namespace vq
