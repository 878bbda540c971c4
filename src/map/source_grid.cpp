/*
 * Reads a source grid for the start of a run, choosing the reader by the file's first bytes. A
 * file that is no map raster goes to read_initial_grid. For a raster the scenario's georef.json is
 * checked against the run's grid, a separately loaded module fills arrays of values and coverage
 * flags, and each cell is then accepted, set to 0 or refused. Built without GDAL, the same call
 * ends in an error that says what to do instead.
 */
#include "map/source_grid.hpp"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "input/control_file.hpp"
#include "input/georef.hpp"
#include "input/initial_grids.hpp"
#include "io/errors.hpp"
#include "io/number_text.hpp"
#include "io/warning.hpp"

#ifndef VQ_HAVE_GDAL
// A build that does not set the macro gets the variant that refuses rasters.
#define VQ_HAVE_GDAL 0
#endif

#if VQ_HAVE_GDAL
#include <dlfcn.h>

#include <vector>

#include "map/raster_module.hpp"
#endif

namespace vq {

namespace {

const char *kind_name(MapRaster k)
{
    return k == MapRaster::geotiff ? "GeoTIFF" : "NetCDF file";
}

const char *prepare_option(SourceKind k)
{
    return k == SourceKind::surface ? "--surface-raster" : "--bed-change-raster";
}

#if VQ_HAVE_GDAL

const char *source_name(SourceKind k)
{
    return k == SourceKind::surface ? "initial surface" : "bed change";
}

std::string metres(double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return buf;
}

// "cell i = .., j = .. (x = .., y = .. in the site's CRS)"
std::string place(const Georef &g, int i, int j)
{
    // The transform holds x in t[0] to t[2] and y in t[3] to t[5], each as the value at cell (1,
    // 1), the step per i and the step per j. With {500, 10, 0, 200, 0, 10}, cell (3, 2) lies at x
    // = 520, y = 210.
    const auto &t = g.cell_centre_transform;
    const double x = t[0] + t[1] * (i - 1) + t[2] * (j - 1), y = t[3] + t[4] * (i - 1) + t[5] * (j - 1);
    return "cell i = " + std::to_string(i) + ", j = " + std::to_string(j) + " (x = " + metres(x) +
           ", y = " + metres(y) + ")";
}

Georef scenario_georef(const std::string &file, MapRaster k, SourceKind kind, int nx, int ny)
{
    std::error_code ec;
    // The error_code form returns false instead of throwing, so a file that cannot be examined
    // gets the same explanation as a missing one.
    if (!std::filesystem::is_regular_file(georef_file_name, ec))
        throw InputError(file + ": a " + kind_name(k) + " on the map is placed on the grid through the scenario's " +
                         georef_file_name + ", and there is none beside " + control_file_name +
                         " (vornaquell-prepare writes it with the scenario; or bring the raster onto the grid with "
                         "vornaquell-prepare source " +
                         "SCENARIO " + prepare_option(kind) + " " + file + ")");
    const Georef g = read_georef(georef_file_name);
    // The value arrays are sized by the run's nx and ny while the cells are placed by georef.json,
    // so the two must agree before anything is read.
    if (g.nx != nx || g.ny != ny)
        throw InputError(std::string(georef_file_name) + ": places a grid of " + std::to_string(g.nx) + " x " +
                         std::to_string(g.ny) + " cells; the bathymetry has " + std::to_string(nx) + " x " +
                         std::to_string(ny) + " (needed to place " + file + ")");
    return g;
}

// The module's entry, loaded once: beside the program, or where an
// installation puts it.
RasterOnModelGrid raster_module(const std::string &file)
{
    // Only a successful load is remembered; after a failure the next call searches again. The
    // library is never closed, since `entry` points into it for the rest of the run.
    static RasterOnModelGrid entry = nullptr;
    if (entry) return entry;
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path();
    std::string tried, reason;
    for (const std::filesystem::path &p : {exe / raster_module_file, exe / raster_module_folder / raster_module_file}) {
        tried += (tried.empty() ? "" : " or ") + p.lexically_normal().string();
        if (!std::filesystem::exists(p, ec)) continue;
        // RTLD_NOW makes an unresolved function fail here, where it can be reported, and not in
        // the middle of a warp. RTLD_LOCAL keeps the module's symbols from serving libraries
        // loaded later.
        void *lib = dlopen(p.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!lib) {
            const char *e = dlerror();
            reason = e ? e : "cannot be loaded";
            continue;
        }
        // dlsym knows no types: the function behind this name must have exactly the signature
        // RasterOnModelGrid, or the call goes wrong without a message.
        entry = reinterpret_cast<RasterOnModelGrid>(dlsym(lib, raster_module_entry));
        if (entry) return entry;
        reason = p.string() + " has no entry " + raster_module_entry;
    }
    throw InputError(file + ": a raster on the map, read by the module " + raster_module_file +
                     " of this program, which is not at " + tried + (reason.empty() ? "" : " (" + reason + ")") +
                     ": build or install the programs whole");
}

void read_raster_grid(const std::string &file, MapRaster k, SourceKind kind, const Field &bed, Field &f, int nx, int ny)
{
    // Placement is checked before the module is loaded, so a missing or mismatched georef.json is
    // reported first.
    const Georef g = scenario_georef(file, k, kind, nx, ny);
    const RasterOnModelGrid on_grid = raster_module(file);
    const std::size_t cells = static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny);
    std::vector<double> value(cells);
    std::vector<unsigned char> inside(cells);
    char error[4096] = {};
    // The module reports failure by a non-zero result and a text in `error`, which becomes an
    // InputError on this side. The buffer starts zeroed, so it is a valid string even if nothing
    // is written to it.
    if (on_grid(file.c_str(), georef_file_name, nx, ny, value.data(), inside.data(), error, sizeof error) != 0)
        throw InputError(error);
    // i runs fastest, the layout of GridRaster: with nx = 100, cell (3, 2) is element 102.
    const auto cell = [nx](int i, int j) {
        return static_cast<std::size_t>(i - 1) + static_cast<std::size_t>(nx) * static_cast<std::size_t>(j - 1);
    };
    f.allocate(nx, ny);
    std::size_t outside = 0, land = 0, covered = 0;
    std::string first_outside, first_land;
    for (int j = 1; j <= ny; ++j)
        for (int i = 1; i <= nx; ++i) {
            const double v = value[cell(i, j)];
            float taken = 0.0f;
            // Coverage is tested before the value. A cell whose centre is off the raster takes 0
            // whatever `value` holds, and does so at sea too, where a covered cell without a value
            // is refused.
            if (!inside[cell(i, j)]) {
                if (outside++ == 0) first_outside = place(g, i, j);
            } else if (std::isnan(v)) {
                ++covered;
                // A bed of exactly 0 m counts as land.
                if (bed(i, j) < 0.0f)
                    throw InputError(file + ": " + place(g, i, j) + ": no value (nodata) at sea (the bed at " +
                                     float_text(bed(i, j)) + " m): the " + source_name(kind) +
                                     " must be given wherever the sea is");
                if (land++ == 0) first_land = place(g, i, j);
            } else {
                ++covered;
                // Compared as a double before the narrowing to float. An infinite value fails the
                // comparison as well; NaN has been dealt with above.
                if (!(std::fabs(v) <= static_cast<double>(largest_initial_offset)))
                    throw InputError(file + ": " + place(g, i, j) + ": " + number_text(v) + " m is beyond the +-" +
                                     float_text(largest_initial_offset) +
                                     " m an earthquake moves the sea floor or the sea");
                taken = static_cast<float>(v);
            }
            f(i, j) = taken;
        }
    // `covered` counts cells on the raster with or without a value, so a raster holding only
    // nodata over land passes. The test comes before the warnings, as a raster that misses the
    // grid is an error and not a long list of zeros.
    if (covered == 0)
        throw InputError(file + ": the raster covers no cell of the grid (the site's CRS: " +
                         (g.epsg ? "EPSG:" + std::to_string(*g.epsg) : std::string("as georef.json gives it")) +
                         "); is it the raster of another place, or in another CRS than it says?");
    if (outside)
        warning(file + ": " + std::to_string(outside) +
                " cells of the grid lie beyond the raster and take 0, the first " + first_outside);
    if (land && kind == SourceKind::bed_change)
        warning(file + ": " + std::to_string(land) + " cells of dry land have no value and do not move, the first " +
                first_land);
}

#else

// Same parameters as the GDAL variant, so read_source_grid calls either without a switch of its
// own.
[[noreturn]] void read_raster_grid(const std::string &file, MapRaster k, SourceKind kind, const Field &, Field &, int,
                                   int)
{
    throw InputError(file + ": a " + kind_name(k) +
                     " on the map, and this vornaquell was built without GDAL, which reads such rasters: bring it "
                     "onto the grid with vornaquell-prepare source SCENARIO " +
                     prepare_option(kind) + " " + file +
                     " and give the grid file it writes, or build vornaquell with GDAL (Debian's libgdal-dev)");
}

#endif

} // namespace

