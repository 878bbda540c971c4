#pragma once
// Where a scenario's grid lies on the map: `georef.json`, written beside the
// control file when a scenario is prepared from GIS data, and the grid of the
// site in its own coordinate reference system.
//
// The model's grid is the site's grid turned by a multiple of 90 degrees, so
// that the sea lies west. The file gives the CRS coordinates of the centre of
// model cell (i, j), 1-based, as an affine map
//     x = a0 + a1 (i - 1) + a2 (j - 1),   y = b0 + b1 (i - 1) + b2 (j - 1),
// with one of a1, a2 and one of b1, b2 zero and the other +-dx.
#include <array>
#include <optional>
#include <string>

namespace vq {

inline constexpr const char *georef_file_name = "georef.json";

struct Georef {
    std::string crs_wkt;
    std::optional<int> epsg;
    double dx = 0.0;
    int nx = 0, ny = 0;
    std::string offshore; // west, north, east or south
    int turn_degrees = 0; // counter-clockwise turn of the site that puts the offshore side west
    std::array<double, 6> cell_centre_transform{};
};

// Reads and checks a georef file. Throws InputError naming the file and the
// key that is missing or wrong.
Georef read_georef(const std::string &file);
// The same from the file's text; `file` names it in messages.
Georef parse_georef(const std::string &text, const std::string &file);

// The site's grid, north up: `cols` cells from west to east, `rows` from
// south to north, the centre of the south-western cell at (x0, y0).
struct SiteGrid {
    int cols = 0, rows = 0;
    double x0 = 0.0, y0 = 0.0, dx = 0.0;
    bool x_along_i = true; // model i runs along the site's x (turns of 0 and 180 degrees)
    bool i_forward = true, j_forward = true;
    int nx = 0, ny = 0;

    double x(int c) const { return x0 + (c - 1) * dx; }
    double y(int r) const { return y0 + (r - 1) * dx; }
    // The model cell (i, j) at site cell (c, r), all 1-based.
    void model_cell(int c, int r, int &i, int &j) const
    {
        if (x_along_i) {
            i = i_forward ? c : nx + 1 - c;
            j = j_forward ? r : ny + 1 - r;
        } else {
            j = j_forward ? c : ny + 1 - c;
            i = i_forward ? r : nx + 1 - r;
        }
    }
    // The site cell (c, r) of model cell (i, j).
    void site_cell(int i, int j, int &c, int &r) const
    {
        if (x_along_i) {
            c = i_forward ? i : nx + 1 - i;
            r = j_forward ? j : ny + 1 - j;
        } else {
            c = j_forward ? j : ny + 1 - j;
            r = i_forward ? i : nx + 1 - i;
        }
    }
};

// The site's grid of a georef; throws InputError (naming the key, not the
// file) when the transform is not a grid of dx turned by a multiple of 90°.
SiteGrid site_grid(const Georef &g);

} // namespace vq
