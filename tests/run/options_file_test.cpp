// The options a scenario folder carries (vornaquell.options), their
// resolution with the command line, and the sets of scheme choices.
#include <gtest/gtest.h>

#include <vector>

#include "io/errors.hpp"
#include "run/options_file.hpp"
#include "support/product_scenario.hpp"

namespace vq::testing {
namespace {

// Checks how options from a folder's file and from the command line become one set of choices,
// first in memory and then through whole program runs. The in-memory tests parse the file text and
// the arguments separately and merge them, comparing both the resulting fields and the text that
// states what is in effect. The program runs each get a folder of their own and compare printed
// output, error text and result files between a run steered by the file and one given the same
// choices by hand. Refused files are tested both ways: by the message of the exception, and by a
// run that must leave nothing behind.
Options resolved(const std::string &file_text, const std::vector<std::string> &command_line)
{
    const GivenOptions file = parse_options_file(options_file_name, file_text);
    return resolve_options(&file, options_file_name, parse_options(command_line));
}

TEST(OptionsFile, CommandLineOverridesTheFileOptionByOption)
{
    const struct {
        const char *file;
        std::vector<std::string> command_line;
        // The order of this text is part of the test: an option that the command line overrides
        // leaves its place among the file's, and the new value follows those that remain. Members
        // supplied by a set come after the options that were named.
        const char *in_effect;
        bool absorbing, sea_friction;
    } cases[] = {
        // a valued option takes the command line's value; the file's others stay
        {"--inflow a.csv\n--maxima\n", {"--inflow", "b.csv"}, "--maxima --inflow b.csv", false, false},
        {"--boundary-out 3\n", {"--boundary-out=5"}, "--boundary-out 5", false, false},
        // a flag in both is simply on
        {"--sea-friction\n", {"--sea-friction"}, "--sea-friction", false, true},
        // a set gives each member that neither source names
        {"--scheme validated\n", {}, "--scheme validated --inflow-boundary absorbing --sea-friction", true, true},
        {"--scheme validated\n",
         {"--inflow-boundary", "imposed"},
         "--scheme validated --inflow-boundary imposed --sea-friction",
         false,
         true},
        {"--inflow-boundary=imposed\n--scheme validated\n",
         {},
         "--inflow-boundary imposed --scheme validated --sea-friction",
         false,
         true},
        {"--scheme validated\n", {"--scheme", "default"}, "--scheme default", false, false},
        // comments, blank lines, blanks and a carriage return around a line
        {"# made by hand\n\n  --gauges   my gauges.txt \r\n", {}, "--gauges 'my gauges.txt'", false, false},
        {"", {"--maxima"}, "--maxima", false, false},
    };
    // No row asks for side walls, so the check on them also shows that the validated set leaves
    // them off. The file's name is expected in the result even where its text is empty.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const Options o = resolved(c.file, c.command_line);
        EXPECT_EQ(o.in_effect, c.in_effect);
        EXPECT_EQ(o.scheme.absorbing_inflow, c.absorbing);
        EXPECT_EQ(o.scheme.sea_friction, c.sea_friction);
        EXPECT_FALSE(o.scheme.side_walls);
        EXPECT_EQ(o.options_file, options_file_name);
    }
    // The value runs to the end of the line, inner blanks included, without quotes in the file;
    // quotes appear only in the text of what is in effect.
    EXPECT_EQ(resolved("--gauges my gauges.txt\n", {}).gauges, "my gauges.txt");
    EXPECT_EQ(resolved("--inflow a.csv\n", {"--inflow=b.csv"}).inflow, "b.csv");
    // a time-step rule of the folder, and the command line's over it
    EXPECT_EQ(resolved("--courant 0.45,0.6\n", {}).scheme.courant.wave, 0.6f);
    // The single number replaces the file's pair as a whole: the wave limit becomes 0.5, with
    // nothing of the earlier 0.6 left.
    EXPECT_EQ(resolved("--courant 0.45,0.6\n", {"--courant=0.5"}).scheme.courant.wave, 0.5f);

