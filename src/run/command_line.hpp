#pragma once
// The command line. Run without options the program does what it always did;
// every option adds a product computed alongside the run and leaves the run
// and its files as they are, except those that change the input: --inflow
// replaces the boundary series of the control file.
#include <stdexcept>
#include <string>
#include <vector>

#include "state/scheme_options.hpp"

namespace vq {

// A command line the program cannot follow: one line of text, exit status 2.
struct UsageError : std::runtime_error {
    explicit UsageError(const std::string &msg) : std::runtime_error(msg) {}
};

struct Options {
    bool help = false;
    bool version = false;
    bool maxima = false;     // --maxima: the maxima grid files
    bool netcdf = false;     // --netcdf: output/vornaquell.nc
    bool large_grid = false; // --large-grid: grids beyond 1099 x 1599 cells
    std::string gauges;      // --gauges FILE; empty without gauges
    int boundary_out = 0;    // --boundary-out I: the column recorded; 0 for none
    std::string inflow;      // --inflow FILE: the boundary record; empty for the control file's series
    // --initial-surface FILE, --initial-bed-change FILE: a source at t = 0
    std::string initial_surface, initial_bed_change;
    // --inflow-boundary absorbing, --side-walls, --sea-friction: choices of
    // the scheme; these, unlike the products, change the run.
    SchemeOptions scheme;
    bool inflow_boundary_given = false;
    // --checkpoint-every T: a checkpoint every T simulated seconds, and at a
    // stop signal; 0 for none. --restart FILE: continue from FILE.
    float checkpoint_every = 0.0f;
    std::string restart;
    // The arguments that make the run what it is, as given: all but those
    // of the checkpoints (a continuation must be given the same).
    std::vector<std::string> run_arguments;
};

// Throws UsageError for an unknown option, an argument that is not an option,
// a missing or unexpected value, an option given twice, or --netcdf in a build
// without NetCDF support.
Options parse_command_line(int argc, const char *const *argv);

// The text of --help and the line of --version.
std::string usage_text();
std::string version_text();

} // namespace vq
