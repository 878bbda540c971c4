#include "hydro/y_momentum.hpp"

#include <algorithm>
#include <cmath>

#include "hydro/line_solver.hpp"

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

float depth_sum(const ModelState& s, int i, int j) { return s.D(i, j) + s.D(i, j + 1); }

// Explicit row: the old flux pushed by the full pressure gradient over one step.
void explicit_row(ModelState& s, int i, int j)
{
    const float rhs = (s.qyo(i, j) - s.g2dy * depth_sum(s, i, j) * surface_step(s, i, j) * s.dt) * s.my(i, j);
    identity_row(s.ysys, i, j, rhs);
}

// Along every column: closed walls on the southern face 1 and the northern
// face ny, explicit rows next to them (2 and ny-1). Rows are taken in the
// order wall, explicit, explicit, wall, so on tiny grids the later one wins.
void assemble_south_and_north_rows(ModelState& s)
{
    enum class Kind { wall, explicit_row };
    const struct {
        int j;
        Kind kind;
    } rows[] = {{1, Kind::wall}, {2, Kind::explicit_row}, {s.ny - 1, Kind::explicit_row}, {s.ny, Kind::wall}};
    for (const auto& row : rows) {
        if (row.j < 1 || row.j > s.ny) continue;
        for (int i = 1; i <= s.nx; ++i) {
            if (row.kind == Kind::wall)
                identity_row(s.ysys, i, row.j, 0.0f);
            else
                explicit_row(s, i, row.j);
        }
    }
}

// Column 1 is the inflow column and carries no y flux; the last two columns
// are explicit, up to and including the northern face.
void assemble_west_and_east_columns(ModelState& s)
{
    for (int j = 2; j <= s.ny; ++j) {
        identity_row(s.ysys, 1, j, 0.0f);
        for (int i = std::max(s.nx - 1, 1); i <= s.nx; ++i) explicit_row(s, i, j);
    }
}

// Semi-implicit interior, the counterpart of the x-momentum interior; the
// friction factor is that of the cell south of the face.
void assemble_interior(ModelState& s)
{
    MomentumSystem& sys = s.ysys;
    const float rdt = 1.0f / s.dt;
    const float g4dy = 0.5f * s.g2dy;
    for (int j = 3; j <= s.ny - 2; ++j)
        for (int i = 2; i <= s.nx - 2; ++i) {
            const float m = s.my(i, j);
            const float uc = s.ufy(i, j);
            const float vc = s.v(i, j);
            sys.apw(i, j) = (s.cyw(i, j) * s.ufy(i - 1, j) - s.kyw(i, j)) * m;
            sys.ape(i, j) = (s.cye(i, j) * s.ufy(i + 1, j) - s.kye(i, j)) * m;
            sys.aps(i, j) = (s.cys(i, j) * s.v(i, j - 1) - s.kys(i, j)) * m;
            sys.apn(i, j) = (s.cyn(i, j) * s.v(i, j + 1) - s.kyn(i, j)) * m;
            sys.apc(i, j) = rdt + s.cyq(i, j) * uc + s.cyp(i, j) * vc + s.kyq(i, j) + s.kyp(i, j) +
                            s.fric(i, j) * std::sqrt(uc * uc + vc * vc) / s.hy(i, j);
            sys.rhs(i, j) = (s.rqy(i, j) - g4dy * depth_sum(s, i, j) * surface_step(s, i, j)) * m;
        }
}

} // namespace

void y_momentum(ModelState& s)
{
    assemble_south_and_north_rows(s);
    assemble_west_and_east_columns(s);
    assemble_interior(s);
    relax_lines(s, s.ysys, s.qy);
}

} // namespace vq
