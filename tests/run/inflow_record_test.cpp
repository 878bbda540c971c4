// The western boundary driven by a record read from a file (--inflow).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

#include "../support/process.hpp"
#include "../support/product_scenario.hpp"
#include "input/inflow_file.hpp"
#include "io/errors.hpp"
#include "products/netcdf_output.hpp"
#include "run/inflow.hpp"

#if VQ_HAVE_NETCDF
#include <netcdf.h>
#endif

namespace vq::testing {
namespace {

// Nine significant digits are enough to bring any single-precision value back unchanged, so a
// float widened to double survives the trip through the text. A true double, such as a computed
// sample time, is rounded to those nine digits.
std::string real_text(double x)
{
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.9g", x);
    return buf;
}

// |a - b| in units of the last place of a surface of that height.
float units_apart(float a, float b, float height)
{
    // The unit is the gap between height and the next float above it, so every difference is
    // measured on one scale; taking the gap at a or b would blow up harmless differences near a
    // zero crossing. For height 0.8 the unit is about 6e-8. The height must lie below 1e9, or
    // nextafter steps the wrong way.
    return std::fabs(a - b) / (std::nextafter(height, 1e9f) - height);
}

// The control file's series as a CSV record: its values at k * comp_time / (nts - 1).
std::string series_csv(const ModelState &s)
{
    std::string t = "# the series of record 3 at its own times\ntime,surface\n";
    // The values sit in ts from index 1, hence k + 1. With comp_time 40 and nts 4 the times are 0,
    // 13.3333333, 26.6666667 and 40. At least two values are needed, since nts - 1 is the divisor.
    for (int k = 0; k < s.control.nts; ++k)
        t += real_text(k * static_cast<double>(s.control.comp_time) / (s.control.nts - 1)) + "," +
             real_text(static_cast<double>(s.control.ts[static_cast<std::size_t>(k + 1)])) + "\n";
    return t;
}

// Builds the smallest state that inflow_boundary is run on here: a grid three columns wide, the
// control series and the two edge factors. inflow_setup is called last, on a state whose grid and
// control values are already filled in.
ModelState boundary_state(float comp_time, std::vector<float> series, float bfac1, float bfacn, int ny)
{
    ModelState s;
    s.allocate_grid(3, ny);
    s.control.comp_time = comp_time;
    s.control.nts = static_cast<int>(series.size());
    // The series goes in from index 1, as series_csv reads it back. ts is indexed without being
    // resized, so the series must fit the room it already has.
    for (std::size_t k = 0; k < series.size(); ++k)
        s.control.ts[k + 1] = series[k];
    s.control.bfac1 = bfac1;
    s.control.bfacn = bfacn;
    inflow_setup(s);
    return s;
}

// Runs two equal states side by side, one through the inflow_boundary that uses the control series
// and one through the overload that takes a record, and compares every row of the edge after each
// step.
TEST(InflowRecord, SeriesAtItsOwnTimesGivesTheSameBoundaryWithinAFewUlps)
{
    // 27 values over an awkward duration, so that neither the knots nor the
    // steps fall on round numbers; the factor varies along the edge.
    std::vector<float> series;
    for (int k = 0; k < 27; ++k)
        series.push_back(1.7f * std::sin(0.37f * static_cast<float>(k)) - 0.2f);
    ModelState a = boundary_state(617.3f, series, 1.1f, 0.35f, 9);
    const InflowRecord r = parse_inflow_csv("series.csv", series_csv(a));
    check_inflow_record(r, a.grid.ny, a.control.comp_time);
    // Copied after inflow_setup has run, so the two states differ only in the inflow_boundary
    // overload applied to them.
    ModelState b = a;
    // The difference in units of the last place of the boundary's height
    // (the largest surface of the column): the knot times of the two are
    // rounded apart by up to half a unit of the time, which moves the value
    // by that much of the slope.
    float height = 0.0f;
    // 1.1 is the larger of the two edge factors. The lowest value of the series is about -1.89,
    // which gives a height of about 2.08; one unit there is 2.4e-7, so the limit of four units is
    // just under 1e-6 m.
    for (const float v : series)
        height = std::max(height, std::fabs(v) * 1.1f);
    float worst = 0.0f;
    int steps = 0;
    // The loop goes 5 s past comp_time so that the boundary after the last value is compared as
    // well.
    for (float t = 0.0f; t < a.control.comp_time + 5.0f; t += 0.4173f, ++steps) {
        // Both clocks get the very same float; a time rounded separately for each state would add
        // a difference of its own.
        a.clock.time = b.clock.time = t + 0.4173f;
        inflow_boundary(a);
        inflow_boundary(b, r);
        for (int j = 1; j <= a.grid.ny; ++j)
            worst = std::max(worst, units_apart(a.flow.eta(1, j), b.flow.eta(1, j), height));
    }
    // The loop makes about 1490 steps. The check keeps a shortened loop from passing with little
    // compared.
    EXPECT_GT(steps, 1400);
    EXPECT_LE(worst, 4.0f) << "the record and the series differ by more than a few units in the last place";
}

TEST(InflowRecord, UnevenDenseRecordReproducesTheSurfaceBetweenItsSamples)
{
    // A crest sampled unevenly (closer near the crest); between two samples
    // the boundary follows the straight line through them.
    std::string csv = "time,surface\n";
    std::vector<double> ts;
    // The gap between samples swings between 0.05 and 0.95 s. The last sample falls between 129.05
    // and 130 s, so the loop below, which ends at 125 s, has a sample on either side of every
    // time, and 131 s lies past the end.
    for (double t = -3.0; t < 130.0; t += 0.5 + 0.45 * std::sin(0.3 * t))
        ts.push_back(t);
    const auto wave = [](double t) { return 2.0 * std::exp(-((t - 60.0) / 12.0) * ((t - 60.0) / 12.0)); };
    for (const double t : ts)
        csv += real_text(t) + "," + real_text(wave(t)) + "\n";
    const InflowRecord r = parse_inflow_csv("dense.csv", csv);
    ASSERT_EQ(r.samples(), ts.size());
    // The control series is flat zero, so a surface other than zero can come only from the record.
    // Both factors are 1, which leaves the record's values unscaled along the edge.
    ModelState s = boundary_state(120.0f, {0.0f, 0.0f}, 1.0f, 1.0f, 4);
    check_inflow_record(r, s.grid.ny, s.control.comp_time);
    double worst_line = 0.0, worst_wave = 0.0;
    for (float t = 0.05f; t < 125.0f; t += 0.0931f) {
        s.clock.time = t;
        inflow_boundary(s, r);
        // upper_bound finds the first sample later than t; the one before it is the last at or
        // before t, so time[n] <= t < time[n + 1]. The subtraction cannot go below zero because
        // the record begins at -3 s.
        const std::size_t n =
            static_cast<std::size_t>(std::upper_bound(r.time.begin(), r.time.end(), t) - r.time.begin()) - 1;
        // The reference line is worked out in double from the values the record holds, not from
        // the text, so the rounding done while parsing does not count as an error of
        // inflow_boundary.
        const double t0 = r.time[n], t1 = r.time[n + 1], v0 = r.surface[n], v1 = r.surface[n + 1];
        const double line = v0 + (v1 - v0) * (static_cast<double>(t) - t0) / (t1 - t0);
        worst_line = std::max(worst_line, std::fabs(static_cast<double>(s.flow.eta(1, 3)) - line));
        worst_wave =
            std::max(worst_wave, std::fabs(static_cast<double>(s.flow.eta(1, 3)) - wave(static_cast<double>(t))));
        // With equal factors at both ends the first and last rows must agree to the bit, hence no
        // tolerance.
        EXPECT_EQ(s.flow.eta(1, 1), s.flow.eta(1, 4));
    }
    EXPECT_LT(worst_line, 2e-6); // single-precision rounding only
    // A straight line misses a curve by at most gap * gap / 8 times its second derivative. That
    // derivative peaks at 4 / 144, about 0.028, on the crest, where the gap is only about 0.16 s.
    // The widest gaps fall on the flanks: near 47 s it is about 0.011, which gives an error of
    // about 0.0013 m.
    EXPECT_LT(worst_wave, 3e-3); // the interpolation error of samples at most 0.95 s apart
    s.clock.time = 131.0f;       // after the last sample: its value
    inflow_boundary(s, r);
    EXPECT_EQ(s.flow.eta(1, 2), r.surface.back());
}

TEST(InflowRecord, PerRowRecordGivesEveryRowItsOwnSurface)
{
    const InflowRecord r = parse_inflow_csv("rows.csv", "time,j1,j2,j3\n0,0,1,2\n10,1,3,6\n");
    ASSERT_TRUE(r.per_row());
    // The factors differ from 1 on purpose of the check: if they were applied to a per-row record,
    // row 1 would come out as 0.5 instead of 0.25.
    ModelState s = boundary_state(10.0f, {0.0f, 0.0f}, 2.0f, 0.5f, 3); // bfac plays no part
    check_inflow_record(r, 3, 10.0f);
    // A quarter of the way from 0 to 10 s, so each row has moved a quarter of its own rise: 0 +
    // 0.25 * 1 = 0.25, 1 + 0.25 * 2 = 1.5 and 2 + 0.25 * 4 = 3.
    s.clock.time = 2.5f;
    inflow_boundary(s, r);
    EXPECT_FLOAT_EQ(s.flow.eta(1, 1), 0.25f);
    EXPECT_FLOAT_EQ(s.flow.eta(1, 2), 1.5f);
    EXPECT_FLOAT_EQ(s.flow.eta(1, 3), 3.0f);
}

// One record that must be refused: `what` labels the case in the test output, `text` is the CSV,
// and `message` is a part that the error text must contain, not the whole of it.
struct Refusal {
    const char *what;
    std::string text;
    std::string message;
};

TEST(InflowRecord, RefusalsNameTheFileAndTheLine)
{
    const Refusal cases[] = {
        {"no header", "0,1\n40,1\n", "r.csv, line 1: the header must be"},
        {"header of another layout", "t,eta\n0,1\n", "line 1: the header must be"},
        {"rows out of order", "time,j1,j3\n0,1,1\n", "expected 'j2'"},
        {"time not increasing", "time,surface\n0,1\n# comment\n20,1\n20,2\n40,1\n",
         "r.csv, line 5: the time 20 s does not increase"},
        {"times equal in single precision", "time,surface\n0,1\n20.0000001,1\n20.0000002,1\n40,0\n", "line 4"},
        {"time going back", "time,surface\n0,1\n30,1\n20,1\n40,0\n", "line 4"},
        {"surface not finite", "time,surface\n0,1\n20,nan\n40,0\n", "r.csv, line 3: the surface is not finite"},
        {"infinite time", "time,surface\n0,1\ninf,1\n", "line 3: the time inf is not finite"},
        {"not a number", "time,surface\n0,1\n20,0.5m\n40,0\n", "line 3: the surface '0.5m' is not a number"},
        {"empty value", "time,surface\n0,\n40,0\n", "line 2"},
        {"too many columns", "time,surface\n0,1\n20,1,2\n40,0\n", "line 3: 3 columns, the header has 2"},
        {"too few columns in a per-row record", "time,j1,j2\n0,1,1\n20,1\n", "line 3: 2 columns, the header has 3"},
        {"header only", "time,surface\n", "r.csv: the record holds no sample"},
        // a value is quoted escaped and cut, however long and whatever its bytes
        {"a cell of 5000 characters", "time,surface\n0,1\n20," + std::string(5000, '9') + "x\n40,0\n",
         "line 3: the surface '" + std::string(60, '9') + "...' is not a number"},
        {"control bytes", "time,surface\n0,1\n\x1b[2J\xff,1\n", "line 3: the time '\\x1b[2J\\xff' is not a number"},
        {"a long column name", "time,j1," + std::string(300, 'j') + "\n",
         "of the header is '" + std::string(60, 'j') + "...'"},
    };
    for (const Refusal &c : cases) {
        // Only InputError counts as a refusal; an exception of another type leaves the loop and
        // fails the test. ADD_FAILURE does not return, so the cases after an accepted record still
        // run.
        try {
            parse_inflow_csv("r.csv", c.text);
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const InputError &e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << ": " << e.what();
            // Bounds the whole message, not just the quoted cell: even a cell of 5000 characters
            // must not flood the error output.
            EXPECT_LT(std::string(e.what()).size(), 300u) << c.what;
        }
    }
}

TEST(InflowRecord, CsvRecordIsHeldOnceInSinglePrecision)
{
    // 4 bytes a value (and a time and a line number a sample), whatever the
    // count of samples: no growth by doubling, no copy of the lines
    for (const std::size_t samples : {3u, 1000u, 140000u}) {
        std::string text = "time,j1,j2\n";
        for (std::size_t n = 0; n < samples; ++n)
            text += std::to_string(n) + ",0.25,-0.5\n";
        const InflowRecord r = parse_inflow_csv("r.csv", text);
        ASSERT_EQ(r.samples(), samples);
        // Capacity is counted rather than size, so spare room left by a growing vector shows up.
        // sizeof does not evaluate its operand, so place_runs[0] is fine here even for an empty
        // vector.
        const std::size_t held =
            4 * (r.time.capacity() + r.surface.capacity()) + sizeof(r.place_runs[0]) * r.place_runs.capacity();
        // Twelve bytes a sample are its time and its two surfaces, four bytes each. That leaves 28
        // bytes in all for place_runs and spare room, so at 140000 samples neither a doubled
        // vector nor an entry of place_runs for each sample would fit.
        EXPECT_LE(held, 12 * (samples + 1) + 16) << samples;
    }
}

TEST(InflowRecord, RecordMustCoverTheRunAndMatchTheRows)
{
    const Refusal cases[] = {
        {"starts late", "time,surface\n2.5,1\n40,1\n",
         "r.csv, line 2: the record starts at 2.5 s, 2.5 s after the start"},
        {"ends early", "time,surface\n0,1\n# end\n37.5,1\n",
         "r.csv, line 4: the record ends at 37.5 s, 2.5 s before the end of the run (comp_time = 40 s)"},
        {"rows do not match ny", "time,j1,j2\n0,1,1\n40,1,1\n",
         "r.csv, line 1: the record has a surface for 2 boundary rows, the grid has ny = 3"},
    };
    // Every record is checked against a grid of 3 rows and a run of 40 s. A record ending at 37.5
    // s is therefore 2.5 s short, and the line named is that of its last sample, with the comment
    // line counted.
    for (const Refusal &c : cases) {
        try {
            check_inflow_record(parse_inflow_csv("r.csv", c.text), 3, 40.0f);
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const InputError &e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << ": " << e.what();
        }
    }
    // earlier than 0 and later than comp_time is fine, and so is a byte-order mark
    EXPECT_NO_THROW(
        check_inflow_record(parse_inflow_csv("r.csv", "\xEF\xBB\xBFtime , surface\n-5,0\n 50 , 1 \n"), 3, 40.0f));
}

// ---- the program with --inflow ----

// Surface at the boundary gauges (1, j) after every step: time -> values.
std::map<float, std::vector<float>> boundary_rows(const fs::path &csv)
{
    // Keyed by the time as a float, so two runs share an entry only where their times are exactly
    // equal. The values of one time keep the order of the file, which lets two runs with the same
    // gauge list be compared by position.
    std::map<float, std::vector<float>> out;
    const auto rows = read_csv(csv);
    // Row 0 is the header of the CSV.
    for (std::size_t k = 1; k < rows.size(); ++k)
        out[to_float(rows[k][1])].push_back(to_float(rows[k][2]));
    return out;
}

std::string boundary_gauges()
{
    std::string g;
    // Each line is a name followed by the indices i and j, for instance "b3 1 3": column 1 is the
    // western edge, with one gauge for each row.
    for (int j = 1; j <= product_ny; ++j)
        g.append("b").append(std::to_string(j)).append(" 1 ").append(std::to_string(j)).append("\n");
    return g;
}

TEST(InflowRecord, RunWithTheSeriesAsARecordMatchesTheRunWithout)
{
    const fs::path a = product_folder("inflow_series_a");
    const fs::path b = product_folder("inflow_series_b");
    // Only the control part is filled in, as series_csv reads nothing else; no grid is allocated.
    ModelState s;
    s.control.comp_time = 40.0f;
    s.control.nts = 4;
    // Element 0 is a placeholder, since the series starts at index 1: 0, 0.8, 0.4 and 0 at 0,
    // 13.33, 26.67 and 40 s.
    s.control.ts = {0.0f, 0.0f, 0.8f, 0.4f, 0.0f}; // the series of the product scenario
    write_file(b / "series.csv", series_csv(s));
    write_file(a / "g.txt", boundary_gauges());
    write_file(b / "g.txt", boundary_gauges());
    const RunResult ra = run_program(a, "--gauges g.txt");
    const RunResult rb = run_program(b, "--gauges g.txt --inflow series.csv");
    ASSERT_EQ(ra.status, 0) << ra.err;
    ASSERT_EQ(rb.status, 0) << rb.err;
    // Driving the run by a record must not add any warning of its own.
    EXPECT_EQ(ra.err, rb.err);

    // the boundary surface, step by step, at the steps both runs share
    const auto sa = boundary_rows(a / "output/gauges.csv"), sb = boundary_rows(b / "output/gauges.csv");
    std::size_t shared = 0;
    float worst = 0.0f;
    for (const auto &[t, va] : sa) {
        // The lookup is exact. A step whose time differs between the runs in the last bit has no
        // partner and is passed over.
        const auto it = sb.find(t);
        if (it == sb.end()) continue;
        ++shared;
        // Both runs got the same gauge list, so position j is the same gauge in each. The unit is
        // taken at 0.8, the peak of the series, which makes the limit of four units about 2.4e-7
        // m.
        for (std::size_t j = 0; j < va.size(); ++j)
            worst = std::max(worst, units_apart(va[j], it->second[j], 0.8f));
    }
    // Guards the comparison above: if few times matched, `worst` would stay small without showing
    // anything.
    EXPECT_GT(shared, sa.size() / 2);
    EXPECT_LE(worst, 4.0f);

    // every snapshot within 0.001 m (and m/s) of the run without the option
    int snapshots = 0;
    // Snapshots are numbered from 1, and the first missing eta file of run a ends the loop. The
    // count is checked afterwards, so a run that wrote nothing cannot pass.
    for (int n = 1; fs::exists(a / snapshot_file("eta", n)); ++n, ++snapshots)
        for (const char *stem : {"eta", "u", "bed"}) {
            const GridText ga = read_grid_text(a / snapshot_file(stem, n));
            const GridText gb = read_grid_text(b / snapshot_file(stem, n));
            ASSERT_EQ(ga.fields.size(), gb.fields.size());
            // The limit is 0.0011 rather than 0.001 because two floats meant to be 0.001 apart can
            // differ by slightly more once they are rounded.
            for (int i = 1; i <= ga.nx; ++i)
                for (int j = 1; j <= ga.ny; ++j)
                    ASSERT_NEAR(ga.value(i, j), gb.value(i, j), 0.0011f) << stem << n << " (" << i << ", " << j << ")";
        }
    EXPECT_GE(snapshots, 9);
    // A failed ASSERT returns before this point, so the folders of a failing run stay on disk.
    fs::remove_all(a);
    fs::remove_all(b);
}

// A per-row record for the product scenario (ny = 10): row j holds f(t) * g(j).
std::string rows_csv(const std::function<float(int)> &g)
{
    std::string t = "time";
    for (int j = 1; j <= product_ny; ++j)
        t.append(",j").append(std::to_string(j));
    t += "\n";
    // 83 samples half a second apart, from -0.25 to 40.75 s: the record covers the run of 40 s
    // with a little to spare at both ends, and no sample falls on a whole or half second.
    for (int n = 0; n <= 82; ++n) {
        const double time = n * 0.5 - 0.25;
        t += real_text(time);
        // The product f * g(j) is formed in single precision and only then widened for the text.
        // With g = 1 every cell is thus the same text that single_csv writes for that time.
        const float f = 0.6f * std::sin(static_cast<float>(time) * 0.11f);
        for (int j = 1; j <= product_ny; ++j)
            t.append(",").append(real_text(static_cast<double>(f * g(j))));
        t += "\n";
    }
    return t;
}

// Times and formula must stay identical to those of rows_csv, down to the precision of each
// operation; the byte-for-byte comparison of the two runs rests on it.
std::string single_csv()
{
    std::string t = "time,surface\n";
    for (int n = 0; n <= 82; ++n) {
        const double time = n * 0.5 - 0.25;
        t += real_text(time) + "," + real_text(static_cast<double>(0.6f * std::sin(static_cast<float>(time) * 0.11f))) +
             "\n";
    }
    return t;
}

// Compares whole files as bytes, so even a change in the last printed digit counts. The file
// numbers are taken from folder a.
void expect_same_snapshots(const fs::path &a, const fs::path &b)
{
    int n = 1;
    for (; fs::exists(a / snapshot_file("eta", n)); ++n)
        for (const char *stem : {"eta", "u", "bed", "dbed"})
            EXPECT_EQ(read_file(a / snapshot_file(stem, n)), read_file(b / snapshot_file(stem, n))) << stem << n;
    // n ends one past the last snapshot, so this asks for at least five of them.
    EXPECT_GT(n, 5);
}

// A single record is scaled along the edge by the two factors, while a per-row record is applied
// as it stands. The two can agree only when both factors are 1, which is why the control file is
// edited in both folders.
TEST(InflowRecord, ConstantRowsEqualTheSingleRecordWithUnitFactors)
{
    const fs::path a = product_folder("inflow_single");
    const fs::path b = product_folder("inflow_rows");
    for (const fs::path &d : {a, b}) {
        // the same run with bfac1 = bfacn = 1
        std::string ctl = read_file(d / "vornaquell.ctl");
        // If the control file no longer holds this text, find returns npos and replace throws
        // std::out_of_range, so the test fails instead of running with the old factors. The 9 is
        // the length of the text replaced.
        ctl.replace(ctl.find("1.0 0.8 4"), 9, "1.0 1.0 4");
        write_file(d / "vornaquell.ctl", ctl);
    }
    write_file(a / "single.csv", single_csv());
    write_file(b / "rows.csv", rows_csv([](int) { return 1.0f; }));
    const RunResult ra = run_program(a, "--inflow single.csv");
    const RunResult rb = run_program(b, "--inflow rows.csv");
    ASSERT_EQ(ra.status, 0) << ra.err;
    ASSERT_EQ(rb.status, 0) << rb.err;
    EXPECT_EQ(ra.out, rb.out);
    expect_same_snapshots(a, b);
    fs::remove_all(a);
    fs::remove_all(b);
}

TEST(InflowRecord, CsvFileCostsItsValuesNotItsText)
{
    // 40 MB of text for 80 000 samples (0.6 MB held): the file is read a
    // block at a time, and the comments and blank lines between samples
    // still leave every sample its line in messages.
    const fs::path plain = product_folder("inflow_text_plain");
    const fs::path d = product_folder("inflow_text");
    // Sits on the same line as its sample and ends that line, so it adds about 485 bytes a sample
    // but no line to the count.
    const std::string comment = "  # " + std::string(480, '~') + "\n";
    std::string text = "time,surface\n";
    for (int k = 0; k < 80000; ++k) {
        text += real_text(0.0005 * k) + ",0.25" + comment;
        if (k % 1000 == 999) text += "\n# a comment between samples\n";
    }
    // The only bad value is in the last line, so the reader has to get through the whole text
    // before it can refuse the record.
    text += "40.0,NaN\n";
    write_file(d / "in.csv", text);
    write_file(plain / "in.csv", "time,surface\n0,0.25\n40,0.25\n");
    // An ordinary run goes first so that `before` already covers what the program needs for this
    // scenario. The difference taken below is then the cost of reading the large text.
    ASSERT_EQ(run_program(plain, "--inflow in.csv").status, 0);
    const long before = largest_child_kib();
    const RunResult r = run_program(d, "--inflow in.csv");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("in.csv, line 80162: the surface is not finite (nan)"), std::string::npos) << r.err;
    // The limit is 8 MiB against some 40 MB of text, so holding the whole file in memory would
    // exceed it.
    EXPECT_LT(largest_child_kib() - before, 8 * 1024);
    fs::remove_all(plain);
    fs::remove_all(d);
}

TEST(InflowRecord, BadRecordStopsTheProgramBeforeTheRun)
{
    const struct {
        const char *what;
        std::string csv;
        const char *message;
    } cases[] = {
        {"malformed", "time,surface\n0,1\n20,x\n40,1\n", "in.csv, line 3"},
        {"too short", "time,surface\n0,1\n30,1\n", "in.csv, line 3: the record ends at 30 s, 10 s before the end"},
        {"rows do not match ny", "time,j1,j2\n0,1,1\n40,1,1\n", "the grid has ny = 10"},
    };
    // The folder is made and removed once per case, so the check for an empty output folder cannot
    // see files of an earlier case.
    for (const auto &c : cases) {
        const fs::path d = product_folder("inflow_bad");
        write_file(d / "in.csv", c.csv);
        const RunResult r = run_program(d, "--inflow in.csv");
        EXPECT_EQ(r.status, 1) << c.what;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.what << ": " << r.err;
        EXPECT_EQ(r.out.find("time1="), std::string::npos) << c.what; // no step was run
        EXPECT_TRUE(fs::is_empty(d / "output")) << c.what;
        fs::remove_all(d);
    }
    const fs::path d = product_folder("inflow_missing");
    // A directory bearing the name of a record. On Linux a directory can be opened for reading and
    // only the read fails, so this is a different failure from that of a missing file.
    fs::create_directory(d / "folder.csv");
    for (const char *name : {"none.csv", "folder.csv"}) {
        const RunResult r = run_program(d, std::string("--inflow ") + name);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(name), std::string::npos) << r.err;
        EXPECT_TRUE(fs::is_empty(d / "output"));
    }
    fs::remove_all(d);
}

