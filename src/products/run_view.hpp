#pragma once
// What the products read of a run: its grid, its clock, the settings of its
// control file, the flow and the bed. Nothing else of the state reaches them,
// and they change none of it.
#include "state/bed.hpp"
#include "state/clock.hpp"
#include "state/control_records.hpp"
#include "state/flow.hpp"
#include "state/grid.hpp"
#include "state/model_state.hpp"

namespace vq {

struct RunView {
    const Grid &grid;
    const Clock &clock;
    const ControlRecords &control;
    const Flow &flow;
    const Bed &bed;
};

// The view of a run's state, as the time loop hands it to the products.
inline RunView run_view(const ModelState &s)
{
    return {s.grid, s.clock, s.control, s.flow, s.bed};
}

} // namespace vq
