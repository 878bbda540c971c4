#pragma once
// Continuity: new surface, open boundaries, depths and velocities.
#include "state/model_state.hpp"

namespace vq {

void continuity(ModelState &s);

} // namespace vq
