#pragma once
// Total depth of every cell and the advance of the flooding fronts.
#include "state/model_state.hpp"

namespace vq {

void total_depth_and_fronts(ModelState &s);

} // namespace vq