#if VQ_HAVE_NETCDF
// The surface is laid out time by time with the row index running fastest, as in
// InflowRecord::surface. It must hold times.size() * rows values, because nc_put_var_float takes
// that many from the pointer unchecked. A failed ASSERT leaves only this helper; the calling test
// goes on.
void write_netcdf_record(const fs::path &p, const std::vector<double> &times, const std::vector<float> &surface,
                         int rows)
{
    int nc = -1, dt = -1, dj = -1, vt = -1, vs = -1;
    ASSERT_EQ(nc_create(p.c_str(), NC_CLOBBER | NC_NETCDF4, &nc), NC_NOERR);
    nc_def_dim(nc, "time", times.size(), &dt);
    nc_def_dim(nc, "j", static_cast<std::size_t>(rows), &dj);
    nc_def_var(nc, "time", NC_DOUBLE, 1, &dt, &vt);
    nc_put_att_text(nc, vt, "units", 1, "s");
    const int dims[] = {dt, dj};
    nc_def_var(nc, "surface", NC_FLOAT, 2, dims, &vs);
    nc_enddef(nc);
    nc_put_var_double(nc, vt, times.data());
    nc_put_var_float(nc, vs, surface.data());
    ASSERT_EQ(nc_close(nc), NC_NOERR);
}

