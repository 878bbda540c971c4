#include "run/inflow.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace vq {

namespace {

// The factor of row j along the western edge.
float edge_factor(const ModelState &s, int j)
{
    return s.control.bfac1 + static_cast<float>(j - 1) * s.inflow.dbfac;
}

// The control file's series at a time: linear between the samples at
// (k-1)·dts and k·dts; from the last sample on it holds its last value, and
// before time 0 its first.
float series_at(const ModelState &s, float time)
{
    if (time < 0.0f) return s.control.ts[1];
    int k = static_cast<int>(time / s.inflow.dts + 1.0f);
    if (k > s.control.nts) k = s.control.nts;
    const int k2 = k + 1 < s.control.nts ? k + 1 : s.control.nts;
    const float tk = s.control.ts[static_cast<std::size_t>(k)];
    const float tk2 = s.control.ts[static_cast<std::size_t>(k2)];
    return ((tk2 - tk) / s.inflow.dts) * (time - static_cast<float>(k - 1) * s.inflow.dts) + tk;
}

// The record's surface of row j at a time: linear between the two samples
// around it, the last sample's value from then on, the first one's before
// the record starts.
float record_at(const ModelState &s, const InflowRecord &r, float time, int j)
{
    const auto after = std::upper_bound(r.time.begin(), r.time.end(), time);
    const std::size_t w = r.width();
    const std::size_t k = r.per_row() ? static_cast<std::size_t>(j - 1) : 0;
    if (after == r.time.begin()) return r.per_row() ? r.surface[k] : r.surface[0] * edge_factor(s, j);
    const std::size_t n = static_cast<std::size_t>(after - r.time.begin()) - 1;
    const float *a = r.surface.data() + n * w;
    const bool inside = n + 1 < r.samples();
    const float dt = inside ? r.time[n + 1] - r.time[n] : 1.0f;
    const float dtime = time - r.time[n];
    // ((b - a) / dt) * (time - t(n)) + a, as the control file's series is interpolated.
    const float f = inside ? ((a[k + w] - a[k]) / dt) * dtime + a[k] : a[k];
    return r.per_row() ? f : f * edge_factor(s, j);
}

} // namespace

void inflow_setup(ModelState &s)
{
    s.inflow.dbfac = (s.control.bfacn - s.control.bfac1) / static_cast<float>(s.grid.ny - 1);
    s.inflow.dts = s.control.comp_time / (static_cast<float>(s.control.nts) - 1.0f);
}

void inflow_boundary(ModelState &s)
{
    const float f = series_at(s, s.clock.time);
    for (int j = 1; j <= s.grid.ny; ++j)
        s.flow.eta(1, j) = f * edge_factor(s, j);
}

void inflow_boundary(ModelState &s, const InflowRecord &r)
{
    for (int j = 1; j <= s.grid.ny; ++j)
        s.flow.eta(1, j) = record_at(s, r, s.clock.time, j);
}

void incident_wave(ModelState &s, const InflowRecord *r)
{
    IncidentWave &w = s.inflow.incident;
    for (int j = 2; j <= s.grid.ny; ++j) {
        // the wave reaches face 2 and cell 2 half a cell and a cell after cell 1
        const float c = std::sqrt(s.constants.g * s.faces.hx(2, j));
        const float t[4] = {s.clock.time, s.clock.time - 0.5f * s.grid.dx / c, s.clock.time - s.grid.dx / c,
                            s.clock.time - s.clock.dt - s.grid.dx / c};
        float *out[4] = {&w.edge[j], &w.face[j], &w.cell2[j], &w.cell2_old[j]};
        for (int k = 0; k < 4; ++k)
            *out[k] = r ? record_at(s, *r, t[k], j) : series_at(s, t[k]) * edge_factor(s, j);
    }
}

} // namespace vq
