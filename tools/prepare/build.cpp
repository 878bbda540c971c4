/*
 * Builds a complete scenario folder from a DEM, a roughness source, optional building footprints
 * and a wave record. The order matters: the grid's CRS comes first, then the site (extent, cell
 * size, turn), and the bed, roughness and occupancy are then laid on that site as arrays of one
 * value per cell, sharing one cell order. Those arrays stay in the site's orientation until the
 * files are written, when site_index turns each model cell (i, j) into its site cell. Input that
 * fails a check throws InputError, which skips the commit at the end.
 */
#include "build.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>

#include <gdal_alg.h>

#include "io/errors.hpp"
#include "io/grid_file.hpp"
#include "io/json.hpp"
#include "map/gdal_handles.hpp"
#include "map/site.hpp"
#include "map/site_raster.hpp"
#include "occupancy.hpp"
#include "run/options_file.hpp"
#include "scenario_folder.hpp"
#include "sha256.hpp"
#include "text_table.hpp"
#include "wave_record.hpp"

#ifndef VQ_VERSION
// Must stay a string literal: georef.json joins it to the program name by literal concatenation.
#define VQ_VERSION "unknown"
#endif

namespace vq::prepare {

namespace {

// The model's grid limits, and the largest occupancy it accepts.
constexpr int max_nx = 1099, max_ny = 1599;
// Applied when occ.dat is written, so a fully covered cell goes out as 99 instead of 100, while
// the coverage printed on the console still uses the uncapped values.
constexpr double occupancy_cap = 99.0; // %
// No sea is deeper and no land higher: the model refuses a bed beyond it.
constexpr double max_bed_elevation = 12000.0; // m
// The wave record as the model's --inflow file.
constexpr const char *inflow_file = "inflow.csv";

// The format must take exactly one double. Text beyond 63 characters is cut off, so a caller that
// may hold a huge value should pass an exponent format, as the grid-size message does from 1e15
// up.
std::string num(double v, const char *f = "%.6g")
{
    char buf[64];
    std::snprintf(buf, sizeof buf, f, v);
    return buf;
}

// A real for the control file: always with a decimal point.
std::string real(double v)
{
    // Seven significant digits: 5 becomes "5.0", 0.0004 stays as it is, and 1e7 comes out as
    // "1e+07", which the search for "e" leaves alone. The "n" in the search keeps ".0" off nan and
    // inf.
    std::string s = num(v, "%.7g");
    if (s.find_first_of(".eEn") == std::string::npos) s += ".0";
    return s;
}

// A CRS with the texts drawn from it. The epsg stays empty when no EPSG code is found, and
// georef.json then holds null.
struct Crs {
    Srs srs;
    std::string wkt;
    std::optional<int> epsg;
    std::string name;
};

// Takes over the handle it is given and returns it inside the result. A caller that still needs
// its own handle, as the error messages in grid_crs do, passes a clone.
Crs describe(Srs s)
{
    Crs c;
    // Fixes the axis order to x (easting or longitude) first, whatever order the CRS's authority
    // defines; otherwise some CRSs would swap the two coordinates.
    OSRSetAxisMappingStrategy(s.get(), OAMS_TRADITIONAL_GIS_ORDER);
    // GDAL allocates this text and the caller frees it with CPLFree. It stays null if the export
    // yields nothing, and wkt is then empty.
    char *w = nullptr;
    const char *opts[] = {"FORMAT=WKT2_2019", nullptr};
    OSRExportToWktEx(s.get(), &w, opts);
    c.wkt = w ? w : "";
    CPLFree(w);
    const char *name = OSRGetName(s.get());
    c.name = name ? name : "unnamed CRS";
    const char *auth = OSRGetAuthorityName(s.get(), nullptr);
    if (!auth || std::string(auth) != "EPSG") {
        // The search for a code may write an authority into the object it works on, so it runs on
        // a clone and the CRS that is returned keeps its own definition.
        Srs probe(OSRClone(s.get()));
        if (OSRAutoIdentifyEPSG(probe.get()) == OGRERR_NONE) {
            const char *a = OSRGetAuthorityName(probe.get(), nullptr);
            const char *code = OSRGetAuthorityCode(probe.get(), nullptr);
            if (a && code && std::string(a) == "EPSG") c.epsg = std::atoi(code);
        }
    } else if (const char *code = OSRGetAuthorityCode(s.get(), nullptr)) {
        c.epsg = std::atoi(code);
    }
    // Moved last, since the lines above still read from the handle.
    c.srs = std::move(s);
    return c;
}

// The CRS of the model grid: --crs, or the DEM's own when it is projected.
// `warnings_before`: GDAL's warnings before the DEM was opened.
Crs grid_crs(const BuildOptions &o, GDALDatasetH dem, std::size_t warnings_before)
{
    Srs s;
    if (!o.crs.empty()) {
        // A bare number is taken as an EPSG code: "25832" becomes "EPSG:25832". Text with any
        // other character goes to GDAL unchanged.
        const bool digits = o.crs.find_first_not_of("0123456789") == std::string::npos;
        const std::string in = digits ? "EPSG:" + o.crs : o.crs;
        s.reset(OSRNewSpatialReference(nullptr));
        if (OSRSetFromUserInput(s.get(), in.c_str()) != OGRERR_NONE)
            throw InputError("--crs \"" + o.crs + "\": not a CRS GDAL knows (give an EPSG code or WKT)");
        // Tested ahead of the general check for a projected CRS below, so that a CRS in degrees
        // gets a message naming that cause.
        if (OSRIsGeographic(s.get()))
            throw InputError("--crs \"" + o.crs + "\": " + describe(Srs(OSRClone(s.get()))).name +
                             " is in degrees; the model grid needs a projected CRS in metres");
    } else {
        s = raster_srs(dem);
        // A warning raised since the DEM was opened suggests that the CRS could not be read, which
        // calls for other advice than a DEM that simply carries none.
        if (!s && gdal_warning_count() > warnings_before)
            throw InputError(o.dem + ": GDAL read no CRS from the DEM and warned of the file (see above: is it "
                                     "damaged?); mend it, or give the grid's CRS with --crs");
        if (!s) throw InputError(o.dem + ": the DEM has no CRS; give the grid's with --crs");
        if (OSRIsGeographic(s.get()))
            throw InputError(o.dem + ": the DEM is in degrees (" + describe(Srs(OSRClone(s.get()))).name +
                             "); give a projected CRS in metres for the model grid with --crs");
    }
    // Catches what is neither geographic nor projected, such as a geocentric or a local CRS.
    if (!OSRIsProjected(s.get()))
        throw InputError("the CRS of the model grid (" + describe(Srs(OSRClone(s.get()))).name +
                         ") is not a projected CRS in metres");
    // Metres per unit of the CRS: 1 for metres, about 0.3048 for feet. The site's lengths and dx
    // are used as metres without conversion, so other units are refused.
    const double unit = OSRGetLinearUnits(s.get(), nullptr);
    if (std::fabs(unit - 1.0) > 1e-12)
        throw InputError("the CRS of the model grid (" + describe(Srs(OSRClone(s.get()))).name + ") has units of " +
                         num(unit) + " m; the model grid needs a CRS in metres");
    return describe(std::move(s));
}

// The smallest dx (in cm steps) whose grid fits the model's limits.
double fitting_dx(double lx, double ly, int turn)
{
    // A turn of 90 or 270 degrees lays the model's i axis along the site's y, so the two lengths
    // change places before they meet the limits.
    const double along_i = turn % 180 == 0 ? lx : ly, along_j = turn % 180 == 0 ? ly : lx;
    // Counting rounds down, so anything short of max_nx + 1 cells could still fit; this is the
    // lower bound, rounded up to a centimetre. Example: 11000 m along i gives 11000 / 1100 =
    // 10.00, which is still 1100 cells, one too many, so the loop moves on to 10.01 and 1098
    // cells.
    double d = std::ceil(std::max(along_i / (max_nx + 1), along_j / (max_ny + 1)) * 100.0) / 100.0;
    while (std::floor(along_i / d + 1e-9) > max_nx || std::floor(along_j / d + 1e-9) > max_ny)
        d += 0.01;
    return d;
}

// Settles the cell size first, then the extent, then the count of whole cells. The upper corner is
// recomputed from that count, so xmax and ymax may lie inside the extent asked for.
Site define_site(const BuildOptions &o, GDALDatasetH dem, const Crs &crs)
{
    Site s;
    s.crs_wkt = crs.wkt;
    s.epsg = crs.epsg;
    s.offshore = o.offshore;
    s.turn = turn_for(o.offshore);
    // The DEM's bounds in the grid's CRS serve twice: as the extent when none is given, and as the
    // limit that a given one must keep to.
    double bx0, by0, bx1, by1;
    raster_bounds(dem, o.dem, crs.wkt, bx0, by0, bx1, by1);
    if (o.dx) {
        // Written as a negated comparison so that NaN is refused too.
        if (!(*o.dx > 0.0)) throw InputError("--dx " + num(*o.dx) + ": the cell size must be positive");
        s.dx = *o.dx;
    } else {
        // Without --dx the cell size is the DEM's own, which means something on the grid only if
        // both share a CRS and the cells are square. A DEM without a CRS skips the comparison, and
        // its cell size is then read in the units of the CRS given with --crs.
        Srs ds = raster_srs(dem);
        double gt[6];
        GDALGetGeoTransform(dem, gt);
        if (ds && !OSRIsSame(ds.get(), crs.srs.get()))
            throw InputError(o.dem + ": the DEM is in another CRS than the grid; give the cell size with --dx");
        // gt[1] and gt[5] are the cell's width and height (the height is negative when north is
        // up), while gt[2] and gt[4] are the rotation terms. A rotated raster is refused here
        // along with an oblong one.
        if (std::fabs(std::fabs(gt[1]) - std::fabs(gt[5])) > 1e-9 * std::fabs(gt[1]) || gt[2] != 0.0 || gt[4] != 0.0)
            throw InputError(o.dem + ": the DEM's cells are not square; give the cell size with --dx");
        s.dx = std::fabs(gt[1]);
    }
    double x0 = bx0, y0 = by0, x1 = bx1, y1 = by1;
    if (o.extent) {
        x0 = (*o.extent)[0];
        y0 = (*o.extent)[1];
        x1 = (*o.extent)[2];
        y1 = (*o.extent)[3];
        // The negated comparisons refuse equal bounds and NaN as well as swapped ones.
        if (!(x1 > x0) || !(y1 > y0))
            throw InputError("--extent " + num(x0, "%.2f") + " " + num(y0, "%.2f") + " " + num(x1, "%.2f") + " " +
                             num(y1, "%.2f") + ": xmax must exceed xmin and ymax ymin");
        const double tol = 1e-6 * std::max({1.0, std::fabs(bx1), std::fabs(by1)});
        if (x0 < bx0 - tol || y0 < by0 - tol || x1 > bx1 + tol || y1 > by1 + tol)
            throw InputError("--extent " + num(x0, "%.2f") + " " + num(y0, "%.2f") + " " + num(x1, "%.2f") + " " +
                             num(y1, "%.2f") + " reaches outside the DEM " + o.dem + " (" + num(bx0, "%.2f") + " " +
                             num(by0, "%.2f") + " " + num(bx1, "%.2f") + " " + num(by1, "%.2f") + ")");
    }
    s.xmin = x0;
    s.ymin = y0;
    // whole cells from the south-west corner, inside the extent, counted in
    // double precision: a tiny --dx must be refused, not overflow the count
    const double cols = std::floor((x1 - x0) / s.dx + 1e-9), rows = std::floor((y1 - y0) / s.dx + 1e-9);
    // The limits belong to the model's axes, so after a quarter turn the site's rows count along i
    // and its columns along j.
    const double along_i = s.turn % 180 == 0 ? cols : rows, along_j = s.turn % 180 == 0 ? rows : cols;
    // An infinite or NaN count fails these comparisons and is refused, so the casts to int below
    // get values within the limits.
    if (!(along_i <= max_nx) || !(along_j <= max_ny))
        throw InputError("grid of " + num(along_i, along_i < 1e15 ? "%.0f" : "%.3g") + " x " +
                         num(along_j, along_j < 1e15 ? "%.0f" : "%.3g") + " cells at --dx " + num(s.dx) +
                         " (after the turn for offshore " + s.offshore + ") is beyond the model's " +
                         std::to_string(max_nx) + " x " + std::to_string(max_ny) + "; --dx " +
                         num(fitting_dx(x1 - x0, y1 - y0, s.turn), "%.2f") + " or more would fit");
    s.cols = static_cast<int>(cols);
    s.rows = static_cast<int>(rows);
    // The grid keeps the south-west corner and drops the remainder in the north and east: an
    // extent 105 m wide at 10 m gives 10 columns and ends at 100 m, which the warning below
    // reports.
    s.xmax = x0 + s.cols * s.dx;
    s.ymax = y0 + s.rows * s.dx;
    if (s.cols < 2 || s.rows < 2)
        throw InputError("grid of " + std::to_string(s.cols) + " x " + std::to_string(s.rows) + " cells at --dx " +
                         num(s.dx) + ": the model needs at least 2 x 2; choose a smaller --dx");
    if (s.xmax < x1 - 1e-6 * s.dx || s.ymax < y1 - 1e-6 * s.dx)
        std::fprintf(stderr,
                     "vornaquell-prepare: warning: the extent is not a whole number of cells of %g m; the grid "
                     "covers %.3f %.3f %.3f %.3f\n",
                     s.dx, s.xmin, s.ymin, s.xmax, s.ymax);
    return s;
}

// A site raster of a continuous field, refused where it has no data.
SiteValues continuous(const std::string &file, GDALDatasetH ds, const Site &site, std::string &method, const char *what)
{
    // The method is handed back through the reference so that georef.json can record it. The final
    // false marks a field whose values may be averaged, unlike land-cover classes.
    method = resampling_for(site.dx, raster_cell_size(ds, file, site.crs_wkt), false);
    Dataset w = warp_to_site(ds, file, site, method);
    SiteValues v = read_site_values(w.get(), site);
    std::string first;
    if (const std::size_t n = count_nodata(v, site, first))
        throw InputError(file + ": " + std::to_string(n) + " cells of the grid have no " + what +
                         " (nodata or outside the raster); the first at " + first);
    return v;
}

// The role is more than a label: the end of build_scenario uses it to decide whether the file is
// opened as a raster, as vector data, or listed as a plain file.
struct Input {
    std::string role, file;
};

// Every file of a dataset (a shapefile has several), for the record.
std::vector<std::string> files_of(const std::string &name, bool raster)
{
    // The dataset is opened only to ask GDAL for its parts, and names that are not regular files
    // are dropped. If it can't be opened or nothing remains, the name itself is returned, so the
    // result is never empty.
    std::vector<std::string> out;
    Dataset ds(GDALOpenEx(name.c_str(), (raster ? GDAL_OF_RASTER : GDAL_OF_VECTOR) | GDAL_OF_READONLY, nullptr, nullptr,
                          nullptr));
    if (ds) {
        char **list = GDALGetFileList(ds.get());
        for (char **p = list; p && *p; ++p)
            if (std::filesystem::is_regular_file(*p)) out.emplace_back(*p);
        // The list returned by GDALGetFileList belongs to the caller.
        CSLDestroy(list);
    }
    if (out.empty()) out.push_back(name);
    return out;
}

// The wave enters over the offshore side: a side that is mostly land above
// still water would make it enter over land. Refused, naming the sides whose
// edge lies mostly below still water.
void check_offshore_side(const SiteValues &bed, const Site &site)
{
    struct Edge {
        const char *side, *edge;
        double land = 0.0;
    } edges[] = {{"west", "western"}, {"north", "northern"}, {"east", "eastern"}, {"south", "southern"}};
    // Share of cells strictly above still water in a block of columns and rows, both ends
    // included. A bed at exactly 0 counts as water. The block must not be empty, since the count
    // is the divisor.
    const auto share_of_land = [&](int c0, int c1, int r0, int r1) {
        long land = 0, all = 0;
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c, ++all)
                if (bed.at(c, r) > 0.0) ++land;
        return static_cast<double>(land) / static_cast<double>(all);
    };
    // Columns count from the west and rows from the south here, so row 1 is the southern edge and
    // bed.rows the northern one. A corner cell counts for both of its edges.
    edges[0].land = share_of_land(1, 1, 1, bed.rows);
    edges[1].land = share_of_land(1, bed.cols, bed.rows, bed.rows);
    edges[2].land = share_of_land(bed.cols, bed.cols, 1, bed.rows);
    edges[3].land = share_of_land(1, bed.cols, 1, 1);
    const Edge *offshore = nullptr;
    std::string seaward;
    for (const Edge &e : edges) {
        if (site.offshore == e.side) offshore = &e;
        if (e.land < 0.5) seaward += (seaward.empty() ? "" : ", ") + std::string(e.side);
    }
    // Exactly half land still passes: with 10 cells on the edge, 5 of land are accepted and 6 are
    // refused as 60 %. The hint is stricter, listing sides with less than half.
    if (offshore == nullptr || offshore->land <= 0.5) return;
    throw InputError("--offshore " + site.offshore + ": " + num(100.0 * offshore->land, "%.0f") + " % of the " +
                     offshore->edge + " edge lies above still water, so the wave would enter over land; " +
                     (seaward.empty() ? std::string("no side of the grid lies mostly below still water")
                                      : "the sides facing the sea: " + seaward) +
                     " (--vertical-offset sets the still-water level above the DEM's datum)");
}

} // namespace

