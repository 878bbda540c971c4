// vornaquell: run-up and inundation of long waves over a coastal terrain,
// with sediment transport and bed change. Started without arguments in a
// scenario folder.
#include <cstdio>
#include <new>

#include "input/input_error.hpp"
#include "run/time_loop.hpp"

int main()
{
    vq::set_floating_point_mode();
    static vq::ModelState state;
    try {
        vq::run_simulation(state);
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
