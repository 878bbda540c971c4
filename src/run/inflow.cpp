#include "run/inflow.hpp"

#include <algorithm>

namespace vq {

void inflow_setup(ModelState& s)
{
    s.dbfac = (s.bfacn - s.bfac1) / static_cast<float>(s.ny - 1);
    s.dts = s.comp_time / (static_cast<float>(s.nts) - 1.0f);
}

void inflow_boundary(ModelState& s)
{
    // Linear interpolation between the samples at (k-1)·dts and k·dts; from
    // the last sample on the series holds its last value.
    int k = static_cast<int>(s.time / s.dts + 1.0f);
    if (k > s.nts) k = s.nts;
    const int k2 = k + 1 < s.nts ? k + 1 : s.nts;
    const float tk = s.ts[static_cast<std::size_t>(k)];
    const float tk2 = s.ts[static_cast<std::size_t>(k2)];
    const float f = ((tk2 - tk) / s.dts) * (s.time - static_cast<float>(k - 1) * s.dts) + tk;
    for (int j = 1; j <= s.ny; ++j) s.eta(1, j) = f * (s.bfac1 + static_cast<float>(j - 1) * s.dbfac);
}


void inflow_boundary(ModelState& s, const InflowRecord& r)
{
    // n: the last sample at or before the model's time (the record starts at
    // 0 or earlier, and time > 0 in a step).
    const auto after = std::upper_bound(r.time.begin(), r.time.end(), s.time);
    const std::size_t n = after == r.time.begin() ? 0 : static_cast<std::size_t>(after - r.time.begin()) - 1;
    const std::size_t w = r.width();
    const float* a = r.surface.data() + n * w;
    const bool inside = n + 1 < r.samples();
    const float dt = inside ? r.time[n + 1] - r.time[n] : 1.0f;
    const float dtime = s.time - r.time[n];
    // ((b - a) / dt) * (time - t(n)) + a, as the control file's series is interpolated.
    const auto between = [&](std::size_t k) { return inside ? ((a[k + w] - a[k]) / dt) * dtime + a[k] : a[k]; };
    if (r.per_row()) {
        for (int j = 1; j <= s.ny; ++j) s.eta(1, j) = between(static_cast<std::size_t>(j - 1));
    } else {
        const float f = between(0);
        for (int j = 1; j <= s.ny; ++j) s.eta(1, j) = f * (s.bfac1 + static_cast<float>(j - 1) * s.dbfac);
    }
}

} // namespace vq
