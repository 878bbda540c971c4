// The command line: options for the products, help, version and bad usage.
#include <gtest/gtest.h>

#include <vector>

#include "products/netcdf_output.hpp"
#include "run/command_line.hpp"
#include "support/product_scenario.hpp"

namespace vq::testing {
namespace {

// Checks the command line at two levels. Most cases call the parser directly through parse(),
// which either returns the filled Options or throws a UsageError whose text is inspected. The last
// two tests start the real program and look at its exit status, its two output streams and the
// files in its folder, to show that help, version and bad usage end before a run begins. What is
// expected of --netcdf depends on whether the build supports it.
Options parse(std::vector<const char *> args)
{
    // The parser expects the program's name first, as main receives it. The vector is a copy, so
    // the insertion leaves the caller's table alone. No null pointer follows the last argument, so
    // the parser has to go by the count.
    args.insert(args.begin(), "vornaquell");
    return parse_command_line(static_cast<int>(args.size()), args.data());
}

// Goes through the accepted spellings and what each sets. An option with a value is tried both as
// two words and with an equals sign.
TEST(CommandLine, ReadsEveryOption)
{
    // The result for an empty command line is the baseline: the defaults checked further down all
    // refer to it.
    const Options none = parse({});
    EXPECT_FALSE(none.maxima || none.netcdf || none.help || none.version);
    EXPECT_TRUE(none.gauges.empty());

    // The arguments reach the parser without a shell, so a file name with a blank needs no quotes.
    const Options a = parse({"--maxima", "--gauges", "my gauges.txt"});
    EXPECT_TRUE(a.maxima);
    EXPECT_EQ(a.gauges, "my gauges.txt");
    EXPECT_EQ(parse({"--gauges=g.txt"}).gauges, "g.txt");
    EXPECT_EQ(parse({"--inflow", "tide gauge.csv"}).inflow, "tide gauge.csv");
    EXPECT_EQ(parse({"--inflow=b.nc"}).inflow, "b.nc");
    EXPECT_TRUE(parse({"-h"}).help);
    EXPECT_TRUE(parse({"--help"}).help);
    EXPECT_TRUE(parse({"--version"}).version);
    EXPECT_FALSE(none.scheme.absorbing_inflow || none.scheme.side_walls || none.scheme.sea_friction ||
                 none.scheme.open_east_edge || none.scheme.non_hydrostatic);
    const Options b = parse(
        {"--inflow-boundary", "absorbing", "--side-walls", "--sea-friction", "--open-east-edge", "--non-hydrostatic"});
    EXPECT_TRUE(b.scheme.absorbing_inflow && b.scheme.side_walls && b.scheme.sea_friction && b.scheme.open_east_edge &&
                b.scheme.non_hydrostatic);
    const Options source = parse({"--initial-surface", "eta0.dat", "--initial-bed-change=uplift.dat"});
    EXPECT_EQ(source.initial_surface, "eta0.dat");
    EXPECT_EQ(source.initial_bed_change, "uplift.dat");
    EXPECT_TRUE(none.initial_surface.empty() && none.initial_bed_change.empty());
    EXPECT_EQ(none.rise_time, 0.0f);
    const Options rising = parse({"--initial-surface", "s.dat", "--rise-time", "45.5"});
    EXPECT_EQ(rising.rise_time, 45.5f);
    // The arguments are kept word for word and in order, with the value as it was typed and not as
    // the parsed number.
    EXPECT_EQ(rising.run_arguments, (std::vector<std::string>{"--initial-surface", "s.dat", "--rise-time", "45.5"}));
    EXPECT_TRUE(parse({"--inflow-boundary=absorbing"}).scheme.absorbing_inflow);
    // Sequential is also the default, so naming it must give the same result as leaving the option
    // out.
    EXPECT_FALSE(none.scheme.parallel_lines || parse({"--line-order", "sequential"}).scheme.parallel_lines);
    EXPECT_TRUE(parse({"--line-order", "parallel"}).scheme.parallel_lines);
    EXPECT_TRUE(parse({"--line-order=parallel"}).scheme.parallel_lines);
    // the checkpoint options are not among the arguments a continuation repeats
    const Options c = parse({"--maxima", "--checkpoint-every", "600", "--restart=run.vqstate", "--gauges", "g.txt"});
    EXPECT_EQ(c.checkpoint_every, 600.0f);
    EXPECT_EQ(c.restart, "run.vqstate");
    // The option written as two words is dropped together with its value 600, and the one with the
    // equals sign as a single word; the order of the others is unchanged.
    EXPECT_EQ(c.run_arguments, (std::vector<std::string>{"--maxima", "--gauges", "g.txt"}));
    EXPECT_FALSE(parse({"--inflow-boundary", "imposed"}).scheme.absorbing_inflow);
    EXPECT_FALSE(none.scheme.shoreline.any());
    // Only the listed choices are switched on here; nothing is implied by these two.
    const ShorelineChoices some = parse({"--shoreline", "centre-bed,open-front"}).scheme.shoreline;
    EXPECT_TRUE(some.centre_bed && some.open_front && !some.film);
    // The word all covers the first three choices but not head-front, which has to be asked for by
    // name.
    const ShorelineChoices all = parse({"--shoreline=all"}).scheme.shoreline;
    EXPECT_TRUE(all.centre_bed && all.film && all.open_front && !all.head_front);
    // Head-front brings the three basic choices with it, although only one word was given.
    const ShorelineChoices head = parse({"--shoreline", "head-front"}).scheme.shoreline;
    EXPECT_TRUE(head.centre_bed && head.film && head.open_front && head.head_front && !head.subgrid);
    // Subgrid in turn brings head-front and everything below it, and neither the order nor naming
    // head-front as well makes a difference.
    for (const char *list : {"subgrid", "subgrid,head-front", "head-front,subgrid"}) {
        const ShorelineChoices sub = parse({"--shoreline", list}).scheme.shoreline;
        EXPECT_TRUE(sub.centre_bed && sub.film && sub.open_front && sub.head_front && sub.subgrid) << list;
    }
    EXPECT_FALSE(none.scheme.courant.on);
    const TimeStepRule two = parse({"--courant", "0.45,0.6"}).scheme.courant;
    EXPECT_TRUE(two.on && two.flow == 0.45f && two.wave == 0.6f);
    // A single number stands for both limits, so 0.5 sets the flow's and the wave's.
    const TimeStepRule one = parse({"--courant=0.5"}).scheme.courant;
    EXPECT_TRUE(one.on && one.flow == 0.5f && one.wave == 0.5f);
    // a rule is part of what makes the run: a continuation must repeat it
    EXPECT_EQ(parse({"--courant", "0.45,0.6"}).run_arguments, (std::vector<std::string>{"--courant", "0.45,0.6"}));
    // A build without NetCDF support rejects the option while parsing, so the user is told before
    // any computing is done.
    if (netcdf_supported()) {
        EXPECT_TRUE(parse({"--netcdf"}).netcdf);
    } else {
        try {
            parse({"--netcdf"});
            FAIL() << "--netcdf accepted without NetCDF support";
        } catch (const UsageError &e) {
            EXPECT_NE(std::string(e.what()).find("built without NetCDF support"), std::string::npos) << e.what();
        }
    }
}

// Each case must throw a UsageError, and each message must contain the given part, be free of line
// breaks and point to --help.
TEST(CommandLine, RejectsBadUsageWithOneLine)
{
    // The message is only the part that matters for the case. Some cases fix finer rules: -h and
    // --help count as the same option, a word starting with dashes is not taken as a file name,
    // and a repeated --rise-time is reported ahead of the missing --initial-surface. Escape
    // characters must come back as the visible text \x1b, so that a message cannot control the
    // terminal.
    const struct {
        std::vector<const char *> args;
        const char *message;
    } cases[] = {
        {{"--maxmia"}, "unknown option '--maxmia'"},
        {{"-x"}, "unknown option '-x'"},
        {{"scenario"}, "unexpected argument 'scenario'"},
        {{"--maxima=yes"}, "takes no value"},
        {{"--help=1"}, "takes no value"},
        {{"--gauges"}, "needs a file name"},
        {{"--gauges="}, "needs a file name"},
        {{"--gauges", "--maxima"}, "needs a file name, got '--maxima'"},
        {{"--gauges", "a.txt", "--gauges", "b.txt"}, "given twice"},
        {{"--inflow-boundary"}, "needs a value (imposed or absorbing)"},
        {{"--inflow-boundary", "open"}, "takes imposed or absorbing, got 'open'"},
        {{"--inflow-boundary=absorbing", "--inflow-boundary=imposed"}, "given twice"},
        {{"--side-walls=yes"}, "takes no value"},
        {{"--line-order"}, "needs a value (sequential or parallel)"},
        {{"--line-order", "red-black"}, "takes sequential or parallel, got 'red-black'"},
        {{"--line-order=parallel", "--line-order=parallel"}, "given twice"},
        {{"--shoreline"},
         "option --shoreline needs a value (all, or a comma-separated list of centre-bed, film, "
         "open-front, head-front, subgrid)"},
        {{"--shoreline", "film,"},
         "option --shoreline takes all, or a comma-separated list of centre-bed, film, "
         "open-front, head-front, subgrid, got 'film,'"},
        {{"--shoreline=centre-bed", "--shoreline=film"}, "option --shoreline is given twice"},
        {{"--non-hydrostatic", "--shoreline", "subgrid"},
         "option --non-hydrostatic does not run with --shoreline subgrid"},
        {{"--inflow"}, "option --inflow needs a file name"},
        {{"--inflow", "a.csv", "--inflow=b.csv"}, "option --inflow is given twice"},
        {{"--maxima", "--maxima"}, "option --maxima is given twice"},
        {{"--netcdf", "--gauges", "g.txt", "--netcdf"}, "option --netcdf is given twice"},
        {{"-h", "--help"}, "option --help is given twice"},
        {{"--version", "--version"}, "option --version is given twice"},
        {{"--m\x1b[2J"}, "unknown option '--m\\x1b[2J'"},
        {{"--inflow-boundary", "ab\x1b[2J"}, "takes imposed or absorbing, got 'ab\\x1b[2J'"},
        {{"--boundary-out", "\x1b[2J"}, "needs a column number i >= 1, got '\\x1b[2J'"},
        {{"--checkpoint-every"}, "needs a time in simulated seconds"},
        {{"--checkpoint-every", "0"}, "needs a time T > 0 in simulated seconds, got '0'"},
        {{"--checkpoint-every=-5"}, "got '-5'"},
        {{"--checkpoint-every", "1h"}, "got '1h'"},
        {{"--checkpoint-every", "nan"}, "got 'nan'"},
        {{"--checkpoint-every", "inf"}, "got 'inf'"},
        {{"--checkpoint-every", "5", "--checkpoint-every", "6"}, "given twice"},
        {{"--rise-time"}, "option --rise-time needs a time in seconds"},
        {{"--initial-surface", "s.dat", "--rise-time=-1"}, "needs a time T >= 0 in seconds, got '-1'"},
        {{"--initial-surface", "s.dat", "--rise-time", "nan"}, "got 'nan'"},
        {{"--initial-surface", "s.dat", "--rise-time", "1min"}, "got '1min'"},
        {{"--rise-time", "30"}, "a rise of the initial surface needs --initial-surface FILE"},
        {{"--rise-time", "30", "--rise-time", "20"}, "option --rise-time is given twice"},
        {{"--courant"}, "option --courant needs a value (FLOW[,WAVE]"},
        {{"--courant", "0"},
         "option --courant takes FLOW[,WAVE]: Courant numbers > 0 of the flow speed and of "
         "the long wave, got '0'"},
        {{"--courant", "-0.5,1"}, "option --courant takes FLOW[,WAVE]"},
        {{"--courant=0.45,0"}, "got '0.45,0'"},
        {{"--courant", "nan"}, "got 'nan'"},
        {{"--courant", "0.45,inf"}, "got '0.45,inf'"},
        {{"--courant", "half"}, "got 'half'"},
        {{"--courant", "0.45,"}, "got '0.45,'"},
        {{"--courant", "0.45,0.6,1"}, "got '0.45,0.6,1'"},
        {{"--courant", "0.6,0.45"},
         "option --courant: the long wave's Courant number may not be below the flow's, got '0.6,0.45'"},
        {{"--courant=0.5", "--courant=0.6"}, "option --courant is given twice"},
        {{"--restart"}, "needs the checkpoint file"},
        {{"--restart", "a", "--restart=b"}, "given twice"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        try {
            parse(c.args);
            // Reached only if nothing was thrown. FAIL returns from the test, so the cases after
            // an accepted one are not tried.
            FAIL() << "accepted";
        } catch (const UsageError &e) {
            const std::string m = e.what();
            EXPECT_NE(m.find(c.message), std::string::npos) << m;
            // Checked for every case, as the message is meant to be printed as a single line.
            EXPECT_EQ(m.find('\n'), std::string::npos) << m;
            EXPECT_NE(m.find("--help"), std::string::npos) << m;
        }
    }
}

// Both options must succeed and leave the folder as it was. The help text is checked for the
// options, output files and other key phrases a user would look for, not for its exact wording.
TEST(CommandLine, HelpAndVersionRunNothing)
{
    const fs::path d = product_folder("help");
    const RunResult help = run_program(d, "--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.err.empty()) << help.err;
    for (const char *word :
         {"--maxima", "--gauges FILE", "--netcdf", "--help", "--version", "output/max_depth.mdt",
          "output/max_speed.mdt", "output/max_momentum_flux.mdt", "output/arrival_time.mdt", "output/time_wet.mdt",
          "output/gauges.csv", "output/vornaquell.nc", "Exit status", "--scheme NAME",
          "(--inflow-boundary absorbing --sea-friction)", "vornaquell.options", "--no-options-file"})
        EXPECT_NE(help.out.find(word), std::string::npos) << word;

    const RunResult version = run_program(d, "--version");
    EXPECT_EQ(version.status, 0);
    // A reverse search from position 0 can match only at the very start, so this tests for a
    // prefix.
    EXPECT_EQ(version.out.rfind("vornaquell " VQ_VERSION, 0), 0u) << version.out;
    // The first line break is also the last character, so the output is exactly one line.
    EXPECT_EQ(version.out.find('\n'), version.out.size() - 1) << version.out;
    EXPECT_FALSE(fs::exists(d / "checkwrite.dat"));
    // The call throws if the folder does not exist, so output has to be there already; the check
    // is that nothing was added to it.
    EXPECT_TRUE(fs::is_empty(d / "output"));
    fs::remove_all(d);
}

// Bad usage has a status of its own, 2, apart from the 1 with which a run that fails on its files
// ends.
TEST(CommandLine, BadUsageExitsWithTwoBeforeTheRun)
{
    const fs::path d = product_folder("usage");
    // One case for each kind of mistake: an unknown option, a stray argument and a missing value.
    for (const char *args : {"--bogus", "--maxima extra", "--gauges"}) {
        SCOPED_TRACE(args);
        const RunResult r = run_program(d, args);
        EXPECT_EQ(r.status, 2);
        // The complaint belongs on standard error alone, so that output sent to a file stays
        // empty.
        EXPECT_TRUE(r.out.empty()) << r.out;
        // This has to be fatal. For an empty text find returns npos, and size() - 1 wraps round to
        // the same value, so the check for one line below would pass.
        ASSERT_FALSE(r.err.empty());
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
        EXPECT_EQ(r.err.rfind("vornaquell: ", 0), 0u) << r.err;
    }
    // Checked once after all three calls, since they share the folder and none of them may have
    // started a run.
    EXPECT_FALSE(fs::exists(d / "checkwrite.dat"));
    // With NetCDF support the option is valid and would start a run, so this part applies only to
    // builds without it.
    if (!netcdf_supported()) {
        const RunResult r = run_program(d, "--netcdf");
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("built without NetCDF support"), std::string::npos) << r.err;
    }
    fs::remove_all(d);
}

} // namespace
} // namespace vq::testing
