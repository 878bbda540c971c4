// Outflows limited to the water of their cell (see subgrid_outflow.hpp).
#include "hydro/subgrid_outflow.hpp"

#include <algorithm>

#include "hydro/subgrid_bed.hpp"

namespace vq {

namespace {

// The cells continuity advances.
struct AdvancedCells {
    int first_row, last_row, last_column;
    bool holds_row(int j) const { return j >= first_row && j <= last_row; }
    bool holds(int i, int j) const { return holds_row(j) && i >= 2 && i <= last_column; }
};

AdvancedCells advanced_cells(const Grid &grid, const SchemeOptions &scheme)
{
    const bool walls = scheme.side_walls && grid.ny >= 3;
    return {walls ? 2 : 3, walls ? grid.ny : grid.ny - 1, scheme.open_east_edge ? grid.nx - 1 : grid.nx - 2};
}

// The factor f of cell (i, j).
float outflow_share(const Clock &clock, const Bed &bed, const Flow &flow, int i, int j)
{
    const float out = (std::max(flow.qx(i + 1, j), 0.0f) + std::max(-flow.qx(i, j), 0.0f)) * clock.dt2dx +
                      (std::max(flow.qy(i, j), 0.0f) + std::max(-flow.qy(i, j - 1), 0.0f)) * clock.dt2dy;
    if (out == 0.0f) return 1.0f;
    const float old_half =
        (flow.qxo(i + 1, j) - flow.qxo(i, j)) * clock.dt2dx + (flow.qyo(i, j) - flow.qyo(i, j - 1)) * clock.dt2dy;
    const float held = cell_mean_depth(cell_beds_at(bed, i, j), flow.etao(i, j)) - old_half;
    if (2.0f * out <= held) return 1.0f;
    return std::max(held, 0.0f) / (2.0f * out);
}

// The factors of the cells i = 2..last of row j. A cell holds at least
// etao - top of water (V(eta) >= eta - the mean bed >= eta - its highest
// bed): where that covers twice its outflow, f = 1 without its volume, for
// the whole row in the vector lanes; the others, where the shoreline is,
// one by one.
void row_shares(const Clock &clock, const Bed &bed, const Flow &flow, int last, int j, Field &share)
{
    constexpr float unknown = -1.0f; // no factor is negative
    const float *__restrict qx = flow.qx.row(j);
    const float *__restrict qn = flow.qy.row(j);
    const float *__restrict qs = flow.qy.row(j - 1);
    const float *__restrict qxo = flow.qxo.row(j);
    const float *__restrict qno = flow.qyo.row(j);
    const float *__restrict qso = flow.qyo.row(j - 1);
    const float *__restrict etao = flow.etao.row(j);
    const float *__restrict centre = bed.dep.row(j);
    const float *__restrict south = bed.zbc.row(j - 1);
    const float *__restrict north = bed.zbc.row(j);
    float *__restrict f = share.row(j);
    const float dt2dx = clock.dt2dx, dt2dy = clock.dt2dy; // read once: the stores could alias them
    for (int i = 2; i <= last; ++i) {
        const float out = (std::max(qx[i + 1], 0.0f) + std::max(-qx[i], 0.0f)) * dt2dx +
                          (std::max(qn[i], 0.0f) + std::max(-qs[i], 0.0f)) * dt2dy;
        const float old_half = (qxo[i + 1] - qxo[i]) * dt2dx + (qno[i] - qso[i]) * dt2dy;
        const float top = highest_bed({centre[i], south[i - 1], south[i], north[i - 1], north[i]});
        // no branch: the loop runs in the vector lanes
        const bool covered = (out == 0.0f) | (2.0f * out <= etao[i] - top - old_half);
        f[i] = covered ? 1.0f : unknown;
    }
    for (int i = 2; i <= last; ++i)
        if (f[i] == unknown) f[i] = outflow_share(clock, bed, flow, i, j);
}

// Whether some advanced cell of row j has its outflow limited (a factor
// below 1); a row without one keeps its fluxes untouched.
bool row_limited(const AdvancedCells &cells, const Field &share, int j)
{
    if (!cells.holds_row(j)) return false;
    const float *__restrict f = share.row(j);
    bool limited = false;
    for (int i = 2; i <= cells.last_column; ++i)
        limited = limited | (f[i] < 1.0f);
    return limited;
}

// The factor of the cell a flux q leaves, of the cells on its minus and
// plus sides; 1 where that cell is not advanced here.
inline float leaving_share(float q, const AdvancedCells &cells, const Field &share, int im, int jm, int ip, int jp)
{
    if (q > 0.0f) return cells.holds(im, jm) ? share(im, jm) : 1.0f;
    if (q < 0.0f) return cells.holds(ip, jp) ? share(ip, jp) : 1.0f;
    return 1.0f;
}

} // namespace

void limit_subgrid_outflow(const Grid &grid, const Clock &clock, const SchemeOptions &scheme, const Bed &bed,
                           Flow &flow, Field &share)
{
    const AdvancedCells cells = advanced_cells(grid, scheme);
#pragma omp for schedule(static)
    for (int j = cells.first_row; j <= cells.last_row; ++j)
        row_shares(clock, bed, flow, cells.last_column, j, share);
#pragma omp for schedule(static)
    for (int j = cells.first_row - 1; j <= cells.last_row + 1; ++j) {
        const bool here = row_limited(cells, share, j);
        if (!here && !row_limited(cells, share, j + 1)) continue;
        for (int i = 2; here && i <= cells.last_column + 1; ++i) {
            const float f = leaving_share(flow.qx(i, j), cells, share, i - 1, j, i, j);
            if (f < 1.0f) flow.qx(i, j) = flow.qx(i, j) * f;
        }
        for (int i = 2; i <= cells.last_column; ++i) {
            const float f = leaving_share(flow.qy(i, j), cells, share, i, j, i, j + 1);
            if (f < 1.0f) flow.qy(i, j) = flow.qy(i, j) * f;
        }
    }
}

} // namespace vq
