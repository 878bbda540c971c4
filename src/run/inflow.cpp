#include "run/inflow.hpp"

#include "hydro/inflow_series.hpp"

namespace vq {

void inflow_setup(ModelState& s)
{
    s.dbfac = (s.bfacn - s.bfac1) / static_cast<float>(s.ny - 1);
    s.dts = s.comp_time / (static_cast<float>(s.nts) - 1.0f);
}

void inflow_boundary(ModelState& s)
{
    const float f = inflow_series(s, s.time);
    for (int j = 1; j <= s.ny; ++j) s.eta(1, j) = f * inflow_factor(s, j);
}

} // namespace vq
