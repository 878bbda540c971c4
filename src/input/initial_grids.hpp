#pragma once
// Grids of the state at t = 0 that a run may be given besides its input: the
// water surface above still water (a tsunami source: the sea surface lifted
// and lowered by the sea-floor motion of an earthquake) and the change of the
// bed (that motion itself, which moves the land too).
#include <string>

#include "state/field.hpp"
#include "state/model_state.hpp"

namespace vq {

struct InitialGrids {
    std::string surface;    // --initial-surface FILE; empty for still water
    std::string bed_change; // --initial-bed-change FILE; empty for the bed as read
    float rise_time = 0.0f; // --rise-time T (s): the surface rises over T; 0 for all at t = 0
};

// No initial surface or bed change is larger than this: a source whose grid
// holds more has its values in other units, or is no source at all.
inline constexpr float largest_initial_offset = 100.0f; // m

// Reads a grid file of the run's nx x ny cells (values in metres, 3 implied
// decimals where a field has no decimal point). Its header must name the
// grid's nx and ny. Throws InputError naming the file and the value for a
// header of another grid, a value that is not finite or is larger than
// largest_initial_offset, and everything read_grid_file refuses.
void read_initial_grid(const std::string &file, Field &f, int nx, int ny);

// Lifts (lowers where negative) the bed by `change` in every cell: the bed
// as read and the reference bed that bed changes are measured from, so that
// the sediment model sees the moved bed as its starting point; the depth of
// still water follows.
void apply_bed_change(ModelState &s, const Field &change);

} // namespace vq
