#pragma once
// The grids of a source at t = 0 (--initial-surface, --initial-bed-change) in
// every form the program takes: a grid file of its own layout, or a raster on
// the map (a GeoTIFF as vornaquell-prepare writes it, a NetCDF file GDAL reads
// as a raster with a CRS), told apart by the file's first bytes and placed on
// the grid through the scenario's georef.json beside the control file.
#include <string>

#include "state/field.hpp"

namespace vq {

enum class MapRaster { none, geotiff, netcdf };

// The kind of raster the first bytes of `file` announce: TIFF or BigTIFF,
// NetCDF classic, 64-bit offset or CDF-5, or HDF5 (NetCDF-4). none for any
// other file, and for one that cannot be opened (the grid file reader then
// says why).
MapRaster map_raster_kind(const std::string &file);

// What a source grid gives, for its messages: "initial surface" or "bed
// change". The bed change moves the land too: a raster without a value on
// land is noted there; the surface matters at sea only.
enum class SourceKind { surface, bed_change };

// Reads `file` as a source grid of the run's nx x ny cells into `f`. A grid
// file goes to read_initial_grid. A raster is brought onto the grid as
// vornaquell-prepare source brings it (raster_on_grid); a cell whose centre
// lies beyond the raster takes 0, with a warning; a cell without a value
// takes 0 on land (a bed of 0 m or above in `bed`, the bed as read) and is
// refused at sea; values must be finite and within largest_initial_offset.
// Throws InputError naming the file, and the cell and value where there is
// one; a program built without GDAL refuses every raster, saying what to do.
void read_source_grid(const std::string &file, SourceKind kind, const Field &bed, Field &f, int nx, int ny);

} // namespace vq
