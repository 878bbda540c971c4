#include "run/start_up.hpp"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "input/run_input.hpp"
#include "io/console.hpp"
#include "map/source_grid.hpp"
#include "run/inflow.hpp"
#include "run/initial_state.hpp"
#include "run/run_warnings.hpp"
#include "sediment/sediment_parameters.hpp"

namespace vq {

void start_up(ModelState &s, InflowRecord *inflow, const RunFiles *files, const InitialGrids *initial,
              RisingSurface *rising)
{
    read_run_input(s, [files](const ModelState &m) {
        check_run_files(m, files ? *files : RunFiles{});
        warn_of_earlier_snapshots();
    });
    // The sea-floor motion of a source comes before everything that is
    // derived from the bed; its surface is set on the moved bed. Both grids
    // are read on the bed as read: a raster on the map must give a value
    // wherever that bed lies at sea.
    Field surface, change;
    if (initial && !initial->bed_change.empty())
        read_source_grid(initial->bed_change, SourceKind::bed_change, s.bed.dep, change, s.grid.nx, s.grid.ny);
    if (initial && !initial->surface.empty())
        read_source_grid(initial->surface, SourceKind::surface, s.bed.dep, surface, s.grid.nx, s.grid.ny);
    if (change.allocated()) apply_bed_change(s, change);
    // The grain parameters follow from the grids just read; their lines
    // belong to the input phase of the console.
    if (!switch_equals(s.control.sedsw, "no")) sediment_parameters(s.grid, s.constants, s.control, s.sed);
    ConsoleLine().text("end of dinput").print();
    if (inflow) {
        read_record_values(*inflow, s.grid.ny);
        check_inflow_record(*inflow, s.grid.ny, s.control.comp_time);
    }
    inflow_setup(s);
    const bool rises = surface.allocated() && initial->rise_time > 0.0f && rising != nullptr;
    build_initial_state(s, surface.allocated() && !rises ? &surface : nullptr);
    if (rises) rising_surface_setup(s.grid, s.bed, s.flow, surface, initial->rise_time, *rising);
        // The text of the input files is gone; hand its memory back to the
        // system rather than keep it for the rest of the run.
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
    s.clock.time = 0.0f;
    ConsoleLine().text("dt       =").real(s.clock.dt).print();
    ConsoleLine().text("comp_time=").real(s.control.comp_time).print();
    warn_of_doubtful_settings(s);
}

} // namespace vq