TEST(InflowRecord, NetcdfRecordEqualsTheSameRecordAsCsv)
{
    const fs::path a = product_folder("inflow_csv_rows");
    const fs::path b = product_folder("inflow_nc_rows");
    const auto g = [](int j) { return 1.0f - 0.05f * static_cast<float>(j); };
    const std::string csv = rows_csv(g);
    write_file(a / "rows.csv", csv);
    // The NetCDF file is written from the values parsed here, not from the formula, so both runs
    // are driven by the same single-precision numbers and their snapshots can be compared byte for
    // byte. Widening the times to double loses nothing.
    const InflowRecord r = parse_inflow_csv("rows.csv", csv);
    write_netcdf_record(b / "rows.nc", std::vector<double>(r.time.begin(), r.time.end()), r.surface, product_ny);
    const RunResult ra = run_program(a, "--inflow rows.csv");
    const RunResult rb = run_program(b, "--inflow rows.nc --netcdf");
    ASSERT_EQ(ra.status, 0) << ra.err;
    ASSERT_EQ(rb.status, 0) << rb.err;
    expect_same_snapshots(a, b);
    // the NetCDF output names the record that drove the run
    int nc = -1;
    // nc_get_att_text adds no terminating zero; the zeroed buffer supplies it, as long as the name
    // stays shorter than 16 characters.
    char name[16] = "";
    ASSERT_EQ(nc_open((b / "output/vornaquell.nc").c_str(), NC_NOWRITE, &nc), NC_NOERR);
    EXPECT_EQ(nc_get_att_text(nc, NC_GLOBAL, "inflow_file", name), NC_NOERR);
    nc_close(nc);
    EXPECT_STREQ(name, "rows.nc");

    // a missing sample (the fill value) and times in hours are refused
    std::vector<float> holes = r.surface;
    // With ten rows a time, element 25 is 2 * 10 + 5: the third time and the sixth row, which the
    // message counts from 1 as time index 3 and j = 6.
    holes[25] = NC_FILL_FLOAT;
    write_netcdf_record(b / "holes.nc", std::vector<double>(r.time.begin(), r.time.end()), holes, product_ny);
    const RunResult rh = run_program(b, "--inflow holes.nc");
    EXPECT_EQ(rh.status, 1);
    EXPECT_NE(rh.err.find("holes.nc, time index 3: the variable surface of row j = 6 holds the fill value"),
              std::string::npos)
        << rh.err;
    fs::remove_all(a);
    fs::remove_all(b);
}

