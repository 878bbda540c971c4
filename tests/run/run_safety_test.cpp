// A run never loses data silently: stopped by a signal it leaves whole
// files, a second run in the same folder is refused, and a product file
// removed during the run or a console that cannot be written is a failure.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "../support/process.hpp"
#include "../support/product_scenario.hpp"
#include "products/netcdf_output.hpp"

namespace vq::testing {
namespace {

// A 120 x 40 beach and ten minutes of a wave with a snapshot every dtout s: some
// seconds of work, long enough to be interrupted half-way.
fs::path long_folder(const std::string &name, const std::string &dtout = "2.0")
{
    const fs::path d = fresh_folder(name);
    write_file(d / "vornaquell.ctl", control_text("2.0 600.0 " + dtout, "1.0 1.0 4", "0.0 0.8 0.4 0.0"));
    write_grid(d / "bathy.dat", 120, 40, 5.0f, 2, [](int i, int) { return -3.0f + 0.04f * static_cast<float>(i - 1); });
    write_file(d / "g.txt", "sea 3 20\nbeach 80 20\n");
    fs::create_directory(d / "output");
    return d;
}

bool have_ncdump()
{
    return std::system("command -v ncdump >/dev/null 2>&1") == 0;
}

std::vector<std::string> names_in(const fs::path &dir)
{
    std::vector<std::string> out;
    for (const auto &e : fs::directory_iterator(dir))
        out.push_back(e.path().filename().string());
    return out;
}

TEST(RunSafety, SignalStopsTheRunLeavingWholeFiles)
{
    const bool netcdf = netcdf_supported() && have_ncdump();
    for (const int sig : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(sig);
        const fs::path d = long_folder("signal");
        std::vector<std::string> args{"--gauges", "g.txt", "--maxima"};
        if (netcdf) args.push_back("--netcdf");
        const Child c = start_program(d, args);
        ASSERT_TRUE(wait_for_file(c, d / "output/eta003.mdt"));
        ::kill(c.pid, sig);
        const RunResult r = finish_program(c);
        EXPECT_EQ(r.status, 128 + sig) << r.err;

        // one line on standard error, with the time of the last whole step
        const std::string head =
            std::string("vornaquell: stopped by ") + (sig == SIGINT ? "SIGINT" : "SIGTERM") + " at simulated time ";
        ASSERT_EQ(r.err.rfind(head, 0), 0u) << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
        const float stopped = std::stof(r.err.substr(head.size()));

        // no temporary left, and every snapshot complete with its siblings
        int last = 0;
        for (const std::string &n : names_in(d / "output")) {
            EXPECT_NE(n[0], '.') << n;
            if (n.rfind("eta", 0) == 0) last = std::max(last, std::stoi(n.substr(3, 3)));
        }
        ASSERT_GE(last, 3);
        const std::size_t size = fs::file_size(d / snapshot_file("eta", 1));
        for (int k = 1; k <= last; ++k)
            for (const char *stem : {"eta", "u", "bed", "dbed"}) {
                ASSERT_TRUE(fs::exists(d / snapshot_file(stem, k))) << stem << k;
                EXPECT_EQ(fs::file_size(d / snapshot_file(stem, k)), size) << stem << k;
            }
        EXPECT_FALSE(fs::exists(d / "output/max_depth.mdt")); // the maxima only of a run that ended

        // gauges.csv ends on a whole row, the row of the step the message names
        const std::string csv = read_file(d / "output/gauges.csv");
        ASSERT_FALSE(csv.empty());
        EXPECT_EQ(csv.back(), '\n');
        const auto rows = read_csv(d / "output/gauges.csv");
        for (const auto &row : rows)
            EXPECT_EQ(row.size(), 7u);
        EXPECT_EQ(to_float(rows.back()[1]), stopped);
        EXPECT_EQ(rows.back()[0], "beach");

        if (netcdf) {
            const std::string cmd = "ncdump -h '" + (d / "output/vornaquell.nc").string() + "' >/dev/null 2>&1";
            EXPECT_EQ(std::system(cmd.c_str()), 0) << "the NetCDF file is not readable";
        }
        fs::remove_all(d);
    }
}

TEST(RunSafety, SecondRunInTheSameFolderIsRefusedAndTouchesNothing)
{
    const fs::path d = long_folder("lock");
    const Child first = start_program(d, {}, -1, d / "first.txt");
    ASSERT_TRUE(wait_for_file(first, d / "output/eta002.mdt"));
    const auto echo_time = fs::last_write_time(d / "checkwrite.dat");
    ::kill(first.pid, SIGSTOP); // the first run holds the folder, its files stand still
    const auto files = names_in(d / "output").size();

    const RunResult second = run_with_timeout(d, {"--maxima"}, std::chrono::seconds(20));
    EXPECT_EQ(second.status, 1);
    EXPECT_NE(second.err.find("vornaquell: another run holds the scenario folder " + d.string()), std::string::npos)
        << second.err;
    EXPECT_EQ(second.out, "");
    EXPECT_EQ(fs::last_write_time(d / "checkwrite.dat"), echo_time);
    EXPECT_EQ(names_in(d / "output").size(), files);

    ::kill(first.pid, SIGCONT);
    ::kill(first.pid, SIGINT);
    EXPECT_EQ(finish_program(first).status, 130);
    // the lock goes with the run: no lock file, and the next run may start
    for (const std::string &n : names_in(d))
        EXPECT_NE(n.find("lock"), 0u) << n;
    write_file(d / "vornaquell.ctl", control_text("2.0 3.0 1.0", "1.0 1.0 4", "0.0 0.8 0.4 0.0"));
    EXPECT_EQ(run_with_timeout(d).status, 0);
    fs::remove_all(d);
}

TEST(RunSafety, ProductFileRemovedDuringTheRunIsAFailure)
{
    struct Case {
        const char *option;
        const char *message;
    };
    std::vector<Case> cases = {{"--gauges", "output/gauges.csv: the file was removed or replaced during the run"}};
    if (netcdf_supported())
        cases.push_back({"--netcdf", "output/vornaquell.nc: the file was removed or replaced during the run"});
    for (const Case &k : cases) {
        SCOPED_TRACE(k.option);
        // snapshots far apart: the folder is replaced between two of them
        const fs::path d = long_folder("replaced", "200.0");
        std::vector<std::string> args{k.option};
        if (std::string(k.option) == "--gauges") args.push_back("g.txt");
        const Child c = start_program(d, args);
        ASSERT_TRUE(wait_for_file(c, d / "output/dbed001.mdt"));
        ::kill(c.pid, SIGSTOP);
        fs::remove_all(d / "output");
        fs::create_directory(d / "output");
        ::kill(c.pid, SIGCONT);
        const RunResult r = finish_program(c);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(k.message), std::string::npos) << r.err;
        fs::remove_all(d);
    }
}

TEST(RunSafety, ConsoleThatCannotBeWrittenIsAFailure)
{
    const fs::path d = product_folder("console");
    if (fs::exists("/dev/full")) {
        const Child c = start_program(d, {}, -1, "/dev/full");
        const RunResult r = finish_program(c);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("vornaquell: standard output could not be written: No space left on device"),
                  std::string::npos)
            << r.err;
        EXPECT_TRUE(fs::exists(d / snapshot_file("eta", 10))); // the run itself went to its end
        const Child h = start_program(d, {"--help"}, -1, "/dev/full");
        EXPECT_EQ(finish_program(h).status, 1);
    }
    // a pipe whose reader has gone
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ::close(fds[0]);
    const Child c = start_program(d, {}, fds[1]);
    ::close(fds[1]);
    const RunResult r = finish_program(c);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("vornaquell: standard output could not be written: Broken pipe"), std::string::npos) << r.err;
    fs::remove_all(d);
}

TEST(RunSafety, LinkLeftInTheOutputFolderIsReplacedNotWrittenThrough)
{
    const fs::path d = product_folder("link");
    write_file(d / "x", "not a snapshot\n");
    fs::create_symlink("../x", d / "output/eta001.mdt");
    fs::create_symlink("../x", d / "output/gauges.csv");
    write_file(d / "g.txt", "a 1 1\n");
    const RunResult r = run_program(d, "--gauges g.txt");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(d / "x"), "not a snapshot\n");
    EXPECT_FALSE(fs::is_symlink(d / "output/eta001.mdt"));
    EXPECT_FALSE(fs::is_symlink(d / "output/gauges.csv"));
    EXPECT_EQ(read_grid_text(d / "output/eta001.mdt").nx, product_nx);
    fs::remove_all(d);
}

} // namespace
} // namespace vq::testing
