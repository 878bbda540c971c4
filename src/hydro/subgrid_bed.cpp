// Volumes and levels over the subgrid bed (see subgrid_bed.hpp).
#include "hydro/subgrid_bed.hpp"

#include <algorithm>
#include <limits>

namespace vq {

namespace {

// Mean depth and wet share of the water over one plane triangle.
struct Wetting {
    float depth, share;
};

Wetting triangle_wetting(float eta, float a, float b, float c)
{
    const float z1 = std::min(std::min(a, b), c);
    const float z3 = std::max(std::max(a, b), c);
    const float z2 = std::max(std::min(a, b), std::min(std::max(a, b), c));
    if (eta <= z1) return {0.0f, 0.0f};
    if (eta >= z3) return {eta - (z1 + z2 + z3) / 3.0f, 1.0f};
    if (eta <= z2) {
        const float r = eta - z1;
        const float k = (z2 - z1) * (z3 - z1);
        return {r * r * r / (3.0f * k), r * r / k};
    }
    const float r = z3 - eta;
    const float k = (z3 - z1) * (z3 - z2);
    return {eta - (z1 + z2 + z3) / 3.0f + r * r * r / (3.0f * k), 1.0f - r * r / k};
}

// The cell's four triangles: south (centre, sw, se), east (centre, se, ne),
// north (centre, ne, nw) and west (centre, nw, sw).
Wetting cell_wetting(const CellBeds &c, float eta)
{
    const Wetting s = triangle_wetting(eta, c.centre, c.sw, c.se);
    const Wetting e = triangle_wetting(eta, c.centre, c.se, c.ne);
    const Wetting n = triangle_wetting(eta, c.centre, c.ne, c.nw);
    const Wetting w = triangle_wetting(eta, c.centre, c.nw, c.sw);
    return {0.25f * (s.depth + e.depth + n.depth + w.depth), 0.25f * (s.share + e.share + n.share + w.share)};
}

float lowest_bed(const CellBeds &c)
{
    return std::min(std::min(std::min(c.sw, c.se), std::min(c.nw, c.ne)), c.centre);
}

// Newton steps of the level at most, and the step (m) below which the level
// counts as found.
constexpr int level_iterations = 60;
constexpr float level_step = 1.0e-7f;

// The level whose mean depth is V > 0, below the highest bed top of the cell:
// V(eta) is convex (the wet share only grows with the level), so Newton's
// method started at the top comes down onto the root without passing it, as
// in Casulli (2009); rounding that would carry it past ends the iteration.
float level_of(const CellBeds &c, float v, float lowest, float top)
{
    float eta = top;
    for (int k = 0; k < level_iterations; ++k) {
        const Wetting w = cell_wetting(c, eta);
        const float excess = w.depth - v;
        if (excess <= 0.0f || w.share <= 0.0f) break;
        const float step = excess / w.share;
        const float next = std::max(eta - step, lowest);
        if (next >= eta) break;
        eta = next;
        if (step < level_step) break;
    }
    return eta;
}

} // namespace

float cell_mean_depth(const CellBeds &beds, float eta)
{
    return cell_wetting(beds, eta).depth;
}

float subgrid_surface(const CellBeds &beds, float etao, float dqxo, float dqx, float dqyo, float dqy)
{
    const float top = highest_bed(beds);
    const float wet = etao - dqxo - dqx - dqyo - dqy;
    if (etao >= top && wet >= top) return wet;
    if (dqxo == 0.0f && dqx == 0.0f && dqyo == 0.0f && dqy == 0.0f) return etao;
    const float lowest = lowest_bed(beds);
    const float v = cell_wetting(beds, etao).depth - dqxo - dqx - dqyo - dqy;
    if (v <= 0.0f) return lowest;
    const float full = cell_wetting(beds, top).depth;
    if (v >= full) return top + (v - full);
    return level_of(beds, v, lowest, top);
}

void subgrid_surface_row(const Bed &bed, const Field &etao, const Field &dqxo, const Field &dqx, const Field &dqyo,
                         const Field &dqy, int last, int j, Field &eta)
{
    // no level is -infinity: it marks the cells left for the second loop
    constexpr float unsolved = -std::numeric_limits<float>::infinity();
    const float *__restrict eo = etao.row(j);
    const float *__restrict a = dqxo.row(j);
    const float *__restrict b = dqx.row(j);
    const float *__restrict c = dqyo.row(j);
    const float *__restrict d = dqy.row(j);
    const float *__restrict centre = bed.dep.row(j);
    const float *__restrict south = bed.zbc.row(j - 1);
    const float *__restrict north = bed.zbc.row(j);
    float *__restrict e = eta.row(j);
    for (int i = 2; i <= last; ++i) {
        const float top = highest_bed({centre[i], south[i - 1], south[i], north[i - 1], north[i]});
        const float wet = eo[i] - a[i] - b[i] - c[i] - d[i];
        const bool whole = (eo[i] >= top) & (wet >= top); // no branch: the loop runs in the vector lanes
        e[i] = whole ? wet : unsolved;
    }
    for (int i = 2; i <= last; ++i)
        if (e[i] == unsolved) e[i] = subgrid_surface(cell_beds_at(bed, i, j), eo[i], a[i], b[i], c[i], d[i]);
}

void subgrid_beds(const Grid &grid, Bed &bed)
{
    for (int j = 2; j <= grid.ny; ++j)
        for (int i = 2; i <= grid.nx; ++i)
            bed.zb(i, j) = lowest_bed(cell_beds_at(bed, i, j));
    for (int j = 2; j <= grid.ny; ++j)
        for (int i = 2; i <= grid.nx; ++i)
            bed.zbx(i, j) = std::min(bed.zbc(i - 1, j - 1), bed.zbc(i - 1, j));
    for (int j = 1; j <= grid.ny - 1; ++j)
        for (int i = 2; i <= grid.nx; ++i)
            bed.zby(i, j) = std::min(bed.zbc(i - 1, j), bed.zbc(i, j));
}

} // namespace vq
