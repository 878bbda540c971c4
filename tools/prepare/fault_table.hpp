#pragma once
// The fault table of a tsunami source: one rectangular fault a row, in a CSV
// file whose first line names the columns with their units.
//
//   position,x [m],y [m],depth [km],length [km],width [km],strike [deg],dip [deg],rake [deg],slip [m]
//   top-centre,512000,4170000,5,100,50,20,15,90,5
//
// `position` says which point of the fault x, y (or lon, lat) and depth give:
// `top-centre`, the middle of its upper edge, or `lower-left`, its deep
// corner where the strike begins. The depth is measured down from the sea
// floor, the surface of the elastic half-space. Lengths in m or km, slip in
// m or cm, angles and lon, lat in deg; strike clockwise from north, dip from
// the horizontal to the right of the strike, rake counter-clockwise from the
// strike in the fault plane (90: reverse, 0: left-lateral). Columns in any
// order, `#` starts a comment, blank lines are skipped.
#include <string>
#include <vector>

namespace vq::prepare {

struct FaultRow {
    int line = 0;                               // in the file, for messages
    bool top_centre = true;                     // else the lower-left corner
    double x = 0.0, y = 0.0;                    // m in the site's CRS, or lon, lat in degrees
    double depth = 0.0;                         // m below the sea floor, of the point given
    double length = 0.0, width = 0.0;           // m
    double strike = 0.0, dip = 0.0, rake = 0.0; // degrees
    double slip = 0.0;                          // m
    double top_depth() const;                   // of the upper edge, m
};

struct FaultTable {
    bool lon_lat = false; // positions in degrees of longitude and latitude
    std::vector<FaultRow> rows;
};

// Reads and checks the table. Throws InputError naming the file, the line and
// the value for a column without a unit or of an unknown one, a missing or
// repeated column, a value that is not a number, a dip outside 0 to 90
// degrees, a length, width or slip that is not positive, and a fault whose
// upper edge lies above the sea floor.
FaultTable read_fault_table(const std::string &file);
FaultTable parse_fault_table(const std::string &file, const std::string &text);

} // namespace vq::prepare
