#include "export.hpp"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <vector>

#include <gdal_alg.h>

#include "gdal_handles.hpp"
#include "input/georef.hpp"
#include "io/errors.hpp"
#include "io/grid_file.hpp"
#include "io/list_reader.hpp"
#include "state/field.hpp"

namespace vq::prepare {

namespace {

namespace fs = std::filesystem;

struct Context {
    Georef g;
    SiteGrid s;
    Srs srs;
    std::string out;
};

// A grid of the run, checked against the georef's size. A value too wide
// for its 8 columns (written as asterisks) reads as NaN and is counted.
bool read_result(const std::string &file, const Georef &g, int decimals, Field &f, long *too_wide = nullptr)
{
    if (!fs::exists(file)) return false;
    const std::string text = read_whole_file(file);
    const std::vector<std::string_view> lines = split_lines(text);
    int nx = 0, ny = 0;
    if (lines.empty() || std::sscanf(std::string(lines[0]).c_str(), "%d %d", &nx, &ny) != 2 || nx != g.nx || ny != g.ny)
        throw InputError(file + ": the grid is not the " + std::to_string(g.nx) + " x " + std::to_string(g.ny) +
                         " of georef.json");
    f.allocate(g.nx, g.ny);
    const std::size_t per = (static_cast<std::size_t>(ny) + 9) / 10;
    long wide = 0;
    for (int i = 1; i <= nx; ++i)
        for (int j = 1; j <= ny; ++j) {
            const std::size_t line = 1 + static_cast<std::size_t>(i - 1) * per + static_cast<std::size_t>(j - 1) / 10;
            const std::size_t col = static_cast<std::size_t>((j - 1) % 10) * 8;
            if (line >= lines.size()) throw InputError(file + ": line " + std::to_string(line + 1) + " is missing");
            const std::string_view l = lines[line];
            const std::string_view field = col < l.size() ? l.substr(col, 8) : std::string_view();
            float x = 0.0f;
            if (!field.empty() && field.find_first_not_of('*') == std::string_view::npos) {
                x = std::nanf("");
                ++wide;
            } else if (!read_field(field, decimals, x)) {
                throw InputError(file + ": line " + std::to_string(line + 1) + " (i = " + std::to_string(i) +
                                 ", j = " + std::to_string(j) + "): \"" + std::string(field) + "\" is not a number");
            }
            f(i, j) = x;
        }
    if (too_wide)
        *too_wide = wide;
    else if (wide > 0)
        throw InputError(file + ": " + std::to_string(wide) + " values too wide for the file (asterisks)");
    return true;
}

Dataset site_raster(const Context &c, GDALDataType type)
{
    GDALDriverH mem = GDALGetDriverByName("MEM");
    Dataset ds(GDALCreate(mem, "", c.s.cols, c.s.rows, 1, type, nullptr));
    const double xmin = c.s.x0 - 0.5 * c.s.dx, ymax = c.s.y0 + (c.s.rows - 0.5) * c.s.dx;
    double gt[6] = {xmin, c.s.dx, 0.0, ymax, 0.0, -c.s.dx};
    GDALSetGeoTransform(ds.get(), gt);
    GDALSetSpatialRef(ds.get(), c.srs.get());
    return ds;
}

// Writes `name`.tif from value(i, j) of the model's cells, NaN for nodata.
void write_cog(const Context &c, const std::string &name, const std::string &description,
               const std::function<float(int, int)> &value)
{
    Dataset mem = site_raster(c, GDT_Float32);
    std::vector<float> v(static_cast<std::size_t>(c.s.cols) * static_cast<std::size_t>(c.s.rows));
    for (int row = 0; row < c.s.rows; ++row)
        for (int col = 1; col <= c.s.cols; ++col) {
            int i = 0, j = 0;
            c.s.model_cell(col, c.s.rows - row, i, j);
            const float x = value(i, j);
            v[static_cast<std::size_t>(row) * static_cast<std::size_t>(c.s.cols) + static_cast<std::size_t>(col - 1)] =
                std::isnan(x) ? export_nodata : x;
        }
    GDALRasterBandH b = GDALGetRasterBand(mem.get(), 1);
    GDALSetRasterNoDataValue(b, static_cast<double>(export_nodata));
    GDALSetDescription(b, description.c_str());
    if (GDALRasterIO(b, GF_Write, 0, 0, c.s.cols, c.s.rows, v.data(), c.s.cols, c.s.rows, GDT_Float32, 0, 0) != CE_None)
        throw OutputError(name + ": " + gdal_error());
    const std::string file = c.out + "/" + name + ".tif";
    const std::string temp = file + ".partial";
    StringList opts;
    opts.add("COMPRESS=DEFLATE").add("PREDICTOR=YES").add("NUM_THREADS=ALL_CPUS");
    CPLErrorReset();
    Dataset cog(
        GDALCreateCopy(GDALGetDriverByName("COG"), temp.c_str(), mem.get(), FALSE, opts.get(), nullptr, nullptr));
    if (!cog) throw OutputError(file + ": cannot be written: " + gdal_error());
    cog.reset();
    if (std::rename(temp.c_str(), file.c_str()) != 0) throw OutputError(file + ": cannot be put in place");
    std::printf("%s\n", file.c_str());
}

// The flooded land as polygons: cells on land at the start (bed above the
// still-water level) whose largest depth reached the threshold.
void write_flooded(const Context &c, const Field &max_depth, const Field &bed, double threshold)
{
    Dataset mem = site_raster(c, GDT_Byte);
    std::vector<unsigned char> v(static_cast<std::size_t>(c.s.cols) * static_cast<std::size_t>(c.s.rows), 0);
    for (int row = 0; row < c.s.rows; ++row)
        for (int col = 1; col <= c.s.cols; ++col) {
            int i = 0, j = 0;
            c.s.model_cell(col, c.s.rows - row, i, j);
            const double h = static_cast<double>(max_depth(i, j));
            v[static_cast<std::size_t>(row) * static_cast<std::size_t>(c.s.cols) + static_cast<std::size_t>(col - 1)] =
                bed(i, j) > 0.0f && h > 0.0 && h >= threshold ? 1 : 0;
        }
    GDALRasterBandH b = GDALGetRasterBand(mem.get(), 1);
    if (GDALRasterIO(b, GF_Write, 0, 0, c.s.cols, c.s.rows, v.data(), c.s.cols, c.s.rows, GDT_Byte, 0, 0) != CE_None)
        throw OutputError("flooded.gpkg: " + gdal_error());

    const std::string file = c.out + "/flooded.gpkg";
    const std::string temp = c.out + "/flooded.partial.gpkg";
    fs::remove(temp);
    Dataset gpkg(GDALCreate(GDALGetDriverByName("GPKG"), temp.c_str(), 0, 0, 0, GDT_Unknown, nullptr));
    if (!gpkg) throw OutputError(file + ": cannot be created: " + gdal_error());
    OGRLayerH layer = GDALDatasetCreateLayer(gpkg.get(), "flooded", c.srs.get(), wkbPolygon, nullptr);
    if (!layer) throw OutputError(file + ": layer cannot be created: " + gdal_error());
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
    if (GDALPolygonize(b, b, layer, 0, nullptr, nullptr, nullptr) != CE_None)
        throw OutputError(file + ": polygons cannot be made: " + gdal_error());
    OGR_L_ResetReading(layer);
    std::vector<Feature> all;
    for (Feature f(OGR_L_GetNextFeature(layer)); f; f.reset(OGR_L_GetNextFeature(layer)))
        all.push_back(std::move(f));
    for (Feature &f : all) {
        OGR_F_SetFieldDouble(f.get(), 1, OGR_G_Area(OGR_F_GetGeometryRef(f.get())));
        OGR_F_SetFieldDouble(f.get(), 2, threshold);
        if (OGR_L_SetFeature(layer, f.get()) != OGRERR_NONE)
            throw OutputError(file + ": cannot be written: " + gdal_error());
    }
    all.clear();
    if (GDALDatasetCommitTransaction(gpkg.get()) != OGRERR_NONE)
        throw OutputError(file + ": cannot be written: " + gdal_error());
    gpkg.reset();
    if (std::rename(temp.c_str(), file.c_str()) != 0) throw OutputError(file + ": cannot be put in place");
    std::printf("%s\n", file.c_str());
}

} // namespace

void export_results(const ExportOptions &o)
{
    init_gdal();
    Context c;
    c.g = read_georef(o.scenario + "/" + georef_file_name);
    try {
        c.s = site_grid(c.g);
    } catch (const InputError &e) {
        throw InputError(o.scenario + "/" + georef_file_name + ": " + e.what());
    }
    c.srs.reset(OSRNewSpatialReference(nullptr));
    if (OSRSetFromUserInput(c.srs.get(), c.g.crs_wkt.c_str()) != OGRERR_NONE)
        throw InputError(o.scenario + "/" + georef_file_name + ": key \"crs_wkt\" is not a CRS GDAL knows");
    OSRSetAxisMappingStrategy(c.srs.get(), OAMS_TRADITIONAL_GIS_ORDER);
    c.out = o.out;

    const std::string dir = o.scenario + "/output/";
    Field hmax, bed, f;
    const bool have_max = read_result(dir + "max_depth.mdt", c.g, 3, hmax);
    if (!have_max && o.snapshots.empty())
        throw InputError(dir + "max_depth.mdt: not found (run vornaquell --maxima in the scenario, or name "
                               "snapshots with --snapshot N)");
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
            long wide = 0;
            if (!read_result(dir + it.name + ".mdt", c.g, it.decimals, f, &wide)) continue;
            if (wide > 0)
                std::fprintf(stderr,
                             "vornaquell-prepare: warning: %s%s.mdt: %ld values too wide for the file are nodata in "
                             "%s.tif\n",
                             dir.c_str(), it.name, wide, it.name);
            write_cog(c, it.name, it.description, [&](int i, int j) { return wet(i, j) ? f(i, j) : nan; });
        }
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
