#pragma once
// Results of a run back on the map: the grids of a prepared scenario's
// output as Cloud-Optimised GeoTIFFs in the site's CRS and orientation (the
// turn undone), and the flooded land as polygons in a GeoPackage.
#include "options.hpp"

namespace vq::prepare {

// Value of the GeoTIFFs' cells that hold no result (never wet, never reached).
inline constexpr float export_nodata = -9999.0f;

void export_results(const ExportOptions &o);

} // namespace vq::prepare
