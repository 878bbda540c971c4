/*
 * Converts between a georef.json placement and the north-up site grid, both ways. site_of reads
 * the site out of a Georef, and Site::georef rebuilds the cell transform for the turn held in the
 * site.
 */
#include "map/site.hpp"

namespace vq {

int turn_for(const std::string &offshore)
{
    if (offshore == "west") return 0;
    if (offshore == "north") return 90;
    if (offshore == "east") return 180;
    if (offshore == "south") return 270;
    return -1;
}

Site site_of(const Georef &g)
{
    const SiteGrid s = site_grid(g);
    Site site;
    site.crs_wkt = g.crs_wkt;
    site.epsg = g.epsg;
    site.dx = s.dx;
    site.cols = s.cols;
    site.rows = s.rows;
    // Here x0 and y0 are centres of the south-west cell, the bounds are outer edges: x0 = 500 with
    // dx = 10 and 3 columns gives xmin = 495, xmax = 525.
    site.xmin = s.x0 - 0.5 * s.dx;
    site.ymin = s.y0 - 0.5 * s.dx;
    site.xmax = site.xmin + site.cols * site.dx;
    site.ymax = site.ymin + site.rows * site.dx;
    site.offshore = g.offshore;
    site.turn = g.turn_degrees;
    return site;
}

Georef Site::georef() const
{
    Georef g;
    g.crs_wkt = crs_wkt;
    g.epsg = epsg;
    g.dx = dx;
    g.nx = nx();
    g.ny = ny();
    g.offshore = offshore;
    g.turn_degrees = turn;
    // centres of the site's outer cells
    const double xw = xmin + 0.5 * dx, xe = xmin + (cols - 0.5) * dx;
    const double ys = ymin + 0.5 * dx, yn = ymin + (rows - 0.5) * dx;
    // Each transform starts at the centre of model cell (1, 1), so the corner changes with the
    // turn: at 90 it is the north-west one.
    switch (turn) {
    case 0:
        g.cell_centre_transform = {xw, dx, 0.0, ys, 0.0, dx};
        break; // i east, j north
    case 90:
        g.cell_centre_transform = {xw, 0.0, dx, yn, -dx, 0.0};
        break; // i south, j east
    case 180:
        g.cell_centre_transform = {xe, -dx, 0.0, yn, 0.0, -dx};
        break; // i west, j south
    default:
        g.cell_centre_transform = {xe, 0.0, -dx, ys, dx, 0.0};
        break; // i north, j west
    }
    return g;
}

} // namespace vq
