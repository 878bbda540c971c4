#pragma once
// A small sediment grid built in code: still water of uniform depth over a
// flat bed of 0.2 mm sand, nothing non-erodible, 1 s steps on a 10 m grid.
#include <gtest/gtest.h>

#include <string>

#include "sediment/sediment_parameters.hpp"
#include "sediment/sediment_routines.hpp"
#include "sediment/sediment_step.hpp"
#include "state/model_state.hpp"
#include "support/still_water.hpp"

namespace vq::testing {

struct SedimentGrid {
    ModelState s;

    SedimentGrid(int nx, int ny, float depth = 2.0f)
    {
        set_basin(s, nx, ny, 10.0f, [depth](int, int) { return -depth; });
        s.allocate_sediment();
        s.clock.dt = 1.0f;
        s.control.density = 2.65f;
        s.control.porosity = 0.4f;
        for_cells([&](int i, int j) {
            s.sed.d50(i, j) = 0.0002f;
            s.sed.msf(i, j) = 8.0f;
            s.sed.mask(i, j) = 0.0f;
        });
    }

    // Every cell i = 1..nx, j = 1..ny (never the halo).
    template <class F> void for_cells(F &&f) { for_each_cell(s, f); }

    // The derivation at the end of input, with its console lines captured,
    // and the reference bed taken from the bed as it stands.
    std::string prepare()
    {
        ::testing::internal::CaptureStdout();
        sediment_parameters(s.grid, s.constants, s.control, s.sed);
        std::string out = ::testing::internal::GetCapturedStdout();
        for_cells([&](int i, int j) { s.bed.dep0(i, j) = s.bed.dep(i, j); });
        return out;
    }

    // A uniform flux field, the same on every face.
    void uniform_flux(float qx, float qy)
    {
        for_each_place(s, [&](int i, int j) {
            s.flow.qx(i, j) = qx;
            s.flow.qy(i, j) = qy;
        });
    }

    // The flow-derived fields and the bed-load rates of a step, before the
    // barriers cut any of them.
    void flow_and_bed_load()
    {
        sediment_flow_fields(s.grid, s.constants, s.bed, s.flow, s.sed);
        bed_load_rates(s.grid, s.clock, s.bed, s.sed);
    }
};

} // namespace vq::testing
