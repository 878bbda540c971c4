/*
 * Turns the argument lists of the build, export, source and gauges commands into their option
 * structs, and holds the help text. Each parser makes one pass with Args: next() yields a name,
 * the branch for that name asks value() for its text, and number() converts it where a real number
 * is wanted. The two calls share the position in the list and the value split off at an equals
 * sign, so value() belongs to the name that next() returned last. Rules that tie several options
 * together are checked after the loop, which leaves the user free to order the arguments. A broken
 * rule throws UsageError; file names are stored without being opened.
 */
#include "options.hpp"

#include <charconv>
#include <cmath>

#include "io/message_text.hpp"
#include "run/scheme_sets.hpp"

namespace vq::prepare {

namespace {

// Converts the whole of v or throws UsageError naming the option. The end pointer must reach the
// end of the text, so "12" passes and "12m" or "12 " is refused.
double number(const std::string &opt, const std::string &v)
{
    double x = 0.0;
    const char *b = v.data();
    // std::from_chars takes a minus sign but no plus sign, so a leading plus is stepped over:
    // "+2.5" gives 2.5. The test for empty text comes first because there is no character to look
    // at then.
    if (!v.empty() && *b == '+') ++b;
    const auto r = std::from_chars(b, v.data() + v.size(), x);
    // from_chars accepts "inf" and "nan" as numbers, hence the test for a finite value; a text
    // such as "1e999" already fails through r.ec as out of range.
    if (v.empty() || r.ec != std::errc() || r.ptr != v.data() + v.size() || !std::isfinite(x))
        throw UsageError("option " + opt + ": \"" + v + "\" is not a number");
    return x;
}

// Walks the arguments: `--name value` and `--name=value`.
class Args {
  public:
    // Keeps a reference, not a copy: the vector must outlive this object and stay unchanged while
    // it is walked.
    explicit Args(const std::vector<std::string> &a) : a_(a) {}
    // Gives the next argument, option or plain word, and returns false at the end of the list. For
    // "--dx=5" the name becomes "--dx" and "5" waits for value().
    bool next(std::string &name)
    {
        if (k_ >= a_.size()) return false;
        name = a_[k_++];
        // Dropped for each new argument; otherwise the value of an earlier "--dx=5" would be
        // handed to a later option written with a space.
        inline_.reset();
        if (name.rfind("--", 0) == 0) {
            // Splits at the first equals sign only, so the value may contain more of them:
            // "--buildings-where=type = 'house'" leaves "type = 'house'". Words without the
            // leading dashes are not split, so a folder name may hold one.
            if (const std::size_t eq = name.find('='); eq != std::string::npos) {
                inline_ = name.substr(eq + 1);
                name.erase(eq);
            }
        }
        return true;
    }
    // The value of the option just read: the part after the equals sign if there was one,
    // otherwise the next argument, which is consumed. An empty part, as in "--dem=", counts as a
    // value here and is returned; refusing it is left to the caller.
    std::string value(const std::string &name)
    {
        if (inline_) return *inline_;
        if (k_ >= a_.size()) throw UsageError("option " + name + " needs a value");
        // Taken as it stands, even with leading dashes, which lets negative numbers such as "-1.5"
        // through as values.
        return a_[k_++];
    }

