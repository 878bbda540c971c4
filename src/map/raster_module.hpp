#pragma once
// The module that reads rasters on the map for the model. GDAL and the
// hundred libraries it brings would cost every run of the model some 40 ms
// to load before its first line; the model loads this module, built on
// GDAL, only when a source grid is a raster.
#include <cstddef>

namespace vq {

// Its file, beside the program (the build tree) or in ../lib/vornaquell
// from it (an installed program).
inline constexpr const char *raster_module_file = "vornaquell-rasters.so";
inline constexpr const char *raster_module_folder = "../lib/vornaquell";

// The one function it exports, under this name: band 1 of `file` on the
// nx x ny model cells that the georef file `georef` places, as
// raster_on_grid brings it there with coverage; `value` and `inside` hold
// nx * ny cells, i + nx (j - 1) from 0. Returns 0, or 1 with the reason
// (naming the file) in `error`, cut to `error_size` bytes.
inline constexpr const char *raster_module_entry = "vq_raster_on_model_grid";
extern "C" {
using RasterOnModelGrid = int (*)(const char *file, const char *georef, int nx, int ny, double *value,
                                  unsigned char *inside, char *error, std::size_t error_size);
}

} // namespace vq
