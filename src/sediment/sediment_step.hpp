#pragma once
// The sediment step: flow-derived fields, bed load, suspension and bed update.
#include "state/model_state.hpp"

namespace vq {

void sediment_step(ModelState& s);

} // namespace vq
