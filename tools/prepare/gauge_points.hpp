#pragma once
// `gauges`: the gauge file of a prepared scenario from points on the map.
//
// Points of any vector layer OGR reads (a GeoPackage, GeoJSON, a CSV of
// x, y and name columns), in any CRS, are brought into the site's CRS and
// onto the model grid through the scenario's georef.json, and written as
// `gauges.txt` in model cells, the name of each kept: the model, the report
// and the ensembles read it as any gauge file. A point outside the grid is
// refused, naming it; one in the boundary zone, where the edge rather than
// the site sets the flow, is warned about.
#include <array>

#include "options.hpp"

namespace vq::prepare {

void place_gauge_points(const GaugeOptions &o);

// The model cell (i, j), 1-based, whose cell holds the point (x, y) of the
// site's CRS, through the affine map of a georef's cell centres.
struct CellOfPoint {
    int i = 0, j = 0;
};
CellOfPoint cell_of_point(const std::array<double, 6> &cell_centre_transform, double x, double y);

} // namespace vq::prepare
