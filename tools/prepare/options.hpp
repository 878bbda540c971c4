#pragma once
// The command line of `vornaquell-prepare` (building a scenario) and of its
// `export` subcommand.
#include <array>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace vq::prepare {

// A wrong command line: exit status 2, nothing read or written.
struct UsageError : std::runtime_error {
    explicit UsageError(const std::string &m) : std::runtime_error(m) {}
};

struct BuildOptions {
    std::string dem, dem_kind = "elevation";
    double vertical_offset = 0.0;
    std::string crs;
    std::optional<double> dx;
    std::optional<std::array<double, 4>> extent; // xmin ymin xmax ymax
    std::string offshore = "west";
    bool fill_nodata = false;
    std::string buildings, buildings_layer, buildings_where;
    std::optional<double> manning;
    std::string manning_raster, landcover, roughness_table;
    std::optional<long long> landcover_default; // the class of cells the land cover leaves without one
    std::string wave;
    std::optional<double> duration, dtmax, dtout;
    std::string scheme = "validated"; // the set of scheme choices in the folder's options file
    std::string out;
    std::string description; // the scenario's own words for the report (georef.json "description")
    // every option as given, for the record in georef.json
    std::vector<std::pair<std::string, std::string>> given;
};

struct ExportOptions {
    std::string scenario;
    std::vector<int> snapshots;
    double threshold = 0.1; // m
    std::string out;        // default: <scenario>/output/gis
};

// `source`: the initial surface and bed change of a tsunami source on a
// scenario's grid.
struct SourceOptions {
    std::string scenario;
    std::string faults;                     // the fault table (CSV)
    std::string surface_raster, bed_raster; // or grids on the map, of any raster GDAL reads
    bool kajiura = false;                   // smooth the surface through the water column
    double poisson = 0.25;
    std::string out; // default: <scenario>/source
};

// `gauges`: the gauge file of a scenario from points on the map.
struct GaugeOptions {
    std::string scenario;
    std::string points;     // the layer of gauge points
    std::string name_field; // the field of the names; default "name"
    std::string crs;        // of points whose layer has none (a CSV); default the site's
    std::string out;        // default <scenario>/gauges.txt; it must not exist
};

BuildOptions parse_build(const std::vector<std::string> &args);
GaugeOptions parse_gauges(const std::vector<std::string> &args);
ExportOptions parse_export(const std::vector<std::string> &args);
SourceOptions parse_source(const std::vector<std::string> &args);

std::string usage_text();

} // namespace vq::prepare
