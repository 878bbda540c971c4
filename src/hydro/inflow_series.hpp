#pragma once
// The inflow series: surface samples ts(1..nts) at equal steps dts from time
// 0, read between samples by linear interpolation; from the last sample on it
// holds the last value, and before time 0 the first.
#include <cstddef>

#include "state/model_state.hpp"

namespace vq {

inline float inflow_series(const ModelState &s, float time)
{
    if (time < 0.0f) return s.ts[1];
    int k = static_cast<int>(time / s.dts + 1.0f);
    if (k > s.nts) k = s.nts;
    const int k2 = k + 1 < s.nts ? k + 1 : s.nts;
    const float tk = s.ts[static_cast<std::size_t>(k)];
    const float tk2 = s.ts[static_cast<std::size_t>(k2)];
    return ((tk2 - tk) / s.dts) * (time - static_cast<float>(k - 1) * s.dts) + tk;
}

// The factor of row j along the western edge.
inline float inflow_factor(const ModelState &s, int j)
{
    return s.bfac1 + static_cast<float>(j - 1) * s.dbfac;
}

} // namespace vq
