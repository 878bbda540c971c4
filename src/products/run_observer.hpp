#pragma once
// Products computed alongside a run (maxima, gauges, other file formats)
// watch it through this interface. They read the run's view (run_view.hpp)
// and never change it, so the program's own outputs stay as they are
// whatever is watching.
#include "io/state_file.hpp"
#include "products/run_view.hpp"

namespace vq {

class RunObserver {
  public:
    virtual ~RunObserver() = default;
    // After the initial state, before the first step.
    virtual void started(const RunView &) {}
    // At the end of every time step (after the save of the old level,
    // before any snapshot of that step).
    virtual void stepped(const RunView &) {}
    // Right after snapshot n was written: D and u hold the masked values.
    virtual void snapshot_written(const RunView &, int /*n*/) {}
    // After the last step of a run that ended normally.
    virtual void finished(const RunView &) {}

    // Checkpoints, taken at the end of a step (after its snapshot): what a
    // continuation needs, the rows and records so far made whole on the disk
    // first. A product that keeps nothing across steps needs neither.
    virtual void save(StateWriter &) {}
    // In place of started(), when the run continues from a checkpoint: the
    // state saved, and the files as they stood then.
    virtual void resume(const RunView &s, const StateReader &) { started(s); }
    // After finished(), once the run's checkpoint is removed: what was kept
    // for a continuation can go (until then a kill still continues from it).
    virtual void released() {}
};

} // namespace vq
