#pragma once
// The command line. Run without options the program does what it always did;
// every option adds a product computed alongside the run and leaves the run
// and its files as they are, except those that change the input: --inflow
// replaces the boundary series of the control file.
//
// The same options may come from the scenario folder's options file
// (run/options_file.hpp). The two sources are read alike, one option at a
// time, and then resolved into one set: an option the command line names
// takes its value from the command line alone; an option only the file names
// keeps the file's. A set of scheme choices (--scheme NAME) then supplies its
// members for every choice neither source names.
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
    // --rise-time T: the initial surface rises over T seconds (0: at t = 0)
    float rise_time = 0.0f;
    bool rise_time_given = false;
    // --inflow-boundary absorbing, --side-walls, --sea-friction: choices of
    // the scheme; these, unlike the products, change the run.
    SchemeOptions scheme;
    bool inflow_boundary_given = false;
    bool line_order_given = false;
    bool shoreline_given = false;
    // --checkpoint-every T: a checkpoint every T simulated seconds, and at a
    // stop signal; 0 for none. --restart FILE: continue from FILE.
    float checkpoint_every = 0.0f;
    std::string restart;
    // The arguments that make the run what it is, set by resolve_options:
    // every option in effect (of the command line, the options file and a
    // set) but those of the checkpoints, a word for each name and value (a
    // continuation must be given the same).
    std::vector<std::string> run_arguments;
    std::string scheme_set;       // --scheme NAME; empty when not given
    bool no_options_file = false; // --no-options-file: the folder's options file is not read
    // Set by resolve_options: the name of the options file read (empty for
    // none) and the options in effect, as one line ("--inflow f.csv
    // --scheme validated --inflow-boundary absorbing ...").
    std::string options_file;
    std::string in_effect;
};

// One option as given: its name (the long form) and its value, if it takes one.
struct GivenOption {
    std::string name;
    std::string value;
    bool has_value = false;
};

// The options of one source, and each option as it was given there.
struct GivenOptions {
    Options options;
    std::vector<GivenOption> given;
    bool names(const std::string &name) const;
};

// Reads words as a command line (without the program's name). Throws
// UsageError for an unknown option, an argument that is not an option, a
// missing or unexpected value, or an option given twice.
GivenOptions parse_options(const std::vector<std::string> &words);

// The options of the command line over those of the options file (null
// without one), with the members of a set of scheme choices for every choice
// that neither names. Throws UsageError for an unknown set, or --netcdf in a
// build without NetCDF support.
Options resolve_options(const GivenOptions *file, const std::string &file_name, const GivenOptions &command_line);

// parse_options and resolve_options of the command line alone.
Options parse_command_line(int argc, const char *const *argv);

// The text of --help and the line of --version.
std::string usage_text();
std::string version_text();

} // namespace vq