// A record surface(time) of integers as another program packs it: `stored`
// at times 0, 10, 20 ..., and attributes of surface (name, type, value).
struct Attribute {
    const char *name;
    nc_type type;
    // Held as double whatever the type; nc_put_att_double converts them to `type` when the
    // attribute is written.
    std::vector<double> values;
};

// With `samples` 0 the time dimension is as long as `stored`. A larger value declares that many
// samples while only the first stored.size() are written.
void write_packed_record(const fs::path &p, const std::vector<short> &stored, const std::vector<Attribute> &attributes,
                         const char *units = nullptr, std::size_t samples = 0)
{
    int nc = -1, dt = -1, vt = -1, vs = -1;
    ASSERT_EQ(nc_create(p.c_str(), NC_CLOBBER | NC_NETCDF4, &nc), NC_NOERR);
    nc_def_dim(nc, "time", samples ? samples : stored.size(), &dt);
    nc_def_var(nc, "time", NC_DOUBLE, 1, &dt, &vt);
    nc_def_var(nc, "surface", NC_SHORT, 1, &dt, &vs);
    if (samples) { // stored in chunks: those never written take no room
        nc_def_var_deflate(nc, vt, 0, 1, 9);
        nc_def_var_deflate(nc, vs, 0, 1, 9);
    }
    // Set while the file is still being defined: NetCDF wants _FillValue before any data is
    // written, and in the type of the variable itself, here NC_SHORT.
    for (const Attribute &a : attributes)
        ASSERT_EQ(nc_put_att_double(nc, vs, a.name, a.type, a.values.size(), a.values.data()), NC_NOERR) << a.name;
    if (units) nc_put_att_text(nc, vs, "units", std::strlen(units), units);
    nc_enddef(nc);
    std::vector<double> t(stored.size());
    for (std::size_t k = 0; k < t.size(); ++k)
        t[k] = 10.0 * static_cast<double>(k);
    // Writes only the leading part that has values, which for a larger declared length leaves the
    // remainder untouched.
    const std::size_t start = 0, count = stored.size();
    nc_put_vara_double(nc, vt, &start, &count, t.data());
    nc_put_vara_short(nc, vs, &start, &count, stored.data());
    ASSERT_EQ(nc_close(nc), NC_NOERR);
}

