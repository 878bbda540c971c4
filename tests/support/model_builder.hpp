#pragma once
// A model state prepared in memory as the input would leave it, for tests
// that run whole time steps without files.
#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "run/inflow.hpp"
#include "run/initial_state.hpp"
#include "state/model_state.hpp"
#include "support/still_water.hpp"

namespace vq::testing {

struct Scenario {
    int nx = 20, ny = 12;
    float dx = 10.0f;
    std::function<float(int, int)> bed = [](int, int) { return -5.0f; };
    float rgh = fixture_rgh, occ = 0.0f;
    float dtmax = 5.0f, comp_time = 100.0f, dtout = 10.0f;
    std::vector<float> series = {0.0f, 0.0f};
    float bfac1 = 1.0f, bfacn = 1.0f;
    // the sea above still water at t = 0; none for still water
    std::function<float(int, int)> surface;
    // the water level at t = 0 wherever it stands above the bed, on land too
    // (a reservoir behind a dam); none for still water at 0
    std::function<float(int, int)> level;
};

// Input as it would be read, then the inflow set-up and the initial state.
inline void prepare(ModelState &s, const Scenario &c)
{
    set_basin(s, c.nx, c.ny, c.dx, c.bed);
    if (c.level)
        for_each_cell(s, [&](int i, int j) {
            s.flow.eta(i, j) = c.level(i, j);
            s.flow.D(i, j) = std::max(s.flow.eta(i, j) - s.bed.dep(i, j), 0.0f);
        });
    s.control.dtmax = c.dtmax;
    s.control.comp_time = c.comp_time;
    s.control.dtout = c.dtout;
    s.control.bfac1 = c.bfac1;
    s.control.bfacn = c.bfacn;
    s.control.nts = static_cast<int>(std::min(c.series.size(), static_cast<std::size_t>(max_nts)));
    for (int k = 1; k <= s.control.nts; ++k)
        s.control.ts[static_cast<std::size_t>(k)] = c.series[static_cast<std::size_t>(k - 1)];
    s.control.sedsw = std::string("no") + std::string(48, ' ');
    for_each_cell(s, [&](int i, int j) {
        s.bed.rgh(i, j) = c.rgh;
        s.bed.occ(i, j) = std::min(c.occ, 99.0f);
    });
    inflow_setup(s);
    Field surface;
    if (c.surface) {
        surface.allocate(c.nx, c.ny);
        for_each_cell(s, [&](int i, int j) { surface(i, j) = c.surface(i, j); });
    }
    build_initial_state(s, c.surface ? &surface : nullptr);
    s.clock.time = 0.0f;
}

// A lake walled by land with a cone of dry land standing out of it, 24 x 20
// cells of 10 m, 3 m deep, at rest, run for `duration` s.
inline Scenario lake_around_an_island(float duration)
{
    Scenario c;
    c.nx = 24;
    c.ny = 20;
    c.dx = 10.0f;
    c.bed = [](int i, int j) {
        const float r = std::hypot(static_cast<float>(i) - 12.3f, static_cast<float>(j) - 10.6f);
        const float rim = std::max(std::fabs(static_cast<float>(i) - 12.5f), std::fabs(static_cast<float>(j) - 10.5f));
        return std::max(2.0f - 0.7f * r, -3.0f) + std::max(rim - 7.0f, 0.0f) * 1.3f;
    };
    c.comp_time = duration;
    return c;
}

// A basin 40 x 16 cells of 10 m walled by land (+5 m) along the north,
// south and east edges, 3 m deep or (beach) rising towards the east land,
// into which a 0.3 m wave enters for 40 s and drains out again in 120 s.
inline Scenario walled_basin(bool beach)
{
    Scenario c;
    c.nx = 40;
    c.ny = 16;
    c.dx = 10.0f;
    c.bed = [beach, nx = c.nx, ny = c.ny](int i, int j) {
        if (j <= 3 || j >= ny - 2 || i >= nx - 3) return 5.0f;
        return beach ? -3.0f + 0.12f * static_cast<float>(i) : -3.0f;
    };
    c.comp_time = 120.0f;
    c.series = {0.0f, 0.3f, 0.3f, 0.0f, 0.0f, 0.0f, 0.0f};
    return c;
}

// A flat channel 4 m deep, 120 x 30 cells of 20 m, into which a 2 cm pulse
// enters (peak at t = 15 s, one series value every 15 s), run for 390 s: wide
// enough that the open side edges, which let waves leave, do not drain the
// pulse on its way down the channel.
inline constexpr float pulse_channel_depth = 4.0f; // m
inline Scenario pulse_channel()
{
    Scenario c;
    c.nx = 120;
    c.ny = 30;
    c.dx = 20.0f;
    c.bed = [](int, int) { return -pulse_channel_depth; };
    c.comp_time = 390.0f;
    c.series.assign(27, 0.0f);
    c.series[1] = 0.02f;
    return c;
}

} // namespace vq::testing
