#include "hydro/y_momentum.hpp"

#include <algorithm>
#include <cmath>

#include "hydro/line_solver.hpp"
#include "hydro/side_walls.hpp"
#include "state/parallel.hpp"

namespace vq {

namespace {

void identity_row(MomentumSystem& sys, int i, int j, float value)
{
    sys.apc(i, j) = 1.0f;
    sys.apw(i, j) = 0.0f;
    sys.ape(i, j) = 0.0f;
    sys.aps(i, j) = 0.0f;
    sys.apn(i, j) = 0.0f;
    sys.rhs(i, j) = value;
}

// Surface difference across y face (i,j), each side clipped to the face's bed.
float surface_step(const ModelState& s, int i, int j)
{
    const float e_north = std::max(s.eta(i, j + 1), s.zby(i, j));
    const float e_south = std::max(s.eta(i, j), s.zby(i, j));
    return e_north - e_south;
}

float depth_sum(const ModelState& s, int i, int j)
{
    return s.D(i, j) + s.D(i, j + 1);
}

// Explicit row: the old flux pushed by the full pressure gradient over one step.
void explicit_row(ModelState& s, int i, int j)
{
    const float rhs = (s.qyo(i, j) - s.g2dy * depth_sum(s, i, j) * surface_step(s, i, j) * s.dt) * s.my(i, j);
    identity_row(s.ysys, i, j, rhs);
}

// Along every column: closed walls on the southern face 1 and the northern
// face ny, explicit rows next to them (2 and ny-1). Rows are taken in the
// order wall, explicit, explicit, wall, so on tiny grids the later one wins.
void south_and_north_rows(ModelState& s, int j)
{
    enum class Kind { wall, explicit_row };
    const struct {
        int j;
        Kind kind;
    } rows[] = {{1, Kind::wall}, {2, Kind::explicit_row}, {s.ny - 1, Kind::explicit_row}, {s.ny, Kind::wall}};
    for (const auto& row : rows) {
        if (row.j != j) continue;
        for (int i = 1; i <= s.nx; ++i) {
            if (row.kind == Kind::wall)
                identity_row(s.ysys, i, j, 0.0f);
            else
                explicit_row(s, i, j);
        }
    }
}

// Column 1 is the inflow column and carries no y flux; the last two columns
// are explicit, up to and including the northern face.
void west_and_east_columns(ModelState& s, int j)
{
    identity_row(s.ysys, 1, j, 0.0f);
    for (int i = std::max(s.nx - 1, 1); i <= s.nx; ++i) explicit_row(s, i, j);
}

// Semi-implicit interior, the counterpart of the x-momentum interior; the
// friction factor is that of the cell south of the face.
void interior_row(ModelState& s, int j)
{
    MomentumSystem& sys = s.ysys;
    const float rdt = 1.0f / s.dt;
    const float g4dy = 0.5f * s.g2dy;
    const float* __restrict my = s.my.row(j);
    const float* __restrict ufy = s.ufy.row(j);
    const float* __restrict v = s.v.row(j);
    const float* __restrict vs = s.v.row(j - 1);
    const float* __restrict vn = s.v.row(j + 1);
    const float* __restrict cyw = s.cyw.row(j);
    const float* __restrict cye = s.cye.row(j);
    const float* __restrict cys = s.cys.row(j);
    const float* __restrict cyn = s.cyn.row(j);
    const float* __restrict cyq = s.cyq.row(j);
    const float* __restrict cyp = s.cyp.row(j);
    const float* __restrict kyw = s.kyw.row(j);
    const float* __restrict kye = s.kye.row(j);
    const float* __restrict kys = s.kys.row(j);
    const float* __restrict kyn = s.kyn.row(j);
    const float* __restrict kyq = s.kyq.row(j);
    const float* __restrict kyp = s.kyp.row(j);
    const float* __restrict fric = s.fric.row(j);
    const float* __restrict hy = s.hy.row(j);
    const float* __restrict rqy = s.rqy.row(j);
    const float* __restrict D = s.D.row(j);
    const float* __restrict Dn = s.D.row(j + 1);
    const float* __restrict eta = s.eta.row(j);
    const float* __restrict etan = s.eta.row(j + 1);
    const float* __restrict zby = s.zby.row(j);
    float* __restrict apw = sys.apw.row(j);
    float* __restrict ape = sys.ape.row(j);
    float* __restrict aps = sys.aps.row(j);
    float* __restrict apn = sys.apn.row(j);
    float* __restrict apc = sys.apc.row(j);
    float* __restrict rhs = sys.rhs.row(j);
#pragma omp simd
    for (int i = 2; i <= s.nx - 2; ++i) {
        const float m = my[i];
        const float uc = ufy[i];
        const float vc = v[i];
        apw[i] = (cyw[i] * ufy[i - 1] - kyw[i]) * m;
        ape[i] = (cye[i] * ufy[i + 1] - kye[i]) * m;
        aps[i] = (cys[i] * vs[i] - kys[i]) * m;
        apn[i] = (cyn[i] * vn[i] - kyn[i]) * m;
        apc[i] = rdt + cyq[i] * uc + cyp[i] * vc + kyq[i] + kyp[i] + fric[i] * std::sqrt(uc * uc + vc * vc) / hy[i];
        const float e_north = std::max(etan[i], zby[i]);
        const float e_south = std::max(eta[i], zby[i]);
        rhs[i] = (rqy[i] - g4dy * (D[i] + Dn[i]) * (e_north - e_south)) * m;
    }
}

} // namespace

// Rows j0..j1 (within 1..ny), each row's rules in their order, so that a
// later rule overwrites an earlier one exactly as if every rule swept the
// whole grid; the rows do not depend on one another.
void assemble_y_momentum_rows(ModelState& s, int j0, int j1)
{
    for (int j = std::max(j0, 1); j <= std::min(j1, s.ny); ++j) {
        south_and_north_rows(s, j);
        if (j >= 2) west_and_east_columns(s, j);
        if (y_row_implicit(s, j)) interior_row(s, j);
    }
}

void assemble_y_momentum(ModelState& s)
{
#pragma omp for schedule(static)
    for (int j = 1; j <= s.ny; ++j) assemble_y_momentum_rows(s, j, j);
}

void y_momentum(ModelState& s)
{
#pragma omp parallel num_threads(team_size(s))
    assemble_y_momentum(s);
    relax_lines(s, s.ysys, s.qy);
}

} // namespace vq
