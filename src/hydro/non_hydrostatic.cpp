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

// The continuity of a cell's column, W = G^T u, from the fluxes and surfaces
// of one level, over the faces of the step:
//   W = into_b(x west) u_w - into_a(x east) u_e + into_b(y south) v_s - into_a(y north) v_n.
float column_w(const Grid &grid, const Wetness &wet, const Bed &bed, const Field &eta, const Field &qx, const Field &qy,
               int i, int j)
{
    float w = 0.0f;
    if (wet.x_face(i, j)) {
        const FaceForce f = face_force(eta(i - 1, j), eta(i, j), bed.zb(i - 1, j), bed.zb(i, j), grid.dx);
        w = w + f.into_b * (qx(i, j) / f.depth);
    }
    if (wet.x_face(i + 1, j)) {
        const FaceForce f = face_force(eta(i, j), eta(i + 1, j), bed.zb(i, j), bed.zb(i + 1, j), grid.dx);
        w = w - f.into_a * (qx(i + 1, j) / f.depth);
    }
    if (wet.y_face(i, j - 1)) {
        const FaceForce f = face_force(eta(i, j - 1), eta(i, j), bed.zb(i, j - 1), bed.zb(i, j), grid.dy);
        w = w + f.into_b * (qy(i, j - 1) / f.depth);
    }
    if (wet.y_face(i, j)) {
        const FaceForce f = face_force(eta(i, j), eta(i, j + 1), bed.zb(i, j), bed.zb(i, j + 1), grid.dy);
        w = w - f.into_a * (qy(i, j) / f.depth);
    }
    return w;
}

// The system of the step, row by row:
//   diag = 1/h + sum over the cell's faces of (its into)^2 / h_f,
//   west, south = -into_a into_b / h_f of the face shared with that
//                 neighbour, where both cells hold pressure (0 otherwise),
//   r = b = (W* - W^n) / dt,
// with the pressure, the search direction and its image cleared.
void assemble(const Grid &grid, const Clock &clock, const Wetness &wet, const Bed &bed, const Flow &flow,
              PressureSystem &nh)
{
    const PressureWindow &win = wet.window;
    auto holds_pressure = [&](int i, int j) {
        return win.inside(i, j) && wet.wet(i, j) && below_breaking(grid, wet, flow.eta, i, j);
    };
#pragma omp parallel for schedule(static) num_threads(team_size(grid))
    for (int j = 1; j <= grid.ny; ++j)
        for (int i = 1; i <= grid.nx; ++i) {
            nh.p(i, j) = 0.0f;
            nh.d(i, j) = 0.0f;
            nh.Ad(i, j) = 0.0f;
            nh.r(i, j) = 0.0f;
            nh.west(i, j) = 0.0f;
            nh.south(i, j) = 0.0f;
            nh.inverse_diag(i, j) = 0.0f;
            if (!holds_pressure(i, j)) continue;
            float diag = 1.0f / flow.D(i, j);
            if (wet.x_face(i, j)) {
                const FaceForce f =
                    face_force(flow.eta(i - 1, j), flow.eta(i, j), bed.zb(i - 1, j), bed.zb(i, j), grid.dx);
                diag = diag + f.into_b * f.into_b / f.depth;
                if (holds_pressure(i - 1, j)) nh.west(i, j) = -(f.into_a * f.into_b) / f.depth;
            }
            if (wet.x_face(i + 1, j)) {
                const FaceForce f =
                    face_force(flow.eta(i, j), flow.eta(i + 1, j), bed.zb(i, j), bed.zb(i + 1, j), grid.dx);
                diag = diag + f.into_a * f.into_a / f.depth;
            }
            if (wet.y_face(i, j - 1)) {
                const FaceForce f =
                    face_force(flow.eta(i, j - 1), flow.eta(i, j), bed.zb(i, j - 1), bed.zb(i, j), grid.dy);
                diag = diag + f.into_b * f.into_b / f.depth;
                if (holds_pressure(i, j - 1)) nh.south(i, j) = -(f.into_a * f.into_b) / f.depth;
            }
            if (wet.y_face(i, j)) {
                const FaceForce f =
                    face_force(flow.eta(i, j), flow.eta(i, j + 1), bed.zb(i, j), bed.zb(i, j + 1), grid.dy);
                diag = diag + f.into_a * f.into_a / f.depth;
            }
            nh.inverse_diag(i, j) = 1.0f / diag;
            const float w_new = column_w(grid, wet, bed, flow.eta, flow.qx, flow.qy, i, j);
            const float w_old = column_w(grid, wet, bed, flow.etao, flow.qxo, flow.qyo, i, j);
            nh.r(i, j) = (w_new - w_old) / clock.dt;
        }
}

// The conjugate gradients run in one parallel region: every thread keeps
// the scalars of the iteration itself, from sums it adds up in the same order
// as all the others (one partial sum per row in the order of i, then the
// rows in the order of j), so that the bytes are the same on any number of
// threads. The partial sums of consecutive products go to the two halves of
// row_sums in turn: a thread still adding up one product cannot find its
// rows overwritten by the next, which ends with a barrier before the one
// after it begins.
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

