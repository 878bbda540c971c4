/*
 * Places named map points on the model grid and writes them as a gauge file. place_gauge_points
 * loads the scenario's map, refuses an output that exists, then takes the points from read_points,
 * already in the site's CRS. Each one goes through quoted_name and cell_of_point, and its line is
 * added to a text held in memory. write_new_file runs only after the last point has passed, so a
 * refused layer leaves no partial gauge file. Faults in the data are thrown; a point in the
 * boundary zone only draws a warning.
 */
#include "gauge_points.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "io/errors.hpp"
#include "map/gdal_handles.hpp"
#include "scenario_map.hpp"

namespace vq::prepare {

namespace fs = std::filesystem;

namespace {

// Edge cells of the model grid in which the edge treatment, not the flow
// equations, holds (the report greys the same cells): the inflow column, the
// two eastern columns, the ghost row and the two explicit rows along the
// southern edge, the two rows along the northern edge.
bool in_boundary_zone(int i, int j, int nx, int ny)
{
    // Indices are 1-based. On a grid of 100 x 80 cells this holds for i = 1, 99 and 100 and for j
    // = 1 to 3, 79 and 80.
    return i == 1 || i >= nx - 1 || j <= 3 || j >= ny - 1;
}

std::string coordinates(double x, double y)
{
    char buf[96];
    std::snprintf(buf, sizeof buf, "x = %.2f, y = %.2f", x, y);
    return buf;
}

struct Point {
    std::string name;
    double x = 0.0, y = 0.0; // in the site's CRS
    long fid = 0;
};

// A name as the gauge file holds it: bare when it has no blank, comma, quote
// or '#', otherwise in the quote it does not contain.
std::string quoted_name(const std::string &layer, const Point &p)
{
    if (p.name.empty()) throw InputError(layer + ": feature " + std::to_string(p.fid) + ": the gauge name is empty");
    // The cast keeps the bytes of UTF-8 letters, negative where char is signed, from counting as
    // control characters.
    for (const char c : p.name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            throw InputError(layer + ": feature " + std::to_string(p.fid) +
                             ": the gauge name holds a control character (a line break?)");
    if (p.name.find_first_of(" \t,#'\"") == std::string::npos) return p.name;
    if (p.name.find('"') == std::string::npos) return "\"" + p.name + "\"";
    if (p.name.find('\'') == std::string::npos) return "'" + p.name + "'";
    throw InputError(layer + ": feature " + std::to_string(p.fid) + ": the gauge name " + p.name +
                     " holds both kinds of quote");
}

std::vector<Point> read_points(const GaugeOptions &o, const ScenarioMap &map)
{
    // a CSV gives its coordinates in columns of these names
    StringList open;
    // KEEP_GEOM_COLUMNS=NO keeps the coordinate columns out of the attribute fields, so they do
    // not show up in the list of fields given below.
    open.add("X_POSSIBLE_NAMES=x,X,easting,Easting,lon,Lon,longitude,Longitude")
        .add("Y_POSSIBLE_NAMES=y,Y,northing,Northing,lat,Lat,latitude,Latitude")
        .add("KEEP_GEOM_COLUMNS=NO");
    Dataset ds(GDALOpenEx(o.points.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, open.get(), nullptr));
    if (!ds) throw InputError(o.points + ": cannot be read as a vector layer: " + gdal_error());
    if (GDALDatasetGetLayerCount(ds.get()) < 1) throw InputError(o.points + ": holds no layer");
    OGRLayerH layer = GDALDatasetGetLayer(ds.get(), 0);
    OGRFeatureDefnH defn = OGR_L_GetLayerDefn(layer);
    const std::string field = o.name_field.empty() ? "name" : o.name_field;
    const int name_index = OGR_FD_GetFieldIndex(defn, field.c_str());
    if (name_index < 0) {
        std::string fields;
        for (int k = 0; k < OGR_FD_GetFieldCount(defn); ++k)
            fields += std::string(k ? ", " : "") + OGR_Fld_GetNameRef(OGR_FD_GetFieldDefn(defn, k));
        throw InputError(o.points + ": has no field \"" + field + "\" for the gauge names (its fields: " +
                         (fields.empty() ? std::string("none") : fields) + "; --name-field FIELD names another)");
    }

    Srs points_srs;
    // The layer's own CRS wins over --crs. With neither, points_srs stays empty and the
    // coordinates are taken to be in the site's CRS already.
    if (OGRSpatialReferenceH ls = OGR_L_GetSpatialRef(layer)) {
        // A clone, because the layer owns its reference and the axis order is changed on it below.
        points_srs.reset(OSRClone(ls));
    } else if (!o.crs.empty()) {
        points_srs.reset(OSRNewSpatialReference(nullptr));
        if (OSRSetFromUserInput(points_srs.get(), o.crs.c_str()) != OGRERR_NONE)
            throw InputError("--crs " + o.crs + ": not a CRS GDAL knows");
    }
    Transform to_site;
    if (points_srs) {
        // Keeps x as easting or longitude and y as northing or latitude. In the order of the
        // authority, EPSG:4326 would expect the latitude first and the two would be swapped.
        OSRSetAxisMappingStrategy(points_srs.get(), OAMS_TRADITIONAL_GIS_ORDER);
        if (!OSRIsSame(points_srs.get(), map.srs.get())) {
            to_site.reset(OCTNewCoordinateTransformation(points_srs.get(), map.srs.get()));
            if (!to_site)
                throw InputError(o.points + ": its points cannot be brought into the site's CRS: " + gdal_error());
        }
    }

    std::vector<Point> points;
    OGR_L_ResetReading(layer);
    // The next feature is fetched before reset frees the current one. The geometry g belongs to
    // the feature, so it must not be kept beyond the pass.
    for (Feature f(OGR_L_GetNextFeature(layer)); f; f.reset(OGR_L_GetNextFeature(layer))) {
        Point p;
        p.fid = static_cast<long>(OGR_F_GetFID(f.get()));
        OGRGeometryH g = OGR_F_GetGeometryRef(f.get());
        // wkbFlatten drops the Z and M flags, so points with a height pass; a multipoint is
        // refused even if it holds a single point.
        if (!g || wkbFlatten(OGR_G_GetGeometryType(g)) != wkbPoint)
            throw InputError(o.points + ": feature " + std::to_string(p.fid) + " is not a point");
        p.x = OGR_G_GetX(g, 0);
        p.y = OGR_G_GetY(g, 0);
        if (to_site && !OCTTransform(to_site.get(), 1, &p.x, &p.y, nullptr))
            throw InputError(o.points + ": feature " + std::to_string(p.fid) +
                             " cannot be brought into the site's CRS");
        // A null or unset name becomes an empty one, which quoted_name refuses later with the
        // feature's number.
        p.name = OGR_F_IsFieldSetAndNotNull(f.get(), name_index) ? OGR_F_GetFieldAsString(f.get(), name_index) : "";
        points.push_back(std::move(p));
    }
    if (points.empty()) throw InputError(o.points + ": the layer holds no point");
    return points;
}

// Writes the text to the new file `file` through a temporary file beside it,
// linked into place: nothing is written through a link, an existing file is
// never replaced, and a failure leaves no file.
void write_new_file(const std::string &file, const std::string &text)
{
    // The temporary file must be in the target's folder, since a hard link cannot cross file
    // systems.
    const fs::path folder = fs::path(file).parent_path();
    std::string temp = (folder.empty() ? fs::path(".gauges.XXXXXX") : folder / ".gauges.XXXXXX").string();
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) throw OutputError(file + ": cannot be written (no file can be made beside it)");
    // The umask can only be read by setting it, so it is put back at once. It belongs to the whole
    // process: a file made by another thread in between would get the wrong mode.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // A short write counts as a failure. mkstemp makes the file with mode 0600, so fchmod gives it
    // the usual one, 0644 under a umask of 022. The data is synced before the link gives it its
    // final name.
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
                         ::fchmod(fd, 0666 & ~mask) == 0 && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    // link fails when the name is taken, where rename would replace the file. This covers a file
    // that appeared after the check in place_gauge_points.
    const bool linked = written && closed && ::link(temp.c_str(), file.c_str()) == 0;
    std::error_code ec;
    // Runs on success too: the data then stays under its final name, and only the temporary name
    // goes.
    fs::remove(temp, ec);
    if (!linked)
        throw OutputError(file + ": cannot be written (" +
                          (written && closed ? "it exists now" : "the disk refused the data") + ")");
}

} // namespace

CellOfPoint cell_of_point(const std::array<double, 6> &t, double x, double y)
{
    // x = a0 + a1 (i - 1) + a2 (j - 1), y = b0 + b1 (i - 1) + b2 (j - 1),
    // solved for (i - 1, j - 1); the cell is the one whose centre is nearest.
    const double a0 = t[0], a1 = t[1], a2 = t[2], b0 = t[3], b1 = t[4], b2 = t[5];
    // The steps along i and j must not be parallel, or det is 0 and the division has no meaning.
    const double det = a1 * b2 - a2 * b1;
    // With a0 = 100, a1 = 10, b0 = 200, b2 = -10 and a2 = b1 = 0, the point (126, 188) gives det =
    // -100, di = 2.6 and dj = 1.2, hence the cell (4, 2).
    const double di = (b2 * (x - a0) - a2 * (y - b0)) / det;
    const double dj = (a1 * (y - b0) - b1 * (x - a0)) / det;
    // floor, not a bare cast: di = -0.7 must give i = 0, outside the grid, while cutting -0.2
    // towards zero would give i = 1.
    return {static_cast<int>(std::floor(di + 0.5)) + 1, static_cast<int>(std::floor(dj + 0.5)) + 1};
}

void place_gauge_points(const GaugeOptions &o)
{
    init_gdal();
    const ScenarioMap map = read_scenario_map(o.scenario);
    const std::string out = o.out.empty() ? o.scenario + "/gauges.txt" : o.out;
    std::error_code ec;
    // symlink_status does not follow a link, so one that leads nowhere counts as existing too.
    if (fs::exists(fs::symlink_status(out, ec)))
        throw OutputError(out + ": exists; remove it first or give --out FILE");
    const std::vector<Point> points = read_points(o, map);
    const int nx = map.g.nx, ny = map.g.ny;
    const std::string crs = map.g.epsg ? "EPSG:" + std::to_string(*map.g.epsg) : std::string("the site's CRS");

    std::string text = "# gauges of " + o.points + " on the grid of " + o.scenario +
                       ": name, model cell i j; the position in " + crs + " follows as a comment\n";
    // From the bare name to the feature that had it first, for the message about a repeated name.
    std::map<std::string, long> seen;
    // Points off the grid are collected, so that one error names them all instead of the first
    // alone.
    std::string outside;
    for (const Point &p : points) {
        const std::string name = quoted_name(o.points, p);
        if (const auto [it, fresh] = seen.emplace(p.name, p.fid); !fresh)
            throw InputError(o.points + ": feature " + std::to_string(p.fid) + ": the gauge name " + name +
                             " is that of feature " + std::to_string(it->second) + " already");
        const CellOfPoint c = cell_of_point(map.g.cell_centre_transform, p.x, p.y);
        if (c.i < 1 || c.i > nx || c.j < 1 || c.j > ny) {
            outside += (outside.empty() ? "" : "; ") + std::string("gauge ") + name + " at " + coordinates(p.x, p.y);
            continue;
        }
        if (in_boundary_zone(c.i, c.j, nx, ny))
            std::fprintf(stderr,
                         "vornaquell-prepare: warning: gauge %s at model cell (%d, %d) lies in the boundary zone of "
                         "the %d x %d grid, where the edge rather than the site sets the flow\n",
                         name.c_str(), c.i, c.j, nx, ny);
        text += name + " " + std::to_string(c.i) + " " + std::to_string(c.j) + "  # " + coordinates(p.x, p.y) + "\n";
    }
    if (!outside.empty())
        throw InputError(o.points + ": outside the grid of " + o.scenario + " (in " + crs + "): " + outside);
    write_new_file(out, text);
    std::printf("%zu gauges written to %s\n", points.size(), out.c_str());
}

} // namespace vq::prepare
