#pragma once
// A raster on the map (a GeoTIFF, a NetCDF file, any raster GDAL reads, in
// any CRS) brought onto a scenario's model grid through its georef.json:
// warped onto the site's grid by GDAL, then read in the model's frame. Both
// vornaquell-prepare source and the model take rasters this one way, so that
// a source handed to either lands on the same cells with the same values.
#include <cstddef>
#include <string>
#include <vector>

#include "input/georef.hpp"
#include "map/site_raster.hpp"

namespace vq {

struct GridRaster {
    int nx = 0, ny = 0;
    std::vector<double> value;         // NaN where the raster has no value
    std::vector<unsigned char> inside; // 1 where the cell's centre lies on the raster (when asked for)
    bool averaged = false;             // area-weighted averaging; else bilinear interpolation
    Site site;
    SiteValues on_site; // the warped values on the site's grid, north up

    std::size_t cell(int i, int j) const
    {
        return static_cast<std::size_t>(i - 1) + static_cast<std::size_t>(nx) * static_cast<std::size_t>(j - 1);
    }
    double at(int i, int j) const { return value[cell(i, j)]; }
};

// Band 1 of `file` on the model cells of `g`: averaged where the grid's cells
// are as coarse as the raster's or coarser, bilinear where finer (see
// resampling_for). With `coverage` it also marks the cells whose centre lies
// within the raster's own extent, which tells a cell beyond the raster from
// one it holds no value for. Throws InputError naming the file when GDAL
// cannot read it or bring it onto the site's CRS.
GridRaster raster_on_grid(const std::string &file, const Georef &g, bool coverage);

} // namespace vq
