#pragma once
// A row of a momentum system that solves to a given value: diagonal 1, no
// coupling. The edges and the absorbing inflow set such rows where the flux
// is known without the implicit terms.
#include "state/momentum_terms.hpp"

namespace vq {

inline void identity_row(MomentumSystem &sys, int i, int j, float value)
{
    sys.apc(i, j) = 1.0f;
    sys.apw(i, j) = 0.0f;
    sys.ape(i, j) = 0.0f;
    sys.aps(i, j) = 0.0f;
    sys.apn(i, j) = 0.0f;
    sys.rhs(i, j) = value;
}

} // namespace vq
