#pragma once
// One NetCDF-4 file per run, following the CF conventions: the snapshots and
// the maxima of the run on the grid of cell centres.
#include <memory>
#include <optional>
#include <string>

#include "input/georef.hpp"
#include "products/maxima.hpp"
#include "products/run_observer.hpp"

#ifndef VQ_HAVE_NETCDF
#define VQ_HAVE_NETCDF 0
#endif

namespace vq {

inline constexpr const char *netcdf_file_name = "output/vornaquell.nc";
// The log of its records that a run with checkpoints keeps beside it.
inline constexpr const char *netcdf_record_log_name = "output/.vornaquell.nc.records";

// What drove a run besides the control file, among the global attributes:
// `inflow_file`, the boundary record in place of the series ts (empty for
// none); and, only for a run that read an options file or was given a set of
// scheme choices, `options` (every option in effect, as one command line),
// `options_file` and `scheme_set` (each when there is one).
struct RunSettings {
    std::string inflow_file;
    bool record_options = false;
    std::string options, options_file, scheme_set;
};

// Memory the writer takes for each cell: the place of every cell, the
// values of a grid and the velocities at the cell centres (20 bytes), and
// the library's chunk of a snapshot with its compressed copy (12 bytes).
inline constexpr std::size_t netcdf_bytes_per_cell = 32;

// Whether this build writes NetCDF (the netCDF-C library was found).
constexpr bool netcdf_supported()
{
    return VQ_HAVE_NETCDF != 0;
}
// Whether a NetCDF file of this process could not be closed (its write had
// failed): the program then ends without the library's shutdown, which
// would fail on it.
bool netcdf_file_left_open();
// The version of the netCDF-C library in use; empty without NetCDF support.
std::string netcdf_library_version();

// The writer of `file`. At every snapshot it writes the depth, the velocity at
// the cell centres, the bed and the bed change; at the end of a normal run the
// maxima of `maxima` (which must have finished before). With a boundary
// column (not 0), the surface along it at the start and after every step;
// with the settings of the run, what drove it besides the control file.
// Null without NetCDF support. Errors of the library are thrown as
// OutputError naming the file.
//
// With a `georef` (the scenario's georef.json) the file is on the site's map:
// the arrays are in the site's orientation (the turn undone), x and y are the
// coordinates of its CRS, the velocities its east and north components, and a
// CF grid mapping variable `crs` carries the CRS. The boundary column stays
// in the model's terms, along a dimension `model_j` where the turn makes the
// site's rows differ from the model's.
//
// With a `record_log` (a run with checkpoints) every record goes into that
// log too, and a continued run builds the file again from it: the NetCDF
// file of a run killed inside one of the library's writes may be
// unreadable, the log up to the checkpoint is not. The log is removed once
// the file is complete and the checkpoint gone (released()).
std::unique_ptr<RunObserver> make_netcdf_output(const std::string &file, const Maxima *maxima, int boundary_column = 0,
                                                std::optional<Georef> georef = std::nullopt,
                                                const RunSettings &settings = {}, const std::string &record_log = "");

} // namespace vq
