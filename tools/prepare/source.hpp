#pragma once
// `vornaquell-prepare source`: the initial surface and bed change of a
// tsunami source on a prepared scenario's grid, as grid files of the model's
// frame (for vornaquell --initial-surface and --initial-bed-change) and as
// GeoTIFFs on the site's map.
#include "options.hpp"

namespace vq::prepare {

void build_source(const SourceOptions &o);

} // namespace vq::prepare
