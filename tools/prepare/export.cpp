/*
 * Reads the result grids of a run, puts them back on the map as rasters through write_cog and
 * outlines the flooded land as polygons. export_results checks the inputs it cannot do without
 * before it creates the output folder, so a refused request leaves no new maps. The largest-depth
 * grid decides how much follows: with it come the maxima, the arrival times and the polygons,
 * without it only the snapshots asked for. One ScenarioMap, its output folder set at the start, is
 * shared by the writers.
 */
#include "export.hpp"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <vector>

#include <gdal_alg.h>

#include "input/georef.hpp"
#include "io/errors.hpp"
#include "io/grid_file.hpp"
#include "io/list_reader.hpp"
#include "map/gdal_handles.hpp"
#include "scenario_map.hpp"
#include "state/field.hpp"

namespace vq::prepare {

namespace {

namespace fs = std::filesystem;

// The flooded land as polygons: cells on land at the start (bed above the
// still-water level) whose largest depth reached the threshold.
void write_flooded(const ScenarioMap &c, const Field &max_depth, const Field &bed, double threshold)
{
    Dataset mem = site_raster(c, GDT_Byte);
    std::vector<unsigned char> v(static_cast<std::size_t>(c.s.cols) * static_cast<std::size_t>(c.s.rows), 0);
    for (int row = 0; row < c.s.rows; ++row)
        for (int col = 1; col <= c.s.cols; ++col) {
            int i = 0, j = 0;
            // Raster rows run from 0 while site rows end at 1: with 100 rows, raster row 0 asks
            // for site row 100 and raster row 99 for site row 1.
            c.s.model_cell(col, c.s.rows - row, i, j);
            const double h = static_cast<double>(max_depth(i, j));
            // The test h > 0.0 keeps dry cells out when the threshold is 0, which h >= threshold
            // alone would let in.
            v[static_cast<std::size_t>(row) * static_cast<std::size_t>(c.s.cols) + static_cast<std::size_t>(col - 1)] =
                bed(i, j) > 0.0f && h > 0.0 && h >= threshold ? 1 : 0;
        }
    GDALRasterBandH b = GDALGetRasterBand(mem.get(), 1);
    if (GDALRasterIO(b, GF_Write, 0, 0, c.s.cols, c.s.rows, v.data(), c.s.cols, c.s.rows, GDT_Byte, 0, 0) != CE_None)
        throw OutputError("flooded.gpkg: " + gdal_error());

    const std::string file = c.out + "/flooded.gpkg";
    // Declared before the dataset, so that the dataset is destroyed first when an exception leaves
    // the function.
    const StagingFolder staging(c.out);
    const std::string temp = staging.path("flooded.gpkg");
    Dataset gpkg(GDALCreate(GDALGetDriverByName("GPKG"), temp.c_str(), 0, 0, 0, GDT_Unknown, nullptr));
    if (!gpkg) throw OutputError(write_failure(file));
    OGRLayerH layer = GDALDatasetCreateLayer(gpkg.get(), "flooded", c.srs.get(), wkbPolygon, nullptr);
    if (!layer) throw OutputError(write_failure(file));
    // The order of the three fields matters, as they are addressed by index below: GDALPolygonize
    // puts the cell value in field 0, the loop fills 1 and 2.
    OGRFieldDefnH fd = OGR_Fld_Create("flooded", OFTInteger);
    OGR_L_CreateField(layer, fd, TRUE);
    OGR_Fld_Destroy(fd);
    fd = OGR_Fld_Create("area_m2", OFTReal);
    OGR_L_CreateField(layer, fd, TRUE);
    OGR_Fld_Destroy(fd);
    fd = OGR_Fld_Create("threshold_m", OFTReal);
    OGR_L_CreateField(layer, fd, TRUE);
    OGR_Fld_Destroy(fd);
    GDALDatasetStartTransaction(gpkg.get(), FALSE);
    // the band is its own mask: only flooded cells become polygons
    if (GDALPolygonize(b, b, layer, 0, nullptr, nullptr, nullptr) != CE_None) throw OutputError(write_failure(file));
    OGR_L_ResetReading(layer);
    // The features are collected before one is changed, so that rewriting them cannot disturb the
    // read cursor of the layer.
    std::vector<Feature> all;
    for (Feature f(OGR_L_GetNextFeature(layer)); f; f.reset(OGR_L_GetNextFeature(layer)))
        all.push_back(std::move(f));
    for (Feature &f : all) {
        // This is a planar area in squared units of the layer's CRS, so the m2 of the column
        // relies on a CRS in metres.
        OGR_F_SetFieldDouble(f.get(), 1, OGR_G_Area(OGR_F_GetGeometryRef(f.get())));
        OGR_F_SetFieldDouble(f.get(), 2, threshold);
        if (OGR_L_SetFeature(layer, f.get()) != OGRERR_NONE) throw OutputError(write_failure(file));
    }
    all.clear();
    if (GDALDatasetCommitTransaction(gpkg.get()) != OGRERR_NONE) throw OutputError(write_failure(file));
    // Closing writes what is still pending but returns no status here; the error state is cleared
    // first so that the check afterwards sees only errors of the close.
    CPLErrorReset();
    gpkg.reset();
    if (CPLGetLastErrorType() >= CE_Failure) throw OutputError(write_failure(file));
    staging.put("flooded.gpkg", file);
    std::printf("%s\n", file.c_str());
}

} // namespace

void export_results(const ExportOptions &o)
{
    init_gdal();
    ScenarioMap c = read_scenario_map(o.scenario);
    c.out = o.out;

    const std::string dir = o.scenario + "/output/";
    Field hmax, bed, f;
    const bool have_max = read_result(dir + "max_depth.mdt", c.g, 3, hmax);
    if (!have_max && o.snapshots.empty())
        throw InputError(dir + "max_depth.mdt: not found (run vornaquell --maxima in the scenario, or name "
                               "snapshots with --snapshot N)");
    // Looks for every snapshot before anything is written, so a wrong number late in the list does
    // not leave a partial export.
    for (const int n : o.snapshots) {
        char name[32];
        std::snprintf(name, sizeof name, "eta%03d.mdt", n);
        if (!fs::exists(dir + name)) throw InputError(dir + name + ": no such snapshot");
    }
    if (!read_result(o.scenario + "/depth.mdt", c.g, 2, bed))
        throw InputError(o.scenario + "/depth.mdt: not found (has the scenario been run?)");
    std::error_code ec;
    fs::create_directories(c.out, ec);
    if (ec) throw OutputError(c.out + ": cannot be created: " + ec.message());

    const float nan = std::nanf("");
    if (have_max) {
        // Shared mask of the maxima: where the largest depth is not positive, the cell is handed
        // on as NaN instead of a number that looks like a result.
        const auto wet = [&](int i, int j) { return hmax(i, j) > 0.0f; };
        write_cog(c, "max_depth", "largest water depth (m)",
                  [&](int i, int j) { return wet(i, j) ? hmax(i, j) : nan; });
        struct Item {
            const char *name;
            const char *description;
            int decimals;
        };
        for (const Item &it : {Item{"max_speed", "largest speed (m/s)", 3},
                               Item{"max_momentum_flux", "largest momentum flux h (u^2 + v^2) (m3/s2)", 3},
                               Item{"max_depth_velocity", "largest depth times speed d v of one step (m2/s)", 3},
                               Item{"max_hazard_rating", "largest hazard rating d (v + 0.5) of one step (m2/s)", 3},
                               Item{"time_wet", "time with 0.1 m of water or more (s)", 1}}) {
            // Starts at 0 for each grid, so a warning counts the values of that grid alone; a grid
            // the run did not write is skipped.
            long wide = 0;
            if (!read_result(dir + it.name + ".mdt", c.g, it.decimals, f, &wide)) continue;
            if (wide > 0)
                std::fprintf(stderr,
                             "vornaquell-prepare: warning: %s%s.mdt: %ld values too wide for the file are nodata in "
                             "%s.tif\n",
                             dir.c_str(), it.name, wide, it.name);
            write_cog(c, it.name, it.description, [&](int i, int j) { return wet(i, j) ? f(i, j) : nan; });
        }
        // Not masked by depth like the maxima: a negative time marks a cell never reached, and 0
        // stays a valid arrival.
        if (read_result(dir + "arrival_time.mdt", c.g, 1, f))
            write_cog(c, "arrival_time", "arrival time of the flood (s)",
                      [&](int i, int j) { return f(i, j) < 0.0f ? nan : f(i, j); });
        write_flooded(c, hmax, bed, o.threshold);
    }
    for (const int n : o.snapshots) {
        char name[32];
        std::snprintf(name, sizeof name, "eta%03d.mdt", n);
        read_result(dir + name, c.g, 3, f);
        char out[32];
        std::snprintf(out, sizeof out, "depth_%03d", n);
        write_cog(c, out, "water depth of snapshot " + std::to_string(n) + " (m)",
                  [&](int i, int j) { return f(i, j) > 0.0f ? f(i, j) : nan; });
    }
}

} // namespace vq::prepare