    // without a file: the set on the command line, a choice outside it added
    const char *argv[] = {"vornaquell", "--scheme", "validated", "--side-walls"};
    // The count of 4 includes the program's name. No file takes part here, hence the empty file
    // name expected below.
    const Options o = parse_command_line(4, argv);
    EXPECT_TRUE(o.scheme.absorbing_inflow && o.scheme.sea_friction && o.scheme.side_walls);
    EXPECT_TRUE(o.options_file.empty());
}

TEST(OptionsFile, BadLinesAreRefusedNamingTheFileAndLine)
{
    const struct {
        const char *text, *message;
    } cases[] = {
        {"--maxima\nmaxima\n", "vornaquell.options, line 2: 'maxima' is no option"},
        {"\n# c\n--bogus\n", "vornaquell.options, line 3: unknown option '--bogus'"},
        {"--inflow\n", "vornaquell.options, line 1: option --inflow needs a file name"},
        {"--maxima yes\n", "vornaquell.options, line 1: option --maxima takes no value"},
        {"--inflow a.csv\n--inflow=b.csv\n", "vornaquell.options, line 2: option --inflow is given twice"},
        {"--scheme fast\n", "vornaquell.options, line 1: option --scheme takes default or validated, got 'fast'"},
        {"--help\n", "vornaquell.options, line 1: option --help belongs on the command line only"},
        {"--courant 0.6,0.45\n", "vornaquell.options, line 1: option --courant: the long wave's Courant number may "
                                 "not be below the flow's, got '0.6,0.45'"},
        {"--no-options-file\n", "line 1: option --no-options-file belongs on the command line only"},
        {"--m\x1b[2J\n", "line 1: unknown option '--m\\x1b[2J'"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        try {
            parse_options_file(options_file_name, c.text);
            // Reached only when the parser accepts the bad text; it ends the whole test, so later
            // rows are not tried.
            FAIL() << "accepted";
        } catch (const InputError &e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

// Runs the small beach in a fresh folder holding `options` (none when null).
RunResult run_folder(const std::string &name, const char *options, const std::string &args)
{
    const fs::path d = product_folder("options_" + name);
    if (options != nullptr) write_file(d / options_file_name, options);
    RunResult r = run_program(d, args);
    // The files are appended to the printed output so that one string comparison covers all three.
    // They must be read before the folder is removed.
    r.out += read_file(d / "output" / "max_depth.mdt") + read_file(d / "checkwrite.dat");
    fs::remove_all(d);
    return r;
}

TEST(OptionsFile, AFolderRunsWithItsOptionsAndSaysSo)
{
    const char *options = "# the scheme and the maxima\n--maxima\n--inflow-boundary absorbing\n";
    const RunResult by_hand = run_folder("by_hand", nullptr, "--maxima --inflow-boundary absorbing");
    // Asserted first, since two runs that failed alike would also compare equal.
    ASSERT_EQ(by_hand.status, 0) << by_hand.err;
    const RunResult by_file = run_folder("by_file", options, "");
    EXPECT_EQ(by_file.status, 0);
    EXPECT_EQ(by_file.out, by_hand.out);
    // The run steered by the file may differ in its error text by exactly one leading line, the
    // notice of the options taken.
    EXPECT_EQ(by_file.err,
              "vornaquell: options from vornaquell.options: --maxima --inflow-boundary absorbing\n" + by_hand.err);

    // the command line over the file, and no file at all
    const RunResult overridden = run_folder("overridden", options, "--inflow-boundary imposed");
    // Imposing the inflow boundary over the file's choice must equal a run with the maxima alone,
    // which holds because imposed is also what applies when nothing is given.
    const RunResult plain_maxima = run_folder("plain_maxima", nullptr, "--maxima");
    EXPECT_EQ(overridden.out, plain_maxima.out);
    EXPECT_EQ(overridden.err, "vornaquell: options from vornaquell.options: --maxima (the command line overrides "
                              "--inflow-boundary absorbing)\n" +
                                  plain_maxima.err);
    // The file is present but must have no effect, so even the notice line has to be absent.
    const RunResult ignored = run_folder("ignored", options, "--no-options-file");
    const RunResult plain = run_folder("plain", nullptr, "");
    EXPECT_EQ(ignored.status, 0);
    EXPECT_EQ(ignored.out, plain.out);
    EXPECT_EQ(ignored.err, plain.err);
}

TEST(OptionsFile, ABadFileStopsTheRunBeforeAnythingIsWritten)
{
    const fs::path d = product_folder("options_bad");
    write_file(d / options_file_name, "--maxima\n--inflow-boundary open\n");
    // The command line is valid by itself, so the refusal can only come from the folder's file.
    const RunResult r = run_program(d, "--netcdf");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.out.empty()) << r.out;
    // Searching backwards from position 0 can match only at the start, so the message must open
    // the error text with no prefix before it.
    EXPECT_EQ(r.err.rfind("vornaquell.options, line 2: option --inflow-boundary takes imposed or absorbing, got "
                          "'open'",
                          0),
              0u)
        << r.err;
    // The first line break is also the last character: the refusal is exactly one line.
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    EXPECT_FALSE(fs::exists(d / "checkwrite.dat"));
    EXPECT_TRUE(fs::is_empty(d / "output"));
    // help and version read no file
    EXPECT_EQ(run_program(d, "--version").status, 0);
    // The bad file had to stay in place until the version run was done.
    fs::remove_all(d);
}

} // namespace
} // namespace vq::testing
