#pragma once
// The site's grid in its CRS, north up, and the turn that puts the offshore
// side west for the model.
//
// The site grid has `cols` cells west to east and `rows` south to north,
// from (xmin, ymin) with cells of dx. The model's wave enters over its
// western edge, so the site is turned counter-clockwise by the multiple of
// 90 degrees that brings the offshore side there: north 90, east 180, south
// 270. Model cell (1, 1) then lies at the site's corner where the offshore
// side begins, and the grid keeps its handedness (a turn, never a mirror).
#include <optional>
#include <string>

#include "input/georef.hpp"

namespace vq {

struct Site {
    std::string crs_wkt; // WKT2
    std::optional<int> epsg;
    double xmin = 0, ymin = 0, xmax = 0, ymax = 0, dx = 0;
    int cols = 0, rows = 0;
    std::string offshore = "west";
    int turn = 0;

    Georef georef() const; // the keys of georef.json that place the grid
    SiteGrid grid() const { return site_grid(georef()); }
    int nx() const { return turn % 180 == 0 ? cols : rows; }
    int ny() const { return turn % 180 == 0 ? rows : cols; }
};

// The turn for an offshore side; -1 for a word that is not a side.
int turn_for(const std::string &offshore);

// The site of a scenario's georef.json: the grid it places, north up.
Site site_of(const Georef &g);

} // namespace vq