MapRaster map_raster_kind(const std::string &file)
{
    std::ifstream in(file, std::ios::binary);
    char b[8] = {};
    // Eight bytes are the longest signature compared below. A shorter file, or one that did not
    // open, fails this read and counts as no raster.
    if (!in.read(b, sizeof b)) return MapRaster::none;
    const auto starts = [&b](const char *magic, std::size_t n) { return std::memcmp(b, magic, n) == 0; };
    // Some signatures contain zero bytes, so the lengths are given and memcmp is used; a string
    // comparison would stop at the zero.
    if (starts("II*\0", 4) || starts("MM\0*", 4) || starts("II+\0", 4) || starts("MM\0+", 4)) return MapRaster::geotiff;
    if (starts("CDF\x01", 4) || starts("CDF\x02", 4) || starts("CDF\x05", 4) || starts("\x89HDF\r\n\x1a\n", 8))
        return MapRaster::netcdf;
    return MapRaster::none;
}

// `bed` must already hold the run's bed for a raster, whose cells without a value are judged by
// it; the plain grid reader does not get it.
void read_source_grid(const std::string &file, SourceKind kind, const Field &bed, Field &f, int nx, int ny)
{
    const MapRaster k = map_raster_kind(file);
    if (k == MapRaster::none)
        read_initial_grid(file, f, nx, ny);
    else
        read_raster_grid(file, k, kind, bed, f, nx, ny);
}

} // namespace vq
