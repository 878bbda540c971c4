// Total depth D = max(eta - zb, 0) of every cell, and the flooding fronts: in
// a cell that water enters over a face, the fraction covered grows by
//   d(fr)/dt = (sqrt(g D) + u_n) / d
// (never back), limited on a sloping bed to the part below the surface. A
// face opens once a front from either side has crossed its cell.
#include "hydro/total_depth_and_fronts.hpp"

#include <algorithm>
#include <cmath>

#include "state/parallel.hpp"

namespace vq {

namespace {

// Long-wave celerity over the mean depth of two neighbouring cells.
inline float celerity(float g, float da, float db)
{
    return std::sqrt(0.5f * g * (da + db));
}

// A front moves at most one cell per step and never retreats: a negative
// speed (flow pushing against the front) leaves the fraction where it was.
inline float advanced(float fr, float speed, float ratio)
{
    return std::min(fr + std::max(speed, 0.0f) * ratio, 1.0f);
}

// On a bed that slopes across the cell the water can cover only the part of
// the cell that lies below the surface: z between the near face bed and the
// far one, measured from the near face. The far face is the one above z; a
// rise of less than least_rise (m) across the cell counts as that rise.
constexpr float least_rise = 0.001f;

inline float limited(float fr, float z, float bnear, float bfar)
{
    return std::max(std::min((z - bnear) / std::max(bfar - bnear, least_rise), fr), 0.0f);
}

// Depth from the current surface; dry cells get exactly 0.
void total_depth(const Grid &grid, const Bed &bed, Flow &flow)
{
#pragma omp for schedule(static)
    for (int j = 1; j <= grid.ny; ++j)
        for (int i = 1; i <= grid.nx; ++i)
            flow.D(i, j) = std::max(flow.eta(i, j) - bed.zb(i, j), 0.0f);
}

// Flooding fronts of the interior cells. A front may enter across a face only
// while the old surface stands above an end of that face; the north face asks
// for both of its ends. Each cell reads its neighbours' depths (all final
// after total_depth) and writes only its own fractions.
void advance_fronts(const Grid &grid, const ModelConstants &constants, const Clock &clock, const Bed &bed,
                    const Flow &flow, Fronts &fronts)
{
    const float g = constants.g;
    const float dtdx = clock.dtdx, dtdy = clock.dtdy;
    const int nx = grid.nx, ny = grid.ny;
#pragma omp for schedule(static)
    for (int j = 2; j <= ny - 1; ++j) {
        for (int i = 2; i <= nx - 1; ++i) {
            const float z = flow.etao(i, j);
            const float dc = flow.D(i, j);

            float fre = 0.0f;
            if (bed.zbc(i, j) < z || bed.zbc(i, j - 1) < z) {
                const float sp = celerity(g, flow.D(i + 1, j), dc) - flow.uo(i + 1, j);
                fre = advanced(fronts.fre(i, j), sp, dtdx);
            }
            float frw = 0.0f;
            if (bed.zbc(i - 1, j) < z || bed.zbc(i - 1, j - 1) < z) {
                const float sp = flow.uo(i, j) + celerity(g, flow.D(i - 1, j), dc);
                frw = advanced(fronts.frw(i, j), sp, dtdx);
            }
            float frs = 0.0f;
            if (bed.zbc(i, j - 1) < z || bed.zbc(i - 1, j - 1) < z) {
                const float sp = flow.vo(i, j - 1) + celerity(g, flow.D(i, j - 1), dc);
                frs = advanced(fronts.frs(i, j), sp, dtdy);
            }
            float frn = 0.0f;
            if (bed.zbc(i, j) < z && bed.zbc(i - 1, j) < z) {
                const float sp = celerity(g, dc, flow.D(i, j + 1)) - flow.vo(i, j);
                frn = advanced(fronts.frn(i, j), sp, dtdy);
            }

            const float bw = bed.zbx(i, j);
            const float be = bed.zbx(i + 1, j);
            const float bs = bed.zby(i, j - 1);
            const float bn = bed.zby(i, j);
            if (bw > z) fre = limited(fre, z, be, bw);
            if (be > z) frw = limited(frw, z, bw, be);
            if (bn > z) frs = limited(frs, z, bs, bn);
            if (bs > z) frn = limited(frn, z, bn, bs);

            fronts.fre(i, j) = fre;
            fronts.frw(i, j) = frw;
            fronts.frs(i, j) = frs;
            fronts.frn(i, j) = frn;
        }
    }
}

} // namespace

void total_depth_and_fronts(const Grid &grid, const ModelConstants &constants, const Clock &clock, const Bed &bed,
                            Flow &flow, Fronts &fronts)
{
#pragma omp parallel num_threads(team_size(grid))
    {
        total_depth(grid, bed, flow);
        advance_fronts(grid, constants, clock, bed, flow, fronts);
    }
}

} // namespace vq
