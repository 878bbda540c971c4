// Maxima of a run: largest depth, speed and momentum flux, the hazard products
// of one step, arrival time and time wet, per cell.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "products/cell_centre.hpp"
#include "products/maxima.hpp"
#include "run/time_loop.hpp"
#include "support/model_builder.hpp"
#include "support/product_scenario.hpp"

namespace vq::testing {
namespace {

TEST(Maxima, StillLakeKeepsItsDepthAndNothingArrives)
{
    ModelState s;
    Scenario c;
    c.nx = 24;
    c.ny = 10;
    // a lake 4 m deep with a shore of dry land in the east and a shallow fringe
    c.bed = [](int i, int) { return i > 18 ? 1.5f : i > 16 ? -0.05f : -4.0f; };
    c.comp_time = 60.0f;
    prepare(s, c);
    Field depth0;
    depth0.allocate(s.grid.nx, s.grid.ny);
    for (int j = 1; j <= s.grid.ny; ++j)
        for (int i = 1; i <= s.grid.nx; ++i)
            depth0(i, j) = shown_depth(s.flow, s.bed, i, j);
    Maxima m(false);
    Schedule sch;
    sch.tprint = FLT_MAX;
    sch.tsnap = FLT_MAX;
    sch.observer = &m;
    m.started(run_view(s));
    int steps = 0;
    while (s.clock.time < s.control.comp_time) {
        time_step(s, sch);
        ++steps;
    }
    m.finished(run_view(s));
    ASSERT_GT(steps, 20);
    int wet = 0, dry = 0;
    for (int j = 1; j <= s.grid.ny; ++j)
        for (int i = 1; i <= s.grid.nx; ++i) {
            SCOPED_TRACE(::testing::Message() << "cell " << i << "," << j);
            ASSERT_EQ(m.max_depth()(i, j), depth0(i, j));
            ASSERT_EQ(m.max_speed()(i, j), 0.0f);
            ASSERT_EQ(m.max_momentum_flux()(i, j), 0.0f);
            ASSERT_EQ(m.arrival_time()(i, j), Maxima::never_reached);
            // wet for the whole run, or never
            ASSERT_EQ(m.time_wet()(i, j), depth0(i, j) > 0.0f ? s.clock.time : 0.0f);
            (depth0(i, j) > 0.0f ? wet : dry)++;
        }
    EXPECT_GT(wet, 0);
    EXPECT_GT(dry, 0);
}

// A grid set by hand, step by step, to follow each rule of the maxima.
struct HandMadeRun {
    ModelState s;
    Maxima m{false};
    HandMadeRun()
    {
        s.allocate_grid(5, 5);
        for (int j = 1; j <= 5; ++j)
            for (int i = 1; i <= 5; ++i) {
                s.bed.zb(i, j) = -2.0f;
                s.flow.eta(i, j) = 0.0f;
            }
        s.bed.zb(4, 4) = 0.0f; // dry land, the surface on the bed
        s.bed.zb(5, 5) = 0.0f;
        s.clock.time = 0.0f;
        m.started(run_view(s));
    }
    // Faces of cell (3, 3) at u = 1 and 3 (west, east), v = 1 and 3 (south,
    // north): u = v = 2 at its centre.
    void flow_through_cell_3_3()
    {
        s.flow.u(3, 3) = 1.0f;
        s.flow.u(4, 3) = 3.0f;
        s.flow.v(3, 2) = 1.0f;
        s.flow.v(3, 3) = 3.0f;
    }
    void step(float t)
    {
        s.clock.time = t;
        m.stepped(run_view(s));
    }
};

TEST(Maxima, ArrivalAndTimeWetFollowTheClock)
{
    HandMadeRun r;
    ModelState &s = r.s;
    // t = 1: the sea rises 0.04 m, not yet an arrival; the land stays dry
    s.flow.eta(2, 2) = 0.04f;
    r.step(1.0f);
    // t = 2: the rise reaches 0.05 m exactly; the land holds 0.1 m exactly
    s.flow.eta(2, 2) = 0.05f;
    s.flow.eta(4, 4) = 0.1f;
    r.step(2.0f);
    // t = 3.5: still wet; t = 4: dry again (0.09 m); t = 6: wet to the end
    r.step(3.5f);
    s.flow.eta(4, 4) = 0.09f;
    r.step(4.0f);
    s.flow.eta(4, 4) = 0.2f;
    r.step(6.0f);
    // the sea falls back: the first arrival stays
    s.flow.eta(2, 2) = 0.0f;
    r.step(7.0f);
    r.m.finished(run_view(s));
    const Maxima &m = r.m;
    EXPECT_EQ(m.arrival_time()(2, 2), 2.0f);
    EXPECT_EQ(m.arrival_time()(3, 3), Maxima::never_reached);
    EXPECT_EQ(m.arrival_time()(4, 4), 2.0f);
    EXPECT_EQ(m.arrival_time()(5, 5), Maxima::never_reached);
    // wet over (1, 3.5] and (4, 7]: the steps that end wet count whole
    EXPECT_EQ(m.time_wet()(4, 4), 2.5f + 3.0f);
    EXPECT_EQ(m.time_wet()(2, 2), 7.0f);
    EXPECT_EQ(m.time_wet()(5, 5), 0.0f);
    EXPECT_EQ(m.max_depth()(2, 2), 2.05f);
    EXPECT_EQ(m.max_depth()(4, 4), 0.2f);
    EXPECT_EQ(m.max_depth()(5, 5), 0.0f);
}

TEST(Maxima, SpeedAndMomentumFluxAtTheCellCentre)
{
    HandMadeRun r;
    ModelState &s = r.s;
    r.flow_through_cell_3_3();
    // column 1 and row 2 have one computed face: u(2, j), v(i, 2)
    s.flow.u(2, 2) = -4.0f;
    s.flow.v(1, 2) = 0.0f;
    // a shallow cell with a fast face: no water to speak of, not counted
    s.bed.zb(5, 4) = 0.0f;
    s.flow.eta(5, 4) = 0.05f;
    s.flow.u(5, 4) = 9.0f;
    r.step(1.0f);
    // a slower second step leaves the maxima of the first
    s.flow.u(3, 3) = 0.0f;
    s.flow.u(4, 3) = 0.0f;
    r.step(2.0f);
    r.m.finished(run_view(s));
    const Maxima &m = r.m;
    EXPECT_FLOAT_EQ(m.max_speed()(3, 3), std::sqrt(8.0f)); // u = 2, v = 2
    EXPECT_FLOAT_EQ(m.max_momentum_flux()(3, 3), 2.0f * 8.0f);
    EXPECT_FLOAT_EQ(m.max_speed()(1, 2), 4.0f); // u(2, 2) stands for the inflow face
    EXPECT_FLOAT_EQ(m.max_speed()(2, 2), 2.0f); // mean of u(2, 2) and u(3, 2) = 0
    EXPECT_EQ(m.max_speed()(5, 4), 0.0f);
    EXPECT_EQ(m.max_momentum_flux()(5, 4), 0.0f);
    EXPECT_EQ(m.max_depth()(5, 4), 0.0f);
}

TEST(Maxima, HazardProductsAreThoseOfOneStepNotOfTheTwoMaxima)
{
    HandMadeRun r;
    ModelState &s = r.s;
    // cell (3, 3), 2 m deep: first fast (u = v = 2 at the centre), then the
    // surface rises 1 m and the flow stops
    r.flow_through_cell_3_3();
    r.step(1.0f);
    s.flow.u(3, 3) = s.flow.u(4, 3) = s.flow.v(3, 2) = s.flow.v(3, 3) = 0.0f;
    s.flow.eta(3, 3) = 1.0f;
    r.step(2.0f);
    r.m.finished(run_view(s));
    const Maxima &m = r.m;
    const float fast = std::sqrt(8.0f);
    EXPECT_EQ(m.max_depth()(3, 3), 3.0f);
    EXPECT_FLOAT_EQ(m.max_speed()(3, 3), fast);
    // 2 m at the speed of the first step, not 3 m at it
    EXPECT_FLOAT_EQ(m.max_depth_velocity()(3, 3), 2.0f * fast);
    EXPECT_FLOAT_EQ(m.max_hazard_rating()(3, 3), 2.0f * (fast + 0.5f));
    // still water rates by its depth alone; dry land not at all
    EXPECT_EQ(m.max_depth_velocity()(2, 2), 0.0f);
    EXPECT_FLOAT_EQ(m.max_hazard_rating()(2, 2), 2.0f * 0.5f);
    EXPECT_EQ(m.max_hazard_rating()(4, 4), 0.0f);
}

TEST(Maxima, ProgramWritesSevenGridFilesThatBoundTheSnapshots)
{
    const fs::path d = product_folder("maxima");
    const RunResult r = run_program(d, "--maxima");
    ASSERT_EQ(r.status, 0) << r.err;
    const GridText depth = read_grid_text(d / "output/max_depth.mdt");
    const GridText speed = read_grid_text(d / "output/max_speed.mdt");
    const GridText flux = read_grid_text(d / "output/max_momentum_flux.mdt");
    const GridText arrival = read_grid_text(d / "output/arrival_time.mdt");
    const GridText wet = read_grid_text(d / "output/time_wet.mdt");
    const GridText dv = read_grid_text(d / "output/max_depth_velocity.mdt");
    const GridText rating = read_grid_text(d / "output/max_hazard_rating.mdt");
    for (const GridText *g : {&depth, &speed, &flux, &arrival, &wet, &dv, &rating}) {
        EXPECT_EQ(g->header, "   40   10      0.00      0.00      5.00");
        ASSERT_EQ(g->fields.size(), 400u);
    }
    EXPECT_EQ(depth(1, 5).find('.'), 4u) << "three decimals: " << depth(1, 5);
    EXPECT_EQ(arrival(1, 5).find('.'), 6u) << "one decimal: " << arrival(1, 5);

    int snapshots = 0;
    for (int n = 1;; ++n) {
        const fs::path p = d / snapshot_file("eta", n);
        if (!fs::exists(p)) break;
        ++snapshots;
        const GridText eta = read_grid_text(p);
        for (int i = 1; i <= product_nx; ++i)
            for (int j = 1; j <= product_ny; ++j)
                ASSERT_LE(eta.value(i, j), depth.value(i, j)) << i << "," << j;
    }
    ASSERT_GT(snapshots, 5);
    int reached = 0, never = 0, started_wet = 0;
    for (int i = 1; i <= product_nx; ++i)
        for (int j = 1; j <= product_ny; ++j) {
            SCOPED_TRACE(::testing::Message() << "cell " << i << "," << j);
            const bool ever_wet = depth.value(i, j) > 0.0f;
            EXPECT_EQ(wet.value(i, j) > 0.0f, ever_wet);
            if (!ever_wet) {
                EXPECT_EQ(arrival(i, j), "    -1.0");
                EXPECT_EQ(speed(i, j), "   0.000");
                EXPECT_EQ(flux(i, j), "   0.000");
                ++never;
            } else if (arrival(i, j) != "    -1.0") {
                EXPECT_GT(arrival.value(i, j), 0.0f);
                EXPECT_LE(arrival.value(i, j), 42.0f);
                ++reached;
            }
            if (ever_wet && wet.value(i, j) >= 39.9f) ++started_wet;
            // the products of one step are bounded by those of the maxima
            EXPECT_LE(dv.value(i, j), depth.value(i, j) * speed.value(i, j) + 0.005f);
            EXPECT_GE(rating.value(i, j), dv.value(i, j));
        }
    // the wave runs up the beach, stops short of its top, and the sea stays wet
    EXPECT_GT(reached, 100);
    EXPECT_GT(never, 20);
    EXPECT_GT(started_wet, 100);
    fs::remove_all(d);
}

} // namespace
} // namespace vq::testing