void build_scenario(const BuildOptions &o)
{
    init_gdal();
    ScenarioFolder folder(o.out); // refuses an existing destination before any work

    // Taken before the DEM is opened, so that grid_crs can tell warnings about this file from
    // earlier ones.
    const std::size_t warned = gdal_warning_count();
    Dataset dem = open_raster(o.dem);
    const Crs crs = grid_crs(o, dem.get(), warned);
    const double dem_dx = raster_cell_size(dem.get(), o.dem, crs.wkt);
    const Site site = define_site(o, dem.get(), crs);
    const SiteGrid grid = site.grid();
    std::printf("grid: %d x %d cells of %g m in %s%s, offshore %s: turned %d degrees, model grid %d x %d\n", site.cols,
                site.rows, site.dx, crs.name.c_str(),
                crs.epsg ? (" (EPSG:" + std::to_string(*crs.epsg) + ")").c_str() : "", site.offshore.c_str(), site.turn,
                site.nx(), site.ny());

    // the bed
    const std::string dem_method = resampling_for(site.dx, dem_dx, false);
    // The warped raster stays open after its values are read, because filling nodata works on its
    // band in place.
    Dataset warped = warp_to_site(dem.get(), o.dem, site, dem_method);
    SiteValues bed = read_site_values(warped.get(), site);
    std::string first;
    const std::size_t missing = count_nodata(bed, site, first);
    // With no valid cell there is nothing to interpolate from, so this is refused even with
    // --fill-nodata.
    if (missing == bed.v.size()) throw InputError(o.dem + ": every cell of the grid is nodata in the DEM");
    if (missing > 0) {
        if (!o.fill_nodata)
            throw InputError(o.dem + ": " + std::to_string(missing) +
                             " cells of the grid are nodata in the DEM; the first at " + first +
                             " (--fill-nodata fills them by inverse-distance weighting)");
        GDALRasterBandH b = GDALGetRasterBand(warped.get(), 1);
        // Search distance in cells. The longer side of the grid lets a wide gap reach valid cells
        // far away.
        const double reach = std::max(site.cols, site.rows);
        if (GDALFillNodata(b, nullptr, reach, 0, 0, nullptr, nullptr, nullptr) != CE_None)
            throw InputError(o.dem + ": nodata cells cannot be filled: " + gdal_error());
        // Filling changed the raster and not the array, so the values are read again. They are
        // still raw DEM values, so sign and offset come afterwards.
        bed = read_site_values(warped.get(), site);
        std::printf("DEM: %zu nodata cells filled by inverse-distance weighting\n", missing);
    }
    std::printf("DEM: %s, resampled by %s (DEM cells of %g m, grid cells of %g m)\n", o.dem.c_str(),
                dem_method == "average" ? "area-weighted averaging" : "bilinear interpolation", dem_dx, site.dx);
    const double sign = o.dem_kind == "depth" ? -1.0 : 1.0;
    for (double &v : bed.v) {
        // The sign is applied before the offset, which is a height above the DEM's datum. With an
        // offset of 1 m, an elevation of 3 m becomes 2 m, and a depth of 10 m becomes -10 - 1 =
        // -11 m.
        v = sign * v - o.vertical_offset; // bed elevation above the still-water level
        // NaN fails this comparison too, so a cell that filling could not reach stops here. The
        // place in the message comes from the address of v, so the loop must run by reference.
        if (!(std::fabs(v) <= max_bed_elevation))
            throw InputError(o.dem + ": bed elevation " + num(v, "%.2f") + " m at " +
                             cell_place(bed, site, static_cast<std::size_t>(&v - bed.v.data())) +
                             " is beyond the 12000 m of the deepest sea or the highest land, which the model "
                             "refuses (is it a fill value, or a depth in another unit?)");
    }

    // Needs the converted bed: its test for land is a value above 0, which means above still water
    // only once sign and offset are applied.
    check_offshore_side(bed, site);

    // roughness, as Manning n per cell
    std::vector<Input> inputs{{"dem", o.dem}};
    std::string rough_method;
    // One Manning n per cell in the same order as bed.v. One of the three branches below fills it:
    // a uniform value goes before a raster, and a raster before land cover with its table.
    std::vector<double> n_site;
    if (o.manning) {
        if (!(*o.manning > 0.0 && *o.manning < 1.0))
            throw InputError("--manning " + num(*o.manning) + ": Manning's n must lie between 0 and 1 s/m^(1/3)");
        n_site.assign(bed.v.size(), *o.manning);
        rough_method = "uniform";
    } else if (!o.manning_raster.empty()) {
        inputs.push_back({"manning_raster", o.manning_raster});
        Dataset r = open_raster(o.manning_raster);
        n_site = continuous(o.manning_raster, r.get(), site, rough_method, "Manning n").v;
        // Checked after resampling, on the values the grid will really hold; NaN fails as well.
        for (const double n : n_site)
            if (!(n > 0.0 && n < 1.0))
                throw InputError(o.manning_raster + ": Manning's n " + num(n) + " is not between 0 and 1 s/m^(1/3)");
    } else {
        inputs.push_back({"landcover", o.landcover});
        inputs.push_back({"roughness_table", o.roughness_table});
        std::map<long long, double> table;
        for (const TableRow &row : read_table(o.roughness_table, 2)) {
            // The class becomes an integer key below, and the cast would silently turn 3.5 into
            // class 3.
            if (row.v[0] != std::floor(row.v[0]))
                throw InputError(o.roughness_table + ": line " + std::to_string(row.line) + ": class " + num(row.v[0]) +
                                 " is not a whole number");
            if (!(row.v[1] > 0.0 && row.v[1] < 1.0))
                throw InputError(o.roughness_table + ": line " + std::to_string(row.line) + ": Manning's n " +
                                 num(row.v[1]) + " is not between 0 and 1 s/m^(1/3)");
            // emplace keeps the first entry and reports false for a class already present, so a
            // repeated class is an error even when both values agree.
            if (!table.emplace(static_cast<long long>(row.v[0]), row.v[1]).second)
                throw InputError(o.roughness_table + ": line " + std::to_string(row.line) + ": class " + num(row.v[0]) +
                                 " is listed twice");
        }
        if (table.empty()) throw InputError(o.roughness_table + ": the table holds no class");
        Dataset lc = open_raster(o.landcover);
        // True here, unlike for the DEM, because class codes are labels: the mean of classes 1 and
        // 3 would be the unrelated class 2.
        rough_method = resampling_for(site.dx, raster_cell_size(lc.get(), o.landcover, crs.wkt), true);
        Dataset w = warp_to_site(lc.get(), o.landcover, site, rough_method);
        SiteValues classes = read_site_values(w.get(), site);
        if (const std::size_t n = count_nodata(classes, site, first)) {
            if (!o.landcover_default)
                throw InputError(o.landcover + ": " + std::to_string(n) +
                                 " cells of the grid have no land-cover class (nodata or outside the raster); the "
                                 "first at " +
                                 first + " (--landcover-default CLASS gives them a class of the roughness table)");
            // The default is looked up only when some cell needs it, so an unlisted default goes
            // unnoticed on a raster without gaps.
            if (table.find(*o.landcover_default) == table.end())
                throw InputError("--landcover-default " + std::to_string(*o.landcover_default) +
                                 ": the class is missing from the roughness table " + o.roughness_table);
            // NaN marks a cell without data. It must be replaced before the lookup below, which
            // rounds each value to an integer.
            for (double &c : classes.v)
                if (std::isnan(c)) c = static_cast<double>(*o.landcover_default);
            std::printf("land cover: %zu cells without a class take the default class %lld\n", n, *o.landcover_default);
        }
        // Collected over the whole grid so that one message names each missing class once, in
        // ascending order. The n left at 0 for such cells is never written, because the throw
        // follows.
        std::set<long long> unknown;
        n_site.resize(classes.v.size());
        for (std::size_t k = 0; k < classes.v.size(); ++k) {
            const auto c = static_cast<long long>(std::llround(classes.v[k]));
            const auto it = table.find(c);
            if (it == table.end())
                unknown.insert(c);
            else
                n_site[k] = it->second;
        }
        if (!unknown.empty()) {
            std::string list;
            for (const long long c : unknown)
                list += (list.empty() ? "" : ", ") + std::to_string(c);
            throw InputError(o.landcover + ": land-cover class" + (unknown.size() > 1 ? "es " : " ") + list +
                             " missing from the roughness table " + o.roughness_table);
        }
    }

    // buildings
    std::vector<double> occ(bed.v.size(), 0.0);
    if (!o.buildings.empty()) {
        inputs.push_back({"buildings", o.buildings});
        const Occupancy b = building_occupancy({o.buildings, o.buildings_layer, o.buildings_where}, site);
        occ = b.percent;
        // Cells are of equal area, so the mean of their percentages is the share of the site: 100,
        // 50, 0 and 0 give 37.5 %.
        double covered = 0.0;
        for (const double p : occ)
            covered += p;
        std::printf("buildings: %ld footprints on the site (%ld groups of overlapping ones merged), covering "
                    "%.1f %% of its area; occupancy by exact polygon clipping\n",
                    b.footprints, b.merged_groups, covered / static_cast<double>(occ.size()));
    }

    // the wave and the times of the run
    inputs.push_back({"wave", o.wave});
    const WaveRecord wave = read_wave(o.wave);
    const double duration = o.duration ? *o.duration : wave.t.back();
    if (!(duration > 0.0)) throw InputError("--duration " + num(duration) + ": the run must last longer than 0 s");
    // The defaults build on each other: a 600 s run gives dtout 30 s and dtmax 5 s, while a 60 s
    // run gives 3 s for both, since dtmax is kept from exceeding dtout.
    const double dtout = o.dtout ? *o.dtout : duration / 20.0;
    if (!(dtout > 0.0)) throw InputError("--dtout " + num(dtout) + ": must be positive");
    const double dtmax = o.dtmax ? *o.dtmax : std::min(5.0, dtout);
    if (!(dtmax > 0.0)) throw InputError("--dtmax " + num(dtmax) + ": must be positive");
    if (duration > wave.t.back())
        std::fprintf(stderr,
                     "vornaquell-prepare: warning: the run (%g s) outlasts the wave record (to %g s); its last "
                     "surface, %g m, is held\n",
                     duration, wave.t.back(), wave.eta.back());
    // The control file has room for a fixed number of values, evenly spaced with both ends of the
    // run included, hence the division by series_values - 1. Peaks between them can be lost, so
    // the largest difference is reported.
    const Series series = resample(wave, duration);
    std::printf("wave: %zu rows of %s, whole in %s; record 3, for a run without it, holds %d values every %g s; "
                "largest difference between the record and its resampling %.4f m (at %g s)\n",
                wave.t.size(), o.wave.c_str(), inflow_file, series_values, duration / (series_values - 1),
                series.max_difference, series.at_time);

    // the files, in the model's orientation
    const int nx = site.nx(), ny = site.ny();
    // The arrays start at the north-west cell and run eastward, while r counts from the south. On
    // 4 columns by 3 rows, cell c = 1, r = 3 is index 0 and c = 1, r = 1 is (3 - 1) * 4 = 8. A
    // grid file has to go through this function, or it would be written unturned.
    const auto site_index = [&](int i, int j) {
        int c = 0, r = 0;
        grid.site_cell(i, j, c, r);
        return static_cast<std::size_t>(site.rows - r) * static_cast<std::size_t>(site.cols) +
               static_cast<std::size_t>(c - 1);
    };
    // The bathymetry header carries the origin only where the model's axes
    // are the site's (no turn); georef.json places the grid in every case.
    char header[160];
    // nx and ny share no separator: five columns each keep them apart because the limits allow
    // four digits at most.
    std::snprintf(header, sizeof header, "%5d%5d %9.2f %9.2f %9.7g\n", nx, ny, site.turn == 0 ? site.xmin : 0.0,
                  site.turn == 0 ? site.ymin : 0.0, site.dx);
    write_grid_file(folder.path("bathy.dat"), header, nx, ny, 2,
                    [&](int i, int j) { return static_cast<float>(bed.v[site_index(i, j)]); });
    // n^2 with 6 decimals (values with a decimal point are read as written)
    write_grid_file(folder.path("rough.dat"), "Manning n squared (s2/m^(2/3)), from vornaquell-prepare\n", nx, ny, 6,
                    [&](int i, int j) {
                        // The file holds n squared, so 0.025 is written as 0.000625.
                        const double n = n_site[site_index(i, j)];
                        return static_cast<float>(n * n);
                    });
    write_grid_file(folder.path("occ.dat"), "building occupancy (% of the cell's plan area), from vornaquell-prepare\n",
                    nx, ny, 2,
                    [&](int i, int j) { return static_cast<float>(std::min(occ[site_index(i, j)], occupancy_cap)); });

    std::string ctl;
    // Pads the values to 30 columns so that the comments line up, with a single space after longer
    // ones. The lines carry no keys, so the order of these calls is the layout of the control
    // file.
    const auto record = [&](const std::string &values, const std::string &comment) {
        ctl += values;
        ctl += std::string(values.size() < 30 ? 30 - values.size() : 1, ' ');
        ctl += comment + "\n";
    };
    record(real(dtmax) + " " + real(duration) + " " + real(dtout), "dtmax, comp_time, dtout [s]");
    record("1.0 1.0 " + std::to_string(series_values), "inflow factor at j=1 and j=ny, number of series values");
    std::string ts;
    // Rounded to 1e-5 m to keep the line short: 0.123456 goes out as 0.12346. The values stay on
    // one line, in order of time.
    for (const double v : series.values)
        ts += (ts.empty() ? "" : " ") + real(std::round(v * 1e5) / 1e5);
    record(ts, "surface [m] every " + num(duration / (series_values - 1)) + " s, from " +
                   std::filesystem::path(o.wave).filename().string());
    record("bathy.dat", "bathymetry: bed elevation above still water [m]");
    record("0", "0: the file holds elevations, positive up");
    // A leading 0 selects the uniform value beside it and 1 selects the file. rough.dat is named
    // and written in both cases, so the record that follows doesn't depend on the choice.
    if (o.manning)
        record("0 " + real(*o.manning * *o.manning), "uniform roughness n^2 (n = " + num(*o.manning) + ")");
    else
        record("1 0.0", "roughness n^2 from the file");
    record("rough.dat", "roughness file (n^2)");
    record(o.buildings.empty() ? "0 0.0" : "1 0.0",
           o.buildings.empty() ? "no buildings: occupancy 0" : "building occupancy from the file");
    record("occ.dat", "occupancy file [% of the cell]");
    record("no", "sediment switch");
    write_text_file(folder.path("vornaquell.ctl"), ctl);

    // the whole record, for the model's --inflow, its ends held to cover the run
    std::string inflow = "time,surface\n";
    // Nine significant digits are enough to carry a single-precision value through text unchanged.
    const auto row = [&](double t, double eta) { inflow += num(t, "%.9g") + "," + num(eta, "%.9g") + "\n"; };
    // A record starting at 5 s with 0.3 m gets an extra row at 0 s with 0.3 m. Likewise the last
    // surface is repeated at the end of a longer run; rows beyond a shorter run are kept.
    if (wave.t.front() > 0.0) row(0.0, wave.eta.front());
    for (std::size_t k = 0; k < wave.t.size(); ++k)
        row(wave.t[k], wave.eta[k]);
    if (wave.t.back() < duration) row(duration, wave.eta.back());
    write_text_file(folder.path(inflow_file), inflow);

    // the options the scenario runs with: the whole record and the set
    write_text_file(folder.path(options_file_name),
                    "# written by vornaquell-prepare: vornaquell reads these options before its command line,\n"
                    "# which overrides them; 'vornaquell --no-options-file' runs without them\n"
                    "--inflow " +
                        std::string(inflow_file) + "\n--scheme " + o.scheme + "\n");

    // georef.json: where the grid lies, and how it was made
    const Georef g = site.georef();
    // Assembled by hand, so each entry brings its own comma. The optional description sits in the
    // middle, where leaving it out can't leave a stray comma before a closing brace.
    std::string j = "{\n";
    j += "  \"format\": \"vornaquell-georef\",\n  \"version\": 1,\n";
    j += "  \"crs_wkt\": " + json_string(g.crs_wkt) + ",\n";
    j += "  \"epsg\": " + (g.epsg ? std::to_string(*g.epsg) : std::string("null")) + ",\n";
    j += "  \"dx\": " + json_number(g.dx) + ",\n";
    j += "  \"nx\": " + std::to_string(g.nx) + ",\n  \"ny\": " + std::to_string(g.ny) + ",\n";
    j += "  \"offshore\": " + json_string(g.offshore) + ",\n";
    j += "  \"turn_degrees\": " + std::to_string(g.turn_degrees) + ",\n";
    j += "  \"cell_centre_transform\": [";
    for (std::size_t k = 0; k < 6; ++k)
        j += (k ? ", " : "") + json_number(g.cell_centre_transform[k]);
    j += "],\n";
    j += "  \"site\": {\"xmin\": " + json_number(site.xmin) + ", \"ymin\": " + json_number(site.ymin) +
         ", \"xmax\": " + json_number(site.xmax) + ", \"ymax\": " + json_number(site.ymax) +
         ", \"columns\": " + std::to_string(site.cols) + ", \"rows\": " + std::to_string(site.rows) + "},\n";
    j += "  \"resampling\": {\"dem\": " + json_string(dem_method) + ", \"roughness\": " + json_string(rough_method) +
         ", \"nodata_filled\": " + std::to_string(o.fill_nodata ? missing : 0) + "},\n";
    j += "  \"wave_resampling_max_difference_m\": " + json_number(series.max_difference) + ",\n";
    j += "  \"inflow_file\": " + json_string(inflow_file) + ",\n";
    j += "  \"program\": " + json_string("vornaquell-prepare " VQ_VERSION) + ",\n";
    if (!o.description.empty()) j += "  \"description\": " + json_string(o.description) + ",\n";
    j += "  \"options\": {";
    for (std::size_t k = 0; k < o.given.size(); ++k)
        j += (k ? ", " : "") + json_string(o.given[k].first) + ": " + json_string(o.given[k].second);
    j += "},\n  \"inputs\": [";
    bool firstin = true;
    for (const Input &in : inputs) {
        // Rasters and buildings are asked for all of their files, so the parts of a shapefile each
        // get a checksum. The tables and the wave record are listed as the single file given.
        const bool raster = in.role == "dem" || in.role == "manning_raster" || in.role == "landcover";
        const bool dataset = raster || in.role == "buildings";
        for (const std::string &f : dataset ? files_of(in.file, raster) : std::vector<std::string>{in.file}) {
            j += std::string(firstin ? "" : ",") + "\n    {\"role\": " + json_string(in.role) +
                 ", \"file\": " + json_string(f) + ", \"sha256\": " + json_string(sha256_of_file(f)) + "}";
            firstin = false;
        }
    }
    j += "\n  ]\n}\n";
    write_text_file(folder.path("georef.json"), j);
    // Comes after the last file is written and hashed, so an error anywhere above never reaches
    // it.
    folder.commit();
    std::printf("scenario written to %s (its %s runs vornaquell with the whole wave record, %s, and --scheme %s)\n",
                o.out.c_str(), options_file_name, inflow_file, o.scheme.c_str());
}

} // namespace vq::prepare
