#pragma once
// Start-up: everything between the command line and the first time step.
#include "input/inflow_file.hpp"
#include "input/initial_grids.hpp"
#include "run/rising_source.hpp"
#include "run/run_files.hpp"
#include "state/model_state.hpp"

namespace vq {

// Start-up fills the whole state and wires its parts into the readers.
// Input (with the sediment parameters of a sediment run), the values of a
// boundary record read by its declaration and its check against the run,
// inflow set-up, initial state and the two
// opening lines. Before anything is written, the files of the run (those of
// the control file, and `files` of the options) are checked for an input
// that is also an output, and an output folder holding snapshots of an
// earlier run is warned of; the settings that make a run doubtful are
// warned of at the end. With `initial`, the bed is moved and the sea lifted
// at t = 0 by its grids, read once the bathymetry has given the grid; with
// its rise time, the run starts from still water and `rising` receives the
// surface that rises over it.
void start_up(ModelState &s, InflowRecord *inflow = nullptr, const RunFiles *files = nullptr,
              const InitialGrids *initial = nullptr, RisingSurface *rising = nullptr);

} // namespace vq
