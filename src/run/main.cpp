// vornaquell: run-up and inundation of long waves over a coastal terrain,
// with sediment transport and bed change. Started in a scenario folder;
// options on the command line add products and change nothing of the run,
// except the few that choose the boundaries and the friction of the scheme.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "input/georef.hpp"
#include "input/inflow_file.hpp"
#include "io/console.hpp"
#include "io/errors.hpp"
#include "io/interruption.hpp"
#include "io/message_text.hpp"
#include "map/source_grid.hpp"
#include "products/netcdf_output.hpp"
#include "run/checkpoint.hpp"
#include "run/command_line.hpp"
#include "run/folder_lock.hpp"
#include "run/openmp_waits.hpp"
#include "run/options_file.hpp"
#include "run/products.hpp"
#include "run/time_loop.hpp"

namespace {

// A message as one line on standard error, whatever bytes of the input it
// quotes.
void report(const char *message)
{
    std::fflush(stdout);
    const std::string line = vq::printable(message, std::string::npos);
    std::fprintf(stderr, "%s\n", line.c_str());
}

void report_stop(const vq::Interrupted &e)
{
    std::fflush(stdout);
    if (e.in_run)
        std::fprintf(stderr, "vornaquell: stopped by %s at simulated time %.9g s\n", e.what(),
                     static_cast<double>(e.time));
    else
        std::fprintf(stderr, "vornaquell: stopped by %s before the first time step\n", e.what());
}

// The console lines are part of the results: a run whose standard output
// could not be written (a full device, a closed pipe) has not succeeded.
int checked_stdout(int status)
{
    errno = 0;
    bool failed = std::fflush(stdout) != 0;
    int err = errno;
    failed = std::ferror(stdout) != 0 || failed;
    if (std::fclose(stdout) != 0) {
        failed = true;
        err = errno;
    }
    if (!failed) return status;
    if (vq::console_write_error() != 0) err = vq::console_write_error();
    if (err != 0)
        std::fprintf(stderr, "vornaquell: standard output could not be written: %s\n", std::strerror(err));
    else
        std::fprintf(stderr, "vornaquell: standard output could not be written\n");
    return status == 0 ? 1 : status;
}

int run(const vq::Options &options)
{
    vq::set_floating_point_mode();
    static vq::ModelState state;
    state.grid.large_grid = options.large_grid;
    state.grid.product_bytes_per_cell = vq::product_bytes_per_cell(options);
    state.scheme = options.scheme;
    try {
        vq::FolderLock lock;
        // Declared inside the try: a run stopped by an error closes the
        // products' files on the way out, keeping what they hold.
        vq::Products products(options);
        // A boundary record is read before the run, so that a bad one stops
        // the program before anything is computed; the values of a NetCDF
        // record once the grid says how many rows it must have.
        vq::InflowRecord inflow;
        if (!options.inflow.empty()) inflow = vq::read_inflow_declaration(options.inflow);
        vq::RunFiles files = vq::option_files(options);
        const vq::InitialGrids initial{options.initial_surface, options.initial_bed_change, options.rise_time};
        vq::Checkpointing checkpoints;
        checkpoints.every = options.checkpoint_every;
        checkpoints.file = vq::checkpoint_file_name;
        checkpoints.arguments = options.run_arguments;
        // the site of a NetCDF file is an input of the run too, and so it is
        // of a source raster, which it places on the grid
        std::error_code ec;
        const bool source_raster = vq::map_raster_kind(options.initial_surface) != vq::MapRaster::none ||
                                   vq::map_raster_kind(options.initial_bed_change) != vq::MapRaster::none;
        if ((checkpoints.every > 0.0f || !options.restart.empty()) && (options.netcdf || source_raster) &&
            std::filesystem::exists(vq::georef_file_name, ec))
            files.inputs.push_back({vq::georef_file_name, options.netcdf ? "the site of the grid (--netcdf)"
                                                                         : "the site of the grid (a source raster)"});
        // a checkpoint of other inputs or of another program is refused before anything is written
        std::optional<vq::StateReader> resume;
        if (!options.restart.empty()) resume = vq::open_checkpoint(options.restart, options.run_arguments);
        checkpoints.resume = resume ? &*resume : nullptr;
        vq::run_simulation(state, products.empty() ? nullptr : &products, options.inflow.empty() ? nullptr : &inflow,
                           &files, &initial, &checkpoints);
    } catch (const vq::FolderBusy &e) {
        report(e.what());
        return 1;
    } catch (const vq::InputError &e) {
        report(e.what());
        return 1;
    } catch (const vq::OutputError &e) {
        report(e.what());
        return 1;
    } catch (const vq::RunFailure &e) {
        report(e.what());
        return 3;
    } catch (const vq::Interrupted &e) {
        report_stop(e);
        return vq::stop_status(e.signal);
    } catch (const std::bad_alloc &) {
        report("not enough memory for the grid");
        return 1;
    }
    return 0;
}

// The options of the command line over those of the folder's options file;
// help and version read no file. Returns the exit status of a failure, or -1.
int resolved_options(int argc, char **argv, vq::Options &options)
{
    vq::GivenOptions command_line;
    try {
        command_line = vq::parse_options(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
        if (command_line.options.help || command_line.options.version || command_line.options.no_options_file ||
            !vq::has_options_file()) {
            options = vq::resolve_options(nullptr, "", command_line);
            return -1;
        }
    } catch (const vq::UsageError &e) {
        std::fprintf(stderr, "vornaquell: %s\n", e.what());
        return 2;
    }
    vq::GivenOptions file;
    try {
        file = vq::read_options_file();
    } catch (const vq::InputError &e) {
        report(e.what());
        return 1;
    }
    try {
        options = vq::resolve_options(&file, vq::options_file_name, command_line);
    } catch (const vq::UsageError &e) {
        std::fprintf(stderr, "vornaquell: %s\n", e.what());
        return 2;
    }
    report(vq::options_file_note(vq::options_file_name, file, command_line).c_str());
    return -1;
}

} // namespace

int main(int argc, char **argv)
{
    vq::bound_openmp_waits(argv);
    vq::Options options;
    if (const int failed = resolved_options(argc, argv, options); failed >= 0) return failed;
    if (options.help) {
        std::fputs(vq::usage_text().c_str(), stdout);
        return checked_stdout(0);
    }
    if (options.version) {
        std::fputs(vq::version_text().c_str(), stdout);
        return checked_stdout(0);
    }
    // A closed pipe is reported at the end like any failed write, rather than
    // killing the run half-way.
    std::signal(SIGPIPE, SIG_IGN);
    vq::catch_stop_signals();
    if (options.checkpoint_every > 0.0f) vq::catch_checkpoint_signal();
    const int status = checked_stdout(run(options));
    if (vq::netcdf_file_left_open()) {
        // Every file of the run is closed; only the storage library's exit
        // handlers are skipped, which would close the failed file again.
        std::fflush(stderr);
        std::_Exit(status);
    }
    return status;
}
