/*
 * Links a scenario folder to GDAL rasters. read_scenario_map gives the ScenarioMap that the
 * writers work from, read_result turns a fixed-width grid file into a Field, and write_cog takes
 * cell values from a callback into the raster made by site_raster. The GeoTIFF is made inside a
 * StagingFolder and renamed into place after GDAL has closed it without an error. The caller sets
 * `out` before write_cog, since read_scenario_map leaves it empty.
 */
#include "scenario_map.hpp"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "export.hpp"
#include "io/errors.hpp"
#include "io/grid_file.hpp"
#include "io/list_reader.hpp"

namespace vq::prepare {

namespace fs = std::filesystem;

ScenarioMap read_scenario_map(const std::string &scenario)
{
    ScenarioMap c;
    c.g = read_georef(scenario + "/" + georef_file_name);
    try {
        c.s = site_grid(c.g);
    } catch (const InputError &e) {
        // site_grid is given the Georef alone, so the file's path is added to its message here.
        throw InputError(scenario + "/" + georef_file_name + ": " + e.what());
    }
    c.srs.reset(OSRNewSpatialReference(nullptr));
    if (OSRSetFromUserInput(c.srs.get(), c.g.crs_wkt.c_str()) != OGRERR_NONE)
        throw InputError(scenario + "/" + georef_file_name + ": key \"crs_wkt\" is not a CRS GDAL knows");
    // Keeps x (easting or longitude) first; otherwise GDAL 3 follows the order of the CRS
    // definition, and a CRS that puts northing first would swap the coordinates transformed into
    // it.
    OSRSetAxisMappingStrategy(c.srs.get(), OAMS_TRADITIONAL_GIS_ORDER);
    return c;
}

bool read_result(const std::string &file, const Georef &g, int decimals, Field &f, long *too_wide)
{
    // A missing file is no error here: `f` and `too_wide` are left as they were.
    if (!fs::exists(file)) return false;
    const std::string text = read_whole_file(file);
    const std::vector<std::string_view> lines = split_lines(text);
    int nx = 0, ny = 0;
    if (lines.empty() || std::sscanf(std::string(lines[0]).c_str(), "%d %d", &nx, &ny) != 2 || nx != g.nx || ny != g.ny)
        throw InputError(file + ": the grid is not the " + std::to_string(g.nx) + " x " + std::to_string(g.ny) +
                         " of georef.json");
    f.allocate(g.nx, g.ny);
    // Each i starts a new line and its ny values run on ten to a line, so it takes ny / 10 lines
    // rounded up: 3 for ny = 25.
    const std::size_t per = (static_cast<std::size_t>(ny) + 9) / 10;
    long wide = 0;
    for (int i = 1; i <= nx; ++i)
        for (int j = 1; j <= ny; ++j) {
            const std::size_t line = 1 + static_cast<std::size_t>(i - 1) * per + static_cast<std::size_t>(j - 1) / 10;
            const std::size_t col = static_cast<std::size_t>((j - 1) % 10) * 8;
            if (line >= lines.size()) throw InputError(file + ": line " + std::to_string(line + 1) + " is missing");
            const std::string_view l = lines[line];
            // A line that ends early gives a shorter or an empty field instead of a read past its
            // end.
            const std::string_view field = col < l.size() ? l.substr(col, 8) : std::string_view();
            float x = 0.0f;
            // The test for empty is needed because find_first_not_of returns npos for an empty
            // field too, which would then count as asterisks.
            if (!field.empty() && field.find_first_not_of('*') == std::string_view::npos) {
                x = std::nanf("");
                ++wide;
            } else if (!read_field(field, decimals, x)) {
                throw InputError(file + ": line " + std::to_string(line + 1) + " (i = " + std::to_string(i) +
                                 ", j = " + std::to_string(j) + "): \"" + std::string(field) + "\" is not a number");
            }
            f(i, j) = x;
        }
    // Decided after the whole grid is read, so that the message gives the full count.
    if (too_wide)
        *too_wide = wide;
    else if (wide > 0)
        throw InputError(file + ": " + std::to_string(wide) + " values too wide for the file (asterisks)");
    return true;
}

Dataset site_raster(const ScenarioMap &c, GDALDataType type)
{
    GDALDriverH mem = GDALGetDriverByName("MEM");
    Dataset ds(GDALCreate(mem, "", c.s.cols, c.s.rows, 1, type, nullptr));
    // x0 and y0 are the centre of the lower left cell, while GDAL wants the outer corner of the
    // upper left one. With x0 = 100, y0 = 200, dx = 10 and 3 rows the corner is (95, 225). The
    // negative step in gt makes row 0 the northernmost.
    const double xmin = c.s.x0 - 0.5 * c.s.dx, ymax = c.s.y0 + (c.s.rows - 0.5) * c.s.dx;
    double gt[6] = {xmin, c.s.dx, 0.0, ymax, 0.0, -c.s.dx};
    GDALSetGeoTransform(ds.get(), gt);
    GDALSetSpatialRef(ds.get(), c.srs.get());
    return ds;
}

StagingFolder::StagingFolder(const std::string &out)
{
    // mkdtemp replaces the X's in place with a name not yet taken, hence the writable string.
    // Being inside `out` keeps the folder on the same file system as the final file, which rename
    // requires.
    std::string pattern = out + "/.vornaquell-export-XXXXXX";
    if (!::mkdtemp(pattern.data())) throw OutputError(out + ": cannot write there: " + std::strerror(errno));
    dir_ = pattern;
}

StagingFolder::~StagingFolder()
{
    std::error_code ec;
    // The error_code overload reports a failure in `ec` instead of throwing, as a destructor may
    // run while another exception is on its way.
    std::filesystem::remove_all(dir_, ec);
}

void StagingFolder::put(const std::string &name, const std::string &file) const
{
    // On POSIX a file already at the destination is replaced in one step, so a reader finds either
    // the old file or the new one.
    if (std::rename(path(name).c_str(), file.c_str()) != 0)
        throw OutputError(file + ": cannot be put in place: " + std::strerror(errno));
}

std::string write_failure(const std::string &file)
{
    return file + ": cannot be written (is the disk full, or a file-size limit reached?): " + gdal_error();
}

void write_cog(const ScenarioMap &c, const std::string &name, const std::string &description,
               const std::function<float(int, int)> &value, bool quiet)
{
    Dataset mem = site_raster(c, GDT_Float32);
    std::vector<float> v(static_cast<std::size_t>(c.s.cols) * static_cast<std::size_t>(c.s.rows));
    for (int row = 0; row < c.s.rows; ++row)
        for (int col = 1; col <= c.s.cols; ++col) {
            int i = 0, j = 0;
            // Raster rows run downwards from the north and model_cell is given them counted
            // upwards from 1: with 3 rows, row 0 is passed as 3 and row 2 as 1.
            c.s.model_cell(col, c.s.rows - row, i, j);
            const float x = value(i, j);
            // Has to be the value declared as the band's nodata below, or empty cells would read
            // as data.
            v[static_cast<std::size_t>(row) * static_cast<std::size_t>(c.s.cols) + static_cast<std::size_t>(col - 1)] =
                std::isnan(x) ? export_nodata : x;
        }
    GDALRasterBandH b = GDALGetRasterBand(mem.get(), 1);
    GDALSetRasterNoDataValue(b, static_cast<double>(export_nodata));
    GDALSetDescription(b, description.c_str());
    if (GDALRasterIO(b, GF_Write, 0, 0, c.s.cols, c.s.rows, v.data(), c.s.cols, c.s.rows, GDT_Float32, 0, 0) != CE_None)
        throw OutputError(name + ": " + gdal_error());
    const std::string file = c.out + "/" + name + ".tif";
    const StagingFolder staging(c.out);
    const std::string temp = staging.path(name + ".tif");
    StringList opts;
    opts.add("COMPRESS=DEFLATE").add("PREDICTOR=YES").add("NUM_THREADS=ALL_CPUS");
    CPLErrorReset();
    // The COG driver can copy a finished dataset but not create an empty one to fill, which is why
    // the raster is built in memory first.
    Dataset cog(
        GDALCreateCopy(GDALGetDriverByName("COG"), temp.c_str(), mem.get(), FALSE, opts.get(), nullptr, nullptr));
    if (!cog) throw OutputError(write_failure(file));
    // the file is whole only once closed
    CPLErrorReset();
    cog.reset();
    // A failure while the last blocks are flushed shows up in GDAL's error state, cleared just
    // before the close so that an older error is not mistaken for it.
    if (CPLGetLastErrorType() >= CE_Failure) throw OutputError(write_failure(file));
    staging.put(name + ".tif", file);
    if (!quiet) std::printf("%s\n", file.c_str());
}

} // namespace vq::prepare