  private:
    const std::vector<std::string> &a_;
    std::size_t k_ = 0;
    std::optional<std::string> inline_;
};

} // namespace

// Reads the options for building a scenario. This command has no plain arguments, so a word that
// is no known option name ends in the last branch and is refused. A UsageError leaves by
// exception, so the caller never receives a half-filled struct.
BuildOptions parse_build(const std::vector<std::string> &args)
{
    BuildOptions o;
    Args a(args);
    std::string name;
    while (a.next(name)) {
        // Stores a text option and records it in o.given without its two dashes. An empty value is
        // refused, because the checks after the loop read an empty field as an option that was not
        // given.
        const auto text = [&](std::string &field) {
            field = a.value(name);
            if (field.empty()) throw UsageError("option " + name + " needs a value");
            o.given.emplace_back(name.substr(2), field);
        };
        // Works for plain and optional doubles alike. The record keeps the text as typed, so "1e1"
        // is listed as "1e1" although the field holds 10.
        const auto real = [&](auto &field) {
            const std::string v = a.value(name);
            field = number(name, v);
            o.given.emplace_back(name.substr(2), v);
        };
        if (name == "--dem")
            text(o.dem);
        else if (name == "--dem-kind") {
            text(o.dem_kind);
            if (o.dem_kind != "elevation" && o.dem_kind != "depth")
                throw UsageError("option --dem-kind: \"" + o.dem_kind + "\" is not elevation or depth");
        } else if (name == "--vertical-offset")
            real(o.vertical_offset);
        else if (name == "--crs")
            text(o.crs);
        else if (name == "--dx")
            real(o.dx);
        else if (name == "--extent") {
            // Takes four values in a row, in the order xmin, ymin, xmax, ymax, and records them as
            // one entry joined by blanks: 0 0 500 300 becomes "0 0 500 300". The field is set once
            // the four have been converted.
            std::array<double, 4> e{};
            std::string given;
            for (int k = 0; k < 4; ++k) {
                const std::string v = a.value(name);
                e[static_cast<std::size_t>(k)] = number(name, v);
                given += (k ? " " : "") + v;
            }
            o.extent = e;
            o.given.emplace_back("extent", given);
        } else if (name == "--offshore") {
            text(o.offshore);
            if (o.offshore != "west" && o.offshore != "north" && o.offshore != "east" && o.offshore != "south")
                throw UsageError("option --offshore: \"" + o.offshore + "\" is not west, north, east or south");
        } else if (name == "--fill-nodata") {
            // A switch: it takes no value, so the argument after it is read as the next option.
            o.fill_nodata = true;
            o.given.emplace_back("fill-nodata", "");
        } else if (name == "--buildings")
            text(o.buildings);
        else if (name == "--buildings-layer")
            text(o.buildings_layer);
        else if (name == "--buildings-where")
            text(o.buildings_where);
        else if (name == "--manning")
            real(o.manning);
        else if (name == "--manning-raster")
            text(o.manning_raster);
        else if (name == "--landcover")
            text(o.landcover);
        else if (name == "--roughness-table")
            text(o.roughness_table);
        else if (name == "--landcover-default") {
            // The class goes through a double, so "3.0" and "1e2" are accepted as 3 and 100 while
            // "2.5" is refused. Up to the limit of 1e15 a double holds whole numbers exactly, and
            // the cast to long long below cannot overflow.
            double c = 0.0;
            real(c);
            // real() has just appended this option to o.given, so the last entry there is the text
            // the user typed, which the message quotes.
            if (c != std::floor(c) || std::fabs(c) > 1e15)
                throw UsageError("option --landcover-default: \"" + o.given.back().second +
                                 "\" is not a whole class number");
            o.landcover_default = static_cast<long long>(c);
        } else if (name == "--wave")
            text(o.wave);
        else if (name == "--duration")
            real(o.duration);
        else if (name == "--dtmax")
            real(o.dtmax);
        else if (name == "--dtout")
            real(o.dtout);
        else if (name == "--scheme") {
            // The name is checked against the table of scheme sets while parsing, so an unknown
            // one is refused here with the names on offer.
            text(o.scheme);
            if (find_scheme_set(o.scheme) == nullptr)
                throw UsageError("option --scheme: \"" + o.scheme + "\" is not " + scheme_set_names());
        } else if (name == "--out")
            text(o.out);
        else if (name == "--description") {
            // kept apart from the options list: it is the study's text, not a choice of the build
            if (!o.description.empty()) throw UsageError("option --description is given twice");
            // A text of nothing but blanks, tabs and line breaks is refused. What is stored is
            // therefore never empty, which is what the test for a second --description relies on.
            o.description = a.value(name);
            if (o.description.find_first_not_of(" \t\r\n") == std::string::npos)
                throw UsageError("option --description needs a text");
        } else
            throw UsageError("unknown option \"" + name + "\" (--help lists them)");
    }
    if (o.dem.empty()) throw UsageError("--dem FILE is required");
    if (o.out.empty()) throw UsageError("--out DIR is required");
    if (o.wave.empty()) throw UsageError("--wave CSV is required");
    // The wave file's name is written into the control file, whose records
    // are lines: a line break (or any control character) in it would split
    // or garble a record.
    for (const char c : o.wave)
        if (static_cast<unsigned char>(c) < 0x20 || c == '\x7f')
            throw UsageError("option --wave: the file name " + quoted_value(o.wave) +
                             " holds a line break or another control character, which the control file cannot hold; "
                             "rename the file");
    // Counts the sources of roughness given; none is refused just as two are. --manning counts by
    // its presence, not its value, so "--manning 0" is one source.
    const int rough = (o.manning ? 1 : 0) + (o.manning_raster.empty() ? 0 : 1) + (o.landcover.empty() ? 0 : 1);
    if (rough != 1)
        throw UsageError("give the roughness once: --manning N, --manning-raster FILE, or --landcover FILE with "
                         "--roughness-table CSV");
    // The two tests differ when exactly one of the pair was given. Together with the count above,
    // this also refuses a roughness table beside --manning or --manning-raster.
    if (o.landcover.empty() != o.roughness_table.empty())
        throw UsageError("--landcover and --roughness-table go together");
    // Tests whether a class was given, not what it is: class 0 is a class like the others.
    if (o.landcover_default && o.landcover.empty()) throw UsageError("--landcover-default needs --landcover FILE");
    if (o.buildings.empty() && (!o.buildings_where.empty() || !o.buildings_layer.empty()))
        throw UsageError("--buildings-where and --buildings-layer need --buildings FILE");
    return o;
}

// Reads the export command: one plain argument, the scenario folder, which may stand before,
// between or after the options. --snapshot may be repeated; the numbers are kept in the order
// given, duplicates included.
ExportOptions parse_export(const std::vector<std::string> &args)
{
    ExportOptions o;
    Args a(args);
    std::string name;
    while (a.next(name)) {
        if (name == "--snapshot") {
            const std::string v = a.value(name);
            // Parsed as an integer, so "7.5" stops at the point and is refused, as is "+7"; 0 and
            // 1000 fall outside the range.
            int n = 0;
            const auto r = std::from_chars(v.data(), v.data() + v.size(), n);
            if (v.empty() || r.ec != std::errc() || r.ptr != v.data() + v.size() || n < 1 || n > 999)
                throw UsageError("option --snapshot: \"" + v + "\" is not a snapshot number from 1 to 999");
            o.snapshots.push_back(n);
        } else if (name == "--threshold") {
            o.threshold = number(name, a.value(name));
            if (!(o.threshold >= 0.0)) throw UsageError("option --threshold: a depth in m, 0 or more");
        } else if (name == "--out") {
            o.out = a.value(name);
        } else if (name.rfind("--", 0) == 0 || !o.scenario.empty()) {
            // Reached by an unknown option or by a second plain argument, once the scenario has
            // been named.
            throw UsageError("export: unexpected \"" + name + "\" (--help lists the options)");
        } else {
            o.scenario = name;
        }
    }
    if (o.scenario.empty()) throw UsageError("export: name the scenario folder");
    // Set after the loop, since --out and the scenario can come in either order: "runs/a" gives
    // "runs/a/output/gis".
    if (o.out.empty()) o.out = o.scenario + "/output/gis";
    return o;
}

// Reads the source command: the scenario folder as the one plain argument, and either a fault
// table or one or two rasters.
SourceOptions parse_source(const std::vector<std::string> &args)
{
    SourceOptions o;
    Args a(args);
    std::string name;
    while (a.next(name)) {
        if (name == "--faults" || name == "--surface-raster" || name == "--bed-change-raster" || name == "--out") {
            // The reference picks the field that belongs to the name, so the four file options
            // share the checks below. An empty field means not given yet, which is why an empty
            // file name has to be refused: it would hide a later repetition.
            std::string &f = name == "--faults"           ? o.faults
                             : name == "--surface-raster" ? o.surface_raster
                             : name == "--out"            ? o.out
                                                          : o.bed_raster;
            if (!f.empty()) throw UsageError("source: option " + name + " is given twice");
            f = a.value(name);
            if (f.empty()) throw UsageError("source: option " + name + " needs a file name");
        } else if (name == "--kajiura") {
            o.kajiura = true;
        } else if (name == "--poisson") {
            o.poisson = number(name, a.value(name));
            // Both ends are excluded, which keeps 1 - 2 nu, the material constant of
            // surface_displacement, strictly between 0 and 1; the default 0.25 gives 0.5.
            if (!(o.poisson > 0.0 && o.poisson < 0.5))
                throw UsageError("option --poisson: Poisson's ratio lies between 0 and 0.5, got " + a.value(name));
        } else if (name.rfind("--", 0) == 0 || !o.scenario.empty()) {
            throw UsageError("source: unexpected \"" + name + "\" (--help lists the options)");
        } else {
            o.scenario = name;
        }
    }
    if (o.scenario.empty()) throw UsageError("source: name the scenario folder");
    // True when neither kind of source was given and also when both were. Either raster alone is
    // enough, and the two may be given together.
    if (o.faults.empty() == (o.surface_raster.empty() && o.bed_raster.empty()))
        throw UsageError("source: give either --faults CSV or --surface-raster / --bed-change-raster FILE");
    if (o.kajiura && o.faults.empty()) throw UsageError("source: --kajiura smooths the uplift of --faults");
    if (o.out.empty()) o.out = o.scenario + "/source";
    return o;
}

// Reads the gauges command, which takes two plain arguments in a fixed order: the scenario folder,
// then the file of points. Options may stand anywhere around them, and a third plain argument is
// refused.
GaugeOptions parse_gauges(const std::vector<std::string> &args)
{
    GaugeOptions o;
    Args a(args);
    std::string name;
    while (a.next(name)) {
        if (name == "--name-field" || name == "--crs" || name == "--out") {
            std::string &f = name == "--name-field" ? o.name_field : name == "--crs" ? o.crs : o.out;
            if (!f.empty()) throw UsageError("gauges: option " + name + " is given twice");
            f = a.value(name);
            if (f.empty()) throw UsageError("gauges: option " + name + " needs a value");
        } else if (name.rfind("--", 0) == 0 || !o.points.empty()) {
            throw UsageError("gauges: unexpected \"" + name + "\" (--help lists the options)");
        } else {
            (o.scenario.empty() ? o.scenario : o.points) = name;
        }
    }
    // The points are filled only once the scenario is, so this one test covers both names. Fields
    // of options not given stay empty here, --out included, unlike in parse_export and
    // parse_source, which fill in their default folder.
    if (o.points.empty()) throw UsageError("gauges: name the scenario folder and the file of the gauge points");
    return o;
}

// One literal joined from its lines, each ending in its own line break. The defaults named in it
// are written by hand: elevation, west, validated, 0.1 m and 0.25 repeat the initial values in
// options.hpp, and the default folders of export and source repeat the parsers above, so a change
// there needs one here.
std::string usage_text()
{
    return "usage: vornaquell-prepare --dem FILE --wave CSV --out DIR ROUGHNESS [options]\n"
           "       vornaquell-prepare export SCENARIO [--snapshot N]... [--threshold M] [--out DIR]\n"
           "       vornaquell-prepare source SCENARIO --faults CSV [--kajiura] [--poisson NU] [--out DIR]\n"
           "       vornaquell-prepare source SCENARIO [--surface-raster FILE] [--bed-change-raster FILE] [--out DIR]\n"
           "       vornaquell-prepare gauges SCENARIO POINTS [--name-field F] [--crs CRS] [--out FILE]\n"
           "       vornaquell-prepare --help | --version\n"
           "\n"
           "Builds a scenario folder for vornaquell from GIS data (any raster or vector\n"
           "format GDAL reads):\n"
           "  --dem FILE             elevation or bathymetry raster\n"
           "  --dem-kind KIND        elevation (positive up, default) or depth (positive down)\n"
           "  --vertical-offset M    still-water level above the DEM's datum (tide, sea-level rise)\n"
           "  --crs CRS              CRS of the model grid: EPSG code (25832, EPSG:25832) or WKT;\n"
           "                         default the DEM's own, when it is projected\n"
           "  --dx M                 cell size in metres (default the DEM's)\n"
           "  --extent XMIN YMIN XMAX YMAX   in that CRS (default the DEM's)\n"
           "  --offshore SIDE        west (default), north, east or south: where the wave comes\n"
           "                         from; the grid is turned to put that side west\n"
           "  --fill-nodata          fill nodata cells of the DEM by inverse-distance weighting\n"
           "                         (otherwise they are refused)\n"
           "  --buildings FILE       building footprints: occupancy in % of each cell\n"
           "  --buildings-layer NAME the layer to use (default the first)\n"
           "  --buildings-where SQL  attribute filter, e.g. \"type = 'house'\"\n"
           "  ROUGHNESS, one of:\n"
           "    --manning N          uniform Manning n (s/m^(1/3))\n"
           "    --manning-raster FILE  Manning n per cell\n"
           "    --landcover FILE --roughness-table CSV   classes and a table class,n\n"
           "  --landcover-default CLASS  the class of cells the land cover leaves without one\n"
           "                         (nodata, outside the raster; otherwise they are refused)\n"
           "  --wave CSV             time (s), surface (m) at the offshore edge, any number of rows\n"
           "  --duration S           simulated time (default the record's last time)\n"
           "  --dtmax S              largest time step (default the smaller of 5 s and dtout)\n"
           "  --dtout S              interval of the snapshots (default duration / 20)\n"
           "  --scheme NAME          the set of the model's scheme choices the scenario runs\n"
           "                         with: validated (default) or default\n"
           "  --out DIR              the scenario folder to create (it must not exist)\n"
           "  --description TEXT     what the scenario is, in the study's words: kept in\n"
           "                         georef.json and shown at the head of its report\n"
           "The folder's vornaquell.options runs it with the whole wave record (--inflow\n"
           "inflow.csv) and that set; vornaquell's command line overrides it.\n"
           "\n"
           "export: the results of a run of a prepared scenario as Cloud-Optimised GeoTIFFs in\n"
           "the site's CRS and orientation (the maxima of --maxima; the depth of the snapshots\n"
           "named), and the flooded land (maximum depth of at least --threshold, default 0.1 m)\n"
           "as polygons in flooded.gpkg. Default --out: SCENARIO/output/gis.\n"
           "\n"
           "source: a tsunami source on the scenario's grid, for vornaquell --initial-surface\n"
           "initial_surface.dat --initial-bed-change bed_change.dat: the vertical sea-floor\n"
           "displacement of the rectangular faults of CSV in an elastic half-space (one fault\n"
           "a row; columns position (top-centre or lower-left), x, y or lon, lat, depth below\n"
           "the sea floor, length, width, strike, dip, rake, slip, each with its unit in\n"
           "brackets: \"depth [km]\"), or grids on the map of any raster GDAL reads (GeoTIFF,\n"
           "NetCDF) brought onto the model's grid. Writes the two grid files and their\n"
           "GeoTIFFs on the site's map into --out (default SCENARIO/source; it must not exist).\n"
           "  --kajiura              the surface smoothed through the water column (Kajiura 1963)\n"
           "  --poisson NU           Poisson's ratio of the half-space (default 0.25)\n"
           "\n"
           "gauges: the gauge file of the scenario (SCENARIO/gauges.txt, for vornaquell --gauges)\n"
           "from the points of any vector layer GDAL reads (GeoPackage, GeoJSON, a CSV with x and\n"
           "y or lon and lat columns), in any CRS: each point in its model cell, with its name.\n"
           "A point outside the grid is refused; one in the boundary zone is warned about.\n"
           "  --name-field F         the field of the gauge names (default name)\n"
           "  --crs CRS              the CRS of points whose file has none (a CSV); default the site's\n"
           "  --out FILE             the gauge file to write (default SCENARIO/gauges.txt; it must not exist)\n";
}

} // namespace vq::prepare