TEST(InflowRecord, NetcdfValuesAreUnpackedInMetresAndMissingSamplesRefused)
{
    const fs::path d = fresh_folder("inflow_nc_packed");
    const std::vector<short> wave{0, 50, -25};
    // The stored number is multiplied by scale_factor, add_offset is added, and the result is
    // converted to metres: 50 * 0.5 + 1 = 26, and 50 * 10 mm = 0.5 m. Time indices in the messages
    // count from 1. The default fill case has no attribute at all, so the fill value of the type
    // must be recognised by itself.
    struct Case {
        const char *what;
        std::vector<short> stored;
        std::vector<Attribute> attributes;
        const char *units;
        std::vector<float> surface; // empty: refused with the message
        const char *message;
    } cases[] = {
        {"raw", wave, {}, "m", {0.0f, 50.0f, -25.0f}, ""},
        {"scale_factor", wave, {{"scale_factor", NC_FLOAT, {0.01}}}, "m", {0.0f, 0.5f, -0.25f}, ""},
        {"add_offset",
         wave,
         {{"scale_factor", NC_DOUBLE, {0.5}}, {"add_offset", NC_DOUBLE, {1.0}}},
         "m",
         {1.0f, 26.0f, -11.5f},
         ""},
        {"centimetres", wave, {}, "cm", {0.0f, 0.5f, -0.25f}, ""},
        {"millimetres packed", wave, {{"scale_factor", NC_DOUBLE, {10.0}}}, "mm", {0.0f, 0.5f, -0.25f}, ""},
        {"feet", wave, {}, "ft", {}, "r.nc: the units of surface are 'ft'; give the surface in m"},
        {"fill value",
         {0, -32767, 0},
         {{"_FillValue", NC_SHORT, {-32767}}},
         "m",
         {},
         "r.nc, time index 2: the variable surface holds the fill value (-32767): a missing sample"},
        {"default fill of the type",
         {0, NC_FILL_SHORT, 0},
         {},
         "m",
         {},
         "r.nc, time index 2: the variable surface holds the fill value"},
        {"missing_value of another type",
         {0, 0, -999},
         {{"missing_value", NC_INT, {-999}}},
         "m",
         {},
         "r.nc, time index 3: the variable surface holds the missing_value (-999): a missing sample"},
        {"valid_range",
         {0, 5000, 0},
         {{"valid_range", NC_SHORT, {-1000, 1000}}},
         "m",
         {},
         "r.nc, time index 2: the variable surface lies outside the valid range (5000)"},
        {"valid_min", {0, 2, -3}, {{"valid_min", NC_SHORT, {-2}}}, "m", {}, "r.nc, time index 3"},
    };
    for (const Case &c : cases) {
        // Every case overwrites the same r.nc, which NC_CLOBBER allows.
        write_packed_record(d / "r.nc", c.stored, c.attributes, c.units);
        try {
            const InflowRecord r = read_inflow_file((d / "r.nc").string());
            EXPECT_EQ(r.surface, c.surface) << c.what;
            EXPECT_TRUE(c.message[0] == '\0') << c.what << ": accepted";
        } catch (const InputError &e) {
            // An empty message is found in any text, so for a record that should have been read
            // this check passes; the next one is what fails the case.
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << ": " << e.what();
            EXPECT_TRUE(c.surface.empty()) << c.what << ": " << e.what();
        }
    }
    // a few KB of a compressed file may declare a record of many GB: refused
    // from the declared sizes, before any of it is allocated
    write_packed_record(d / "huge.nc", wave, {}, "m", std::size_t{1} << 31);
    // Confirms that the file really is small, with only three samples written. At four bytes a
    // value, 2^31 surfaces alone would take 8 GiB.
    EXPECT_LT(fs::file_size(d / "huge.nc"), 100000u);
    try {
        read_inflow_file((d / "huge.nc").string());
        ADD_FAILURE() << "a record of 2^31 samples accepted";
    } catch (const InputError &e) {
        EXPECT_NE(std::string(e.what()).find("huge.nc: the record declares 2147483648 samples of 1 value, "
                                             "more than a boundary record may hold"),
                  std::string::npos)
            << e.what();
    }
    fs::remove_all(d);
}

