// vornaquell: run-up and inundation of long waves over a coastal terrain,
// with sediment transport and bed change. Started in a scenario folder;
// options on the command line add products and change nothing of the run.
#include <cstdio>
#include <new>

#include "input/inflow_file.hpp"
#include "io/errors.hpp"
#include "run/command_line.hpp"
#include "run/products.hpp"
#include "run/time_loop.hpp"

int main(int argc, char** argv)
{
    vq::Options options;
    try {
        options = vq::parse_command_line(argc, argv);
    } catch (const vq::UsageError& e) {
        std::fprintf(stderr, "vornaquell: %s\n", e.what());
        return 2;
    }
    if (options.help) {
        std::fputs(vq::usage_text().c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::fputs(vq::version_text().c_str(), stdout);
        return 0;
    }

    vq::set_floating_point_mode();
    static vq::ModelState state;
    state.large_grid = options.large_grid;
    try {
        // Declared inside the try: a run stopped by an error closes the
        // products' files on the way out, keeping what they hold.
        vq::Products products(options);
        // A boundary record is read whole before the run, so that a bad one
        // stops the program before anything is computed.
        vq::InflowRecord inflow;
        if (!options.inflow.empty()) inflow = vq::read_inflow_file(options.inflow);
        vq::run_simulation(state, products.empty() ? nullptr : &products,
                           options.inflow.empty() ? nullptr : &inflow);
    } catch (const vq::InputError& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    } catch (const vq::OutputError& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    } catch (const vq::RunFailure& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "%s\n", e.what());
        return 3;
    } catch (const std::bad_alloc&) {
        std::fflush(stdout);
        std::fprintf(stderr, "not enough memory for the grid\n");
        return 1;
    }
    std::fflush(stdout);
    return 0;
}
