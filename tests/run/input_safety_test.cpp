// Inputs that cannot be misread: files that are no plain files or far too
// large, files cut short, values that make a run endless or meaningless,
// byte-order marks, and messages that echo what a file holds.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include "../support/process.hpp"
#include "io/errors.hpp"
#include "io/input_file.hpp"
#include "io/message_text.hpp"
#include "products/netcdf_output.hpp"

namespace vq::testing {
namespace {

// With ny = 8, the values of one i fill one line of eight 8-column fields below the header. Cell
// (i, j) is therefore field j of line i + 1, and the last line is 13; the line and field numbers
// in the tests rest on this.
constexpr int nx = 12, ny = 8;

float bed(int i, int)
{
    // The bed rises 0.5 m a cell from -3 m at i = 1, meets still water at i = 7 and ends at 2.5 m
    // at i = 12, so a run has both sea and land.
    return -3.0f + 0.5f * static_cast<float>(i - 1);
}

// A 12 x 8 beach; roughness and occupancy from files, a three-second run.
fs::path folder(const std::string &name)
{
    const fs::path d = fresh_folder(name);
    // The first record holds dtmax, comp_time and dtout. Tests find parts of this text, such as
    // "2.0 3.0 1.0" or "bathy.dat\n0\n", by exact match, so a change here must be carried over to
    // them.
    write_file(d / "vornaquell.ctl", control_text("2.0 3.0 1.0", "1.0 1.0 2", "0.0 0.5",
                                                  "rough.dat\n1 0.0\nocc.dat\nno\n", "bathy.dat\n0\n1 0.0\n"));
    write_grid(d / "bathy.dat", nx, ny, 10.0f, 2, bed);
    write_grid(d / "rough.dat", nx, ny, 10.0f, 5, [](int, int) { return 0.0009f; });
    // The lines for i up to 9 hold eight fields of "    0.00", the text that the tests on short
    // lines and blanks look for.
    write_grid(d / "occ.dat", nx, ny, 10.0f, 2, [](int i, int) { return i > 9 ? 100.0f : 0.0f; });
    // Some tests copy or link files into output/ before the run starts, which needs the folder to
    // exist.
    fs::create_directory(d / "output");
    return d;
}

// The file without its last `n` bytes.
void cut(const fs::path &p, std::size_t n)
{
    // n must not exceed the file's size, because the difference is unsigned. The final line end
    // counts as one of the n bytes.
    std::string t = read_file(p);
    t.resize(t.size() - n);
    write_file(p, t);
}

// Replaces the first occurrence only. The lengths may differ, so a replacement in a fixed-column
// file has to keep the width itself where later columns matter.
void replace_in(const fs::path &p, const std::string &from, const std::string &to)
{
    std::string t = read_file(p);
    const std::size_t k = t.find(from);
    // A pattern that is not there fails the test, so a changed fixture cannot leave a case running
    // on an unspoiled file. The assertion leaves this helper only; the caller goes on.
    ASSERT_NE(k, std::string::npos) << from;
    t.replace(k, from.size(), to);
    write_file(p, t);
}

// Field k (1-based) of line `line` (1-based) of a grid file set to `text`,
// which keeps its 8 columns.
void set_field(const fs::path &p, int line, int k, const std::string &text)
{
    std::string t = read_file(p);
    std::size_t start = 0;
    // Steps past line - 1 line ends, so the file must have at least that many lines.
    for (int n = 1; n < line; ++n)
        start = t.find('\n', start) + 1;
    // Field 3 starts 16 characters into its line. The text must be exactly 8 characters long,
    // padded with blanks if need be, or the fields after it move out of their columns.
    t.replace(start + static_cast<std::size_t>(k - 1) * 8, 8, text);
    write_file(p, t);
}

// The search moves on by one character after a hit, so overlapping occurrences count as well.
std::size_t count(const std::string &text, const std::string &part)
{
    std::size_t n = 0;
    for (std::size_t k = text.find(part); k != std::string::npos; k = text.find(part, k + 1))
        ++n;
    return n;
}

// One run of the program on a spoiled folder. spoil changes the fresh folder before the start,
// args are the command-line options, and an empty err list demands that standard error stay empty.
struct Case {
    const char *name;
    std::function<void(const fs::path &)> spoil;
    std::vector<std::string> args;
    int status;
    std::vector<const char *> err; // each must appear on standard error
};

// Runs the cases one after the other, each in a new folder of the same name, so no case sees what
// another one spoiled.
void run_cases(const std::vector<Case> &cases)
{
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path d = folder("safety");
        c.spoil(d);
        // The time limit turns a run that hangs, for instance on opening a pipe nobody writes to,
        // into a failure of its case.
        const RunResult r = run_with_timeout(d, c.args, std::chrono::seconds(60));
        EXPECT_EQ(r.status, c.status) << r.err;
        for (const char *m : c.err)
            EXPECT_NE(r.err.find(m), std::string::npos) << m << "\n" << r.err;
        // Without this check an accepted input could draw an unexpected warning and still pass on
        // its status alone.
        if (c.err.empty()) {
            EXPECT_EQ(r.err, "");
        }
        fs::remove_all(d);
    }
}

TEST(InputSafety, InputsThatAreNoPlainFilesOrFarTooLargeAreRefused)
{
    // Makes a spoil step that puts a named pipe in place of the file. Nothing writes to the pipe,
    // so an ordinary open for reading would block; the program has to look at the file's type
    // first.
    const auto fifo = [](const char *name) {
        return [name](const fs::path &d) {
            // For g.txt there is nothing to remove: fs::remove then returns false and does not
            // throw, so the same step serves for files the folder lacks.
            fs::remove(d / name);
            ASSERT_EQ(::mkfifo((d / name).c_str(), 0644), 0);
        };
    };
    // The cases cover both grounds for refusal, the type of a file and its size. For the blank
    // lines, the 10 bytes of "roughness\n" and 2 << 20 = 2097152 line ends make the 2097162 bytes
    // of the message.
    std::vector<Case> cases = {
        {"bathymetry a named pipe", fifo("bathy.dat"), {}, 1, {"bathy.dat: is a named pipe"}},
        {"control file a named pipe", fifo("vornaquell.ctl"), {}, 1, {"vornaquell.ctl: is a named pipe"}},
        {"roughness a device",
         [](const fs::path &d) {
             // /dev/zero never ends, so reading up to the end would not return. The link also
             // shows that the type of its target counts, while the message keeps the name from the
             // control file.
             fs::remove(d / "rough.dat");
             fs::create_symlink("/dev/zero", d / "rough.dat");
         },
         {},
         1,
         {"rough.dat: is a device"}},
        {"occupancy a folder",
         [](const fs::path &d) {
             fs::remove(d / "occ.dat");
             fs::create_directory(d / "occ.dat");
         },
         {},
         1,
         {"occ.dat: is a folder"}},
        {"gauge file a named pipe", fifo("g.txt"), {"--gauges", "g.txt"}, 1, {"g.txt: is a named pipe"}},
        {"roughness of 2 MB of blank lines",
         [](const fs::path &d) { write_file(d / "rough.dat", "roughness\n" + std::string(2u << 20, '\n')); },
         {},
         1,
         {"rough.dat: the file holds 2097162 bytes, more than a grid of 12 x 8 cells can need"}},
        {"bathymetry with a tail far beyond its blocks",
         [](const fs::path &d) {
             // The blocks themselves stay complete; only the 3 MiB of blanks behind them break the
             // limit.
             write_file(d / "bathy.dat", read_file(d / "bathy.dat") + std::string(3u << 20, ' '));
         },
         {},
         1,
         {"bathy.dat: the file holds", "more than a grid of 12 x 8 cells can need"}},
        {"control file of 2 MB",
         [](const fs::path &d) {
             write_file(d / "vornaquell.ctl", read_file(d / "vornaquell.ctl") + std::string(2u << 20, '\n'));
         },
         {},
         1,
         {"vornaquell.ctl: the file holds", "more than a control file can need"}},
    };
    // The bathymetry header is read once more for the NetCDF origin: from
    // what was read, never by opening the file again.
    if (netcdf_supported())
        cases.push_back({"bathymetry a named pipe, with --netcdf",
                         fifo("bathy.dat"),
                         {"--netcdf"},
                         1,
                         {"bathy.dat: is a named pipe"}});
    run_cases(cases);
}

TEST(InputSafety, ReadingCostsMemoryOfTheGridNotOfTheLineCount)
{
    // A million blank lines after the blocks of two grid files, within their
    // size limit: read line by line, they cost their text and no list of
    // lines (16 MB each).
    const fs::path plain = folder("lines_plain");
    ASSERT_EQ(run_with_timeout(plain).status, 0);
    // Taken after the plain run and before the long one, so that the difference below shows what
    // the blank lines add to an ordinary run.
    const long before = largest_child_kib();
    const fs::path d = folder("lines");
    write_file(d / "rough.dat", read_file(d / "rough.dat") + std::string(1000000, '\n'));
    write_file(d / "bathy.dat", read_file(d / "bathy.dat") + std::string(1000000, '\n'));
    const RunResult r = run_with_timeout(d);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // The bound is 8 MiB, counted in KiB: the two million added bytes fit under it, a 16 MB list
    // of lines does not.
    EXPECT_LT(largest_child_kib() - before, 8 * 1024);
    fs::remove_all(plain);
    fs::remove_all(d);
}

TEST(InputSafety, GridCutShortIsRefusedAndACompleteLastLineIsNot)
{
    // Cutting 20 bytes takes the line end and 19 of the 64 columns, which leaves 45: five whole
    // fields and 5 characters of the sixth, hence j = 6 in the message. Cutting one byte takes the
    // line end alone and loses no value, so that run must succeed silently.
    run_cases({
        {"bathymetry cut inside its last line",
         [](const fs::path &d) { cut(d / "bathy.dat", 20); },
         {},
         1,
         {"bathy.dat, line 13: the file ends inside this line, 45 of its 64 columns", "cut short",
          "(i = 12, j = 6) on are missing"}},
        {"roughness cut inside its last line",
         [](const fs::path &d) { cut(d / "rough.dat", 3); },
         {},
         1,
         {"rough.dat, line 13", "cut short"}},
        {"bathymetry without the line end of its last, complete line",
         [](const fs::path &d) { cut(d / "bathy.dat", 1); },
         {},
         0,
         {}},
    });
    // the short lines of a file that goes on still read as zeros
    const fs::path d = folder("short");
    // The first match is the line of i = 1. Its seven dropped fields were zeros, so reading them
    // as zeros gives the same grid.
    replace_in(d / "occ.dat", "    0.00    0.00    0.00    0.00    0.00    0.00    0.00    0.00\n", "    0.00\n");
    EXPECT_EQ(run_with_timeout(d).status, 0);
    fs::remove_all(d);
}

TEST(InputSafety, DoubtfulValuesWarnAndTheRunGoesOn)
{
    // The 16 characters put into occ.dat replace two whole fields, so the rest of the line keeps
    // its columns. In " 1 1 1 1" the blanks drop out, and 1111 without a decimal point takes two
    // decimals, giving 11.11.
    run_cases({
        {"blanks between the digits of fields",
         [](const fs::path &d) { replace_in(d / "occ.dat", "    0.00    0.00", " 1 1 1 1 0 0 0 0"); },
         {},
         0,
         {"vornaquell: warning: occ.dat, line 2, columns 1-8 (i = 1, j = 1): the field \" 1 1 1 1\" has blanks "
          "between its characters and reads as 11.11; the file was probably written in free format"}},
        {"a header real beyond its columns",
         [](const fs::path &d) { replace_in(d / "bathy.dat", "      0.00      0.00", " 123456789.0 0.0 "); },
         {},
         0,
         {"bathy.dat: the header value first header real = 1.23457e+08 does not fit the 10 columns of the "
          "header of depth.mdt"}},
        {"a file name beyond 21 characters",
         [](const fs::path &d) {
             replace_in(d / "vornaquell.ctl", "bathy.dat", "bathy.dat_of_the_harbour_2024");
             // The file gets the 21 characters that are kept, not the full name, so the run finds
             // it and can end with status 0 after the warning.
             fs::rename(d / "bathy.dat", d / "bathy.dat_of_the_harb");
         },
         {},
         0,
         {"vornaquell.ctl, line 4, record 4 (bathymetry file): depfile \"bathy.dat_of_the_harbour_2024\" has 29 "
          "characters; only its first 21, \"bathy.dat_of_the_harb\", are kept"}},
    });
    // one warning for a file, however many fields have blanks inside
    const fs::path d = folder("once");
    // The replacement has 24 characters and so spoils three neighbouring fields at once, while
    // just one warning may appear.
    replace_in(d / "occ.dat", "    0.00    0.00    0.00", " 1 1 1 1 1 1 1 1 2 2 2 2");
    const RunResult r = run_with_timeout(d);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(count(r.err, "warning"), 1u) << r.err;
    fs::remove_all(d);
}

TEST(InputSafety, BedBeyondAnyRealSeaOrLandIsRefusedNamingTheCell)
{
    // cell (5, 3): line 6 of the file, field 3
    const auto beyond = [](const char *field, int isign) {
        // The flag after the bathymetry's name decides the sign: with 1 the file holds depths, so
        // 12000.01 becomes a bed just below -12000 m; with 0 it holds bed levels as they are.
        return [field, isign](const fs::path &d) {
            set_field(d / "bathy.dat", 6, 3, field);
            if (isign) replace_in(d / "vornaquell.ctl", "bathy.dat\n0\n", "bathy.dat\n1\n");
        };
    };
    // The accepted range ends at 12000 m either way. The trench of 11 km lies inside it and must
    // run without a word on standard error, which its empty message list checks.
    run_cases({
        {"a fill value",
         [](const fs::path &d) { replace_in(d / "bathy.dat", "   -3.00", " -1.E20 "); },
         {},
         1,
         {"bathy.dat: the bed at cell (i = 1, j = 1) is -1e+20 m", "-12000..12000 m"}},
        {"a depth of 12 km and a bit", beyond("12000.01", 1), {}, 1, {"the bed at cell (i = 5, j = 3) is -12000"}},
        {"a mountain of 13 km", beyond(" 1.3E4  ", 0), {}, 1, {"the bed at cell (i = 5, j = 3) is 13000 m"}},
        {"a trench of 11 km", beyond("-11000. ", 0), {}, 0, {}},
    });
}

TEST(InputSafety, ImplausibleGrainSizesAreRefused)
{
    struct Grain {
        const char *dmean;
        const char *d50; // in 0.1 mm, from a file when dmean is empty
        int status;
        const char *message;
    };
    // Together the cases place the upper limit between 0.25 m, which is accepted, and 0.3 m, which
    // is refused. The 0.3 m come from the grid value 3000 in units of 0.1 mm.
    const Grain cases[] = {
        {"1e30", "    2.00", 1,
         "record 14: grain diameter dmean = 1e+30 m is not a plausible grain; a grain diameter must "
         "lie between 1e-06 m"},
        {"0.5", "    2.00", 1, "dmean = 0.5 m is not a plausible grain"},
        {"1e-8", "    2.00", 1, "dmean = 1e-08 m is not a plausible grain"},
        {"0.25", "    2.00", 0, ""},
        {"", "3000.   ", 1,
         "d50.dat: grain size at cell (i = 3, j = 2) is 3000 (0.1 mm), 0.3 m, not a plausible grain"},
        {"", "   2.000", 0, ""},
    };
    for (const Grain &c : cases) {
        SCOPED_TRACE(std::string(c.dmean) + " " + c.d50);
        const fs::path d = folder("grain");
        // A dmean in the case selects ksedc 0, which tests the control file's diameter. An empty
        // one selects ksedc 1, which tests d50.dat, with a plausible 0.0002 m in the record so
        // that only the grid can be refused.
        const std::string ksedc = *c.dmean ? "0" : "1", dmean = *c.dmean ? c.dmean : "0.0002";
        // Here the answer after occ.dat is yes, where the common folder says no, so the sediment
        // records with their own files follow it.
        write_file(d / "vornaquell.ctl", control_text("2.0 3.0 1.0", "1.0 1.0 2", "0.0 0.5",
                                                      "rough.dat\n0 0.0\nocc.dat\nyes\nmask.dat\n" + ksedc +
                                                          " 8.0\nms.dat\n" + dmean + "\nd50.dat\n0.4\n2.65\n"));
        write_grid(d / "mask.dat", nx, ny, 10.0f, 2, [](int, int) { return 0.0f; });
        write_grid(d / "ms.dat", nx, ny, 10.0f, 2, [](int, int) { return 8.0f; });
        write_grid(d / "d50.dat", nx, ny, 10.0f, 5, [](int, int) { return 2.0f; });
        set_field(d / "d50.dat", 4, 2, c.d50); // cell (3, 2)
        const RunResult r = run_with_timeout(d);
        EXPECT_EQ(r.status, c.status) << r.err;
        // An empty message is found at position 0, so for the accepted grains this check passes
        // and the status decides.
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        fs::remove_all(d);
    }
}

TEST(InputSafety, ByteOrderMarkIsSkipped)
{
    const std::string bom = "\xEF\xBB\xBF";
    const fs::path plain = folder("bom_plain");
    // The bed is -2.5 m at the first gauge, i = 2, and 2 m at the second, i = 11, so the records
    // compared below cover a point at sea and one on land.
    write_file(plain / "g.txt", "sea 2 4\nland 11 4\n");
    const RunResult expected = run_with_timeout(plain, {"--gauges", "g.txt"});
    ASSERT_EQ(expected.status, 0) << expected.err;
    const std::string depth = read_file(plain / "depth.mdt"), csv = read_file(plain / "output/gauges.csv");

    const fs::path d = folder("bom");
    // The control file, the grids and the gauge list all get the mark in one run; its three bytes
    // would otherwise count as columns of a first line or as part of the first gauge name.
    for (const char *f : {"vornaquell.ctl", "bathy.dat", "rough.dat", "occ.dat"})
        write_file(d / f, bom + read_file(d / f));
    write_file(d / "g.txt", bom + "sea 2 4\nland 11 4\n");
    const RunResult r = run_with_timeout(d, {"--gauges", "g.txt"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, expected.out);
    EXPECT_EQ(read_file(d / "depth.mdt"), depth);
    EXPECT_EQ(read_file(d / "output/gauges.csv"), csv); // "sea", not a name with the mark in front
    fs::remove_all(plain);
    fs::remove_all(d);
}

TEST(InputSafety, MessagesShowInputEscapedAndCut)
{
    EXPECT_EQ(printable("abc"), "abc");
    // Escape, tab and delete are shown as a backslash, x and two hex digits, so control characters
    // from an input do not act on the terminal.
    EXPECT_EQ(printable("\x1b[2Jx\ty\x7f"), "\\x1b[2Jx\\x09y\\x7f");
    // The literals are split where the next character is itself a hex digit: written in one piece,
    // \xA4 followed by f would be read as one longer escape.
    EXPECT_EQ(printable("H\xC3\xA4"
                        "fen S\xC3\xBC"
                        "d"),
              "H\xC3\xA4"
              "fen S\xC3\xBC"
              "d"); // UTF-8 stays
    EXPECT_EQ(printable("\xC3(\xEF\xBB\xBF"
                        "1"),
              "\\xc3(\xEF\xBB\xBF"
              "1"); // a lone lead byte
    // These two bytes are well-formed UTF-8, yet the character they encode is a control character,
    // so both are escaped.
    EXPECT_EQ(printable("\xC2\x9B"
                        "1"),
              "\\xc2\\x9b1"); // a C1 control
    EXPECT_EQ(printable(std::string(100, 'x')), std::string(60, 'x') + "...");
    // Exactly 60 characters are still shown whole; the cut and its dots begin with the 61st.
    EXPECT_EQ(quoted_value(std::string(60, 'y')), "\"" + std::string(60, 'y') + "\"");

    // The c_str() pointer in the second case stays valid because the temporary string behind it
    // lives until the whole run_cases call has ended.
    run_cases({
        {"control characters in a value",
         [](const fs::path &d) { replace_in(d / "vornaquell.ctl", "2.0 3.0", "\x1b]0;owned\x07 3.0"); },
         {},
         1,
         {"item 1 (dtmax): \"\\x1b]0;owned\\x07\" is not a real number"}},
        {"a value of a million characters",
         [](const fs::path &d) { replace_in(d / "vornaquell.ctl", "2.0 3.0", std::string(1000000, '7') + "x 3.0"); },
         {},
         1,
         {("\"" + std::string(60, '7') + "...\" is not a real number").c_str()}},
        {"a gauge name with a terminal sequence, used twice",
         [](const fs::path &d) { write_file(d / "g.txt", "a\x1b[31m 1 1\na\x1b[31m 2 2\n"); },
         {"--gauges", "g.txt"},
         1,
         {"line 2: the gauge name 'a\\x1b[31m' is used on line 1 already"}},
    });
    // a long value is cut in the message, which stays short
    const fs::path d = folder("long");
    replace_in(d / "vornaquell.ctl", "2.0 3.0", std::string(1000000, '7') + "x 3.0");
    // The value has 1000001 characters, so the bound of 300 can hold only if the message carries
    // the shortened form.
    EXPECT_LT(run_with_timeout(d).err.size(), 300u);
    fs::remove_all(d);
}

TEST(InputSafety, InputThatIsAlsoAnOutputIsRefusedBeforeAnythingIsWritten)
{
    const auto name_in_ctl = [](const char *from, const char *to) {
        return [from, to](const fs::path &d) {
            replace_in(d / "vornaquell.ctl", from, to);
            // The input is copied to its new name so that it can be read there; otherwise the run
            // could fail over a missing file instead of the clash. A source that does not exist is
            // skipped.
            if (fs::exists(d / from)) fs::copy_file(d / from, d / to, fs::copy_options::overwrite_existing);
        };
    };
    run_cases({
        {"bathymetry named like the echo",
         name_in_ctl("bathy.dat", "checkwrite.dat"),
         {},
         1,
         {"checkwrite.dat, the bathymetry (vornaquell.ctl, record 4), is also checkwrite.dat, the echo of the "
          "sediment records, which this run writes"}},
        {"roughness named like the processed bathymetry",
         name_in_ctl("rough.dat", "depth.mdt"),
         {},
         1,
         {"depth.mdt, the roughness file (vornaquell.ctl, record 7), is also depth.mdt"}},
        {"occupancy by another spelling of a snapshot",
         [](const fs::path &d) {
             // The leading ./ makes the text differ from the name of the snapshot, so comparing
             // the names as written would not find the clash.
             replace_in(d / "vornaquell.ctl", "occ.dat", "'./output/u007.mdt'");
             fs::copy_file(d / "occ.dat", d / "output/u007.mdt");
         },
         {},
         1,
         {"./output/u007.mdt, the occupancy file (vornaquell.ctl, record 9), is also", "a snapshot"}},
        {"roughness a link to the processed bathymetry",
         [](const fs::path &d) {
             // The control file still says rough.dat, a name the run does not write; only
             // following the link shows that its target is the output depth.mdt.
             fs::rename(d / "rough.dat", d / "depth.mdt");
             fs::create_symlink("depth.mdt", d / "rough.dat");
         },
         {},
         1,
         {"rough.dat, the roughness file (vornaquell.ctl, record 7), is also depth.mdt"}},
        {"gauge list named like the gauge records",
         [](const fs::path &d) { write_file(d / "output/gauges.csv", "a 2 2\n"); },
         {"--gauges", "output/gauges.csv"},
         1,
         {"output/gauges.csv, the gauge file (--gauges), is also output/gauges.csv, the gauge records"}},
        {"the same file under another folder name (a hard link)",
         [](const fs::path &d) {
             fs::create_directory(d / "maps");
             // A hard link is a second name for the same file, with no target to follow, so the
             // clash with output/eta001.mdt shows only in the identity of the files, not in their
             // paths.
             fs::create_hard_link(d / "occ.dat", d / "maps/occ.dat");
             replace_in(d / "vornaquell.ctl", "occ.dat", "'maps/occ.dat'");
             fs::copy_file(d / "occ.dat", d / "output/eta001.mdt");
             fs::remove(d / "output/eta001.mdt");
             fs::create_hard_link(d / "occ.dat", d / "output/eta001.mdt");
         },
         {},
         1,
         {"maps/occ.dat, the occupancy file (vornaquell.ctl, record 9), is also output/eta001.mdt, a snapshot"}},
    });
    // refused before anything is written: the echo is not there
    const fs::path d = folder("clash");
    replace_in(d / "vornaquell.ctl", "rough.dat", "depth.mdt");
    fs::copy_file(d / "rough.dat", d / "depth.mdt");
    // Kept to show that the refused run leaves the roughness in depth.mdt as it was, although it
    // normally writes the processed bathymetry under that name.
    const std::string before = read_file(d / "depth.mdt");
    EXPECT_EQ(run_with_timeout(d).status, 1);
    EXPECT_FALSE(fs::exists(d / "checkwrite.dat"));
    EXPECT_EQ(read_file(d / "depth.mdt"), before);
    fs::remove_all(d);
}

TEST(InputSafety, SettingsThatMakeARunDoubtfulAreWarnedOf)
{
    // Replaces the whole first record: dtmax, comp_time and dtout in that order. Each of the first
    // three cases sets one of them to zero and leaves the others as they were.
    const auto times = [](const char *t) {
        return [t](const fs::path &d) { replace_in(d / "vornaquell.ctl", "2.0 3.0 1.0", t); };
    };
    run_cases({
        {"no computation time",
         times("2.0 0.0 1.0"),
         {},
         0,
         {"vornaquell: warning: vornaquell.ctl, record 1: comp_time = 0 s is not positive: no time step is run"}},
        {"dtmax not positive",
         times("0.0 3.0 1.0"),
         {},
         0,
         {"record 1: dtmax = 0 s is not positive: the time step is held at its floor, dtmin = "}},
        {"a snapshot every step",
         times("2.0 3.0 0.0"),
         {},
         0,
         {"record 1: dtout = 0 s is not positive: a progress line and a snapshot of four files after every time "
          "step past 1 s",
          "files in output/"}},
        {"snapshots of an earlier run in output/",
         [](const fs::path &d) {
             write_file(d / "output/eta004.mdt", "old\n");
             // Asterisks in place of the three digits count as a snapshot name too, which makes
             // the 2 files of the warning.
             write_file(d / "output/dbed***.mdt", "old\n");
         },
         {},
         0,
         {"vornaquell: warning: output/ already holds 2 snapshot files of an earlier run (dbed***.mdt, ...)"}},
    });
}

TEST(InputSafety, RunThatCannotEndIsWarnedOfNamingWhatLimitsTheStep)
{
    // one cell 11 km deep: a step of some 0.01 s for a simulated year
    const fs::path d = folder("endless");
    // Half a cell, 5 m, at the celerity sqrt(9.81 * 11000) = 328 m/s takes 0.015 s, so 3.0E7 s
    // would need some two thousand million steps.
    replace_in(d / "vornaquell.ctl", "2.0 3.0 1.0", "2.0 3.0E7 1.0E6");
    set_field(d / "bathy.dat", 6, 3, "-11000. ");
    const Child c = start_program(d);
    bool warned = false;
    // Looks at the error output while the program is still running, every 10 ms for at most 6000
    // rounds, about a minute, and stops as soon as the warning is there.
    for (int k = 0; k < 6000 && !warned; ++k) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        warned = read_file(d / "stderr.txt").find("warning") != std::string::npos;
    }
    ::kill(c.pid, SIGTERM);
    // This must come after the signal: the run would not end by itself in any useful time.
    const RunResult r = finish_program(c);
    EXPECT_TRUE(warned);
    // 143 is 128 + 15, the usual status for a program ended by SIGTERM.
    EXPECT_EQ(r.status, 143);
    EXPECT_NE(r.err.find("vornaquell: warning: the time step after the first step is dt = "), std::string::npos)
        << r.err;
    // the cell's own bed is the mean of its corners: the first estimate, from
    // the deepest value of the file, is what limits the step
    EXPECT_NE(r.err.find("steps, more than the run can end in; its first estimate, set by the depth of the bed, "
                         "11000 m, at cell (i = 5, j = 3), limits it"),
              std::string::npos)
        << r.err;
    fs::remove_all(d);
}

TEST(InputSafety, ReaderRefusesSpecialFilesAndSkipsTheMark)
{
    const fs::path d = fresh_folder("reader");
    write_file(d / "a.txt", "\xEF\xBB\xBF"
                            "1 2 3\n");
    EXPECT_EQ(read_input_file((d / "a.txt").string(), 100, "a test file"), "1 2 3\n");
    EXPECT_EQ(skip_byte_order_mark("\xEF\xBB\xBF"
                                   "x"),
              "x");
    // Two of the mark's three bytes are no mark, so the text must come back unchanged.
    EXPECT_EQ(skip_byte_order_mark("\xEF\xBB"
                                   "x"),
              "\xEF\xBB"
              "x");
    try {
        // The file has 9 bytes, 3 of the mark and 6 of text. The limit of 8 would admit the text
        // alone, so this shows that the mark counts towards the size.
        read_input_file((d / "a.txt").string(), 8, "a test file");
        FAIL();
    } catch (const InputError &e) {
        EXPECT_NE(std::string(e.what()).find("holds 9 bytes, more than a test file can need (at most 8 bytes)"),
                  std::string::npos)
            << e.what();
    }
    // /dev/null yields no bytes at all, so no size limit could refuse it; the type of the file has
    // to.
    EXPECT_THROW(read_input_file("/dev/null", 100, "x"), InputError);
    EXPECT_THROW(read_input_file(d.string(), 100, "x"), InputError);
    // the largest grid's limit is some 30 MB: 1 GB or /dev/zero are never read
    EXPECT_LT(grid_file_limit(1099, 1599), std::uint64_t{32} << 20);
    // The product is 28837760 bytes, so the two checks hold the limit for this grid between about
    // 27.5 and 32 MiB.
    EXPECT_GT(grid_file_limit(1099, 1599), std::uint64_t{2} * 1099 * 160 * 82);
    fs::remove_all(d);
}

} // namespace
} // namespace vq::testing