// A record of `samples` times and `rows` rows (0: one surface for the edge)
// of which only the first two times are written: the rest of it reads as
// zeros.
void write_declared_record(const fs::path &p, std::size_t samples, std::size_t rows)
{
    int nc = -1, dt = -1, dj = -1, vt = -1, vs = -1;
    ASSERT_EQ(nc_create(p.c_str(), NC_CLOBBER | NC_NETCDF4, &nc), NC_NOERR);
    nc_def_dim(nc, "time", samples, &dt);
    if (rows > 0) nc_def_dim(nc, "j", rows, &dj);
    nc_def_var(nc, "time", NC_DOUBLE, 1, &dt, &vt);
    // With no rows dj keeps its -1, but the variable then has one dimension and the second entry
    // is not read.
    const int dims[] = {dt, dj};
    nc_def_var(nc, "surface", NC_FLOAT, rows > 0 ? 2 : 1, dims, &vs);
    for (const int v : {vt, vs}) {
        nc_def_var_deflate(nc, v, 0, 1, 1);
        // With filling left on, the unwritten surfaces would read as the fill value and be refused
        // as missing samples. Zeros are valid numbers, so the refusal has to come from the row
        // count or the times.
        nc_def_var_fill(nc, v, NC_NOFILL, nullptr);
    }
    nc_enddef(nc);
    const double times[] = {0.0, 40.0};
    const std::size_t start[] = {0}, count[] = {2};
    // Two times, 0 and 40 s, are enough to cover the run, which leaves the row count as the only
    // fault of wide.nc. In a longer record the third time reads as 0 after 40, so it does not
    // increase.
    nc_put_vara_double(nc, vt, start, count, times);
    ASSERT_EQ(nc_close(nc), NC_NOERR);
}

