#pragma once
// A raster of any format GDAL reads, brought onto the site's grid by GDAL's
// warper (reprojected where its CRS differs).
#include <string>
#include <vector>

#include "map/gdal_handles.hpp"
#include "map/site.hpp"

namespace vq {

// Values of the site grid, row by row from the north (as GDAL orders them),
// NaN where there is no data.
struct SiteValues {
    int cols = 0, rows = 0;
    std::vector<double> v;
    double at(int c, int r_from_south) const
    {
        return v[static_cast<std::size_t>(rows - r_from_south) * static_cast<std::size_t>(cols) +
                 static_cast<std::size_t>(c - 1)];
    }
};

// Opens a raster; throws InputError naming the file when GDAL cannot.
Dataset open_raster(const std::string &file);

// The raster's own CRS (null when it has none).
Srs raster_srs(GDALDatasetH ds);

// The raster's bounds in the CRS `wkt`.
void raster_bounds(GDALDatasetH ds, const std::string &file, const std::string &wkt, double &xmin, double &ymin,
                   double &xmax, double &ymax);

// The size of the raster's cells measured in the CRS `wkt` (metres).
double raster_cell_size(GDALDatasetH ds, const std::string &file, const std::string &wkt);

// How a raster's cells are combined into the site's: for a continuous field
// the area-weighted average where the site's cells are coarser than the
// raster's (or as large), bilinear interpolation where they are finer; for
// classes the most frequent class, or the nearest cell.
std::string resampling_for(double site_dx, double raster_dx, bool classes);

// Band 1 of `ds` warped onto the site grid with GDAL's resampling `method`
// (average, bilinear, mode, near). A raster without a CRS is taken to be in
// the site's. Returns the in-memory result, nodata NaN.
Dataset warp_to_site(GDALDatasetH ds, const std::string &file, const Site &site, const std::string &method);

// The values of band 1 of an in-memory site raster.
SiteValues read_site_values(GDALDatasetH ds, const Site &site);

// "x = ..., y = ... (model cell i = ..., j = ...)": the place of value k.
std::string cell_place(const SiteValues &s, const Site &site, std::size_t k);
// Counts NaN cells; gives the first (from the north-west, row by row) as a
// text naming the site coordinates and the model cell.
std::size_t count_nodata(const SiteValues &s, const Site &site, std::string &first);

} // namespace vq
