#include "run/inflow.hpp"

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

} // namespace vq
