#pragma once
// Building occupancy of each cell: the percentage of its plan area covered by
// footprints, from any vector layer OGR reads.
//
// Method: exact polygon clipping. Footprints that overlap or touch are first
// merged into their union (GEOS, through OGR), so that a shared area counts
// once. Every ring of the merged footprints is then clipped to each row of
// cells and that strip to each cell of the row (Sutherland-Hodgman against
// the cell's edges), and the shoelace area of the clipped ring is added to
// the cell, holes subtracted. The result is exact up to double rounding; it
// is written with 2 decimals (0.005 % of a cell).
#include <string>
#include <vector>

#include "map/site.hpp"

namespace vq::prepare {

struct BuildingsInput {
    std::string file;
    std::string layer; // empty: the first layer
    std::string where; // OGR attribute filter; empty for none
};

struct Occupancy {
    std::vector<double> percent; // site cells, row by row from the north
    long footprints = 0;         // features used
    long merged_groups = 0;      // groups of overlapping footprints merged into one
};

// Throws InputError naming the file for an unreadable source, a bad filter
// or an empty layer.
Occupancy building_occupancy(const BuildingsInput &in, const Site &site);

// The area of the polygon ring (x, y in cell units, the site's cells being
// the unit squares [c, c+1] x [r, r+1]) that falls in each cell, added to
// `area` (cols x rows, row r at offset r * cols) with `sign`.
void add_ring_area(const std::vector<double> &x, const std::vector<double> &y, int cols, int rows, double sign,
                   std::vector<double> &area);

} // namespace vq::prepare