// Ad = A d over the pressure cells, and d.Ad:
//   (A d)_ij = d_ij / inverse_diag + west_ij d_i-1,j + west_i+1,j d_i+1,j + south_ij d_i,j-1 + south_i,j+1 d_i,j+1.
float image_of_direction(const PressureWindow &win, OrderedSums &sums, PressureSystem &nh)
{
    float *rows = sums.next();
#pragma omp for schedule(static)
    for (int j = win.jlo; j <= win.jhi; ++j) {
        float sum = 0.0f;
        for (int i = win.ilo; i <= win.ihi; ++i) {
            if (nh.inverse_diag(i, j) == 0.0f) continue;
            const float ad = nh.d(i, j) / nh.inverse_diag(i, j) + nh.west(i, j) * nh.d(i - 1, j) +
                             nh.west(i + 1, j) * nh.d(i + 1, j) + nh.south(i, j) * nh.d(i, j - 1) +
                             nh.south(i, j + 1) * nh.d(i, j + 1);
            nh.Ad(i, j) = ad;
            sum = sum + nh.d(i, j) * ad;
        }
        rows[j] = sum;
    }
    return sums.total(rows);
}

// r . z with z = r * inverse_diag (the Jacobi preconditioner), or r . r.
template <bool preconditioned> float residual_product(const PressureWindow &win, OrderedSums &sums, PressureSystem &nh)
{
    float *rows = sums.next();
#pragma omp for schedule(static)
    for (int j = win.jlo; j <= win.jhi; ++j) {
        float sum = 0.0f;
        for (int i = win.ilo; i <= win.ihi; ++i)
            sum = sum + nh.r(i, j) * (preconditioned ? nh.r(i, j) * nh.inverse_diag(i, j) : nh.r(i, j));
        rows[j] = sum;
    }
    return sums.total(rows);
}

// p = p + alpha d,   r = r - alpha Ad.
void step_along(const PressureWindow &win, float alpha, PressureSystem &nh)
{
#pragma omp for schedule(static)
    for (int j = win.jlo; j <= win.jhi; ++j)
        for (int i = win.ilo; i <= win.ihi; ++i) {
            nh.p(i, j) = nh.p(i, j) + alpha * nh.d(i, j);
            nh.r(i, j) = nh.r(i, j) - alpha * nh.Ad(i, j);
        }
}

// d = z + beta d,   z = r * inverse_diag.
void next_direction(const PressureWindow &win, float beta, PressureSystem &nh)
{
#pragma omp for schedule(static)
    for (int j = win.jlo; j <= win.jhi; ++j)
        for (int i = win.ilo; i <= win.ihi; ++i)
            nh.d(i, j) = nh.r(i, j) * nh.inverse_diag(i, j) + beta * nh.d(i, j);
}

// The conjugate gradients with the Jacobi preconditioner, from p = 0, until
// |r| <= tolerance |b| or max_iterations, on each thread of the region.
// Returns the iterations.
int conjugate_gradients(const PressureWindow &win, PressureSystem &nh)
{
    OrderedSums sums(win, nh.row_sums);
    const float b_norm2 = residual_product<false>(win, sums, nh);
    if (b_norm2 == 0.0f) return 0;
    const float stop2 = tolerance * tolerance * b_norm2;
    next_direction(win, 0.0f, nh);
    float rz = residual_product<true>(win, sums, nh);
    for (int k = 1; k <= max_iterations; ++k) {
        const float dad = image_of_direction(win, sums, nh);
        if (!(dad > 0.0f)) return k;
        step_along(win, rz / dad, nh);
        if (residual_product<false>(win, sums, nh) <= stop2) return k;
        const float rz_next = residual_product<true>(win, sums, nh);
        next_direction(win, rz_next / rz, nh);
        rz = rz_next;
    }
    return max_iterations;
}

// The flux changes of the correction, -dt G p on the faces of the step (into
// r for the x faces and Ad for the y faces, free once the solve is done),
// then the fluxes and the new half of the trapezoidal continuity,
//   eta = max(eta - dt/(2 dx) (dqx_e - dqx_w) - dt/(2 dy) (dqy_n - dqy_s), zb).
void correct_flow(const Grid &grid, const Clock &clock, const Wetness &wet, const Bed &bed, Flow &flow,
                  PressureSystem &nh)
{
    Field &dqx = nh.r, &dqy = nh.Ad;
    const PressureWindow &win = wet.window;
#pragma omp parallel num_threads(team_size(grid))
    {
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
            for (int i = win.ilo; i <= win.ihi; ++i)
                flow.eta(i, j) = std::max(flow.eta(i, j) - (dqx(i + 1, j) - dqx(i, j)) * clock.dt2dx -
                                              (dqy(i, j) - dqy(i, j - 1)) * clock.dt2dy,
                                          bed.zb(i, j));
#pragma omp for schedule(static)
        for (int j = win.jlo - 1; j <= win.jhi + 1; ++j)
            for (int i = win.ilo - 1; i <= win.ihi + 2; ++i) {
                flow.qx(i, j) = flow.qx(i, j) + dqx(i, j);
                flow.qy(i, j) = flow.qy(i, j) + dqy(i, j);
            }
    }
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
    assemble(grid, clock, wet, bed, flow, nh);
    int iterations = 0;
#pragma omp parallel num_threads(team_size(grid))
    {
        const int k = conjugate_gradients(win, nh);
#pragma omp single
        iterations = k;
    }
    nh.last_iterations = iterations;
    if (iterations == 0) return 0;
    correct_flow(grid, clock, wet, bed, flow, nh);
    depths_and_face_flow(grid, constants, scheme, bed, flow, faces);
    return iterations;
}

} // namespace vq