TEST(InflowRecord, NetcdfRecordIsReadWithinWhatTheGridNeeds)
{
    // Files of a few KB declaring hundreds of MB of valid values: 40 million
    // rows for a grid of 10, refused before any value is read; 100 million
    // samples whose third time does not increase, read no further than it
    // (the storage library then holds one compressed chunk of the times,
    // some 50 MB, where reading the record took 1.2 GB).
    const fs::path plain = product_folder("inflow_declared_plain");
    write_file(plain / "in.csv", "time,surface\n0,0.25\n40,0.25\n");
    ASSERT_EQ(run_program(plain, "--inflow in.csv").status, 0);
    const long before = largest_child_kib();
    // `kib` is the growth in memory allowed for the case. Both cases are measured against the one
    // `before`, the tighter limit first.
    const struct {
        const char *name;
        std::size_t samples, rows;
        const char *message;
        long kib;
    } cases[] = {
        {"wide.nc", 2, 40000000,
         "wide.nc, variable surface: the record has a surface for 40000000 boundary rows, the grid has ny = 10 rows",
         8 * 1024},
        {"long.nc", 100000000, 0, "long.nc, time index 3: the time 0 s does not increase", 80 * 1024},
    };
    for (const auto &c : cases) {
        const fs::path d = product_folder("inflow_declared");
        write_declared_record(d / c.name, c.samples, c.rows);
        // Makes sure the declared size was not actually written, as otherwise the case would no
        // longer be a small file with a large claim.
        EXPECT_LT(fs::file_size(d / c.name), 100000u);
        const RunResult r = run_program(d, std::string("--inflow ") + c.name);
        EXPECT_EQ(r.status, 1) << c.name;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_LT(largest_child_kib() - before, c.kib) << c.name;
        fs::remove_all(d);
    }
    fs::remove_all(plain);
}
#endif

} // namespace
} // namespace vq::testing
