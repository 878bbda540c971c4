#pragma once
// A schedule for tests that run whole time steps: no progress lines, no snapshots.
#include <cfloat>

#include "run/time_loop.hpp"

namespace vq::testing {

inline Schedule quiet()
{
    Schedule sch;
    sch.tprint = FLT_MAX;
    sch.tsnap = FLT_MAX;
    return sch;
}

} // namespace vq::testing
