// The products asked for on the command line leave the run itself alone: the
// same console, the same exit status and the same files, byte for byte.
#include <gtest/gtest.h>

#include <set>

#include "products/netcdf_output.hpp"
#include "support/product_scenario.hpp"

namespace vq::testing {
namespace {

std::set<std::string> files_in(const fs::path &dir)
{
    std::set<std::string> names;
    for (const auto &e : fs::directory_iterator(dir))
        names.insert(e.path().filename().string());
    return names;
}

TEST(Products, LeaveTheProgramsOwnOutputsByteIdentical)
{
    std::string all = "--maxima --gauges g.txt";
    std::set<std::string> products = {
        "max_depth.mdt",         "max_speed.mdt",    "max_momentum_flux.mdt", "max_depth_velocity.mdt",
        "max_hazard_rating.mdt", "arrival_time.mdt", "time_wet.mdt",          "gauges.csv"};
    if (netcdf_supported()) {
        all += " --netcdf";
        products.insert("vornaquell.nc");
    }
    for (const std::string &options : {std::string("--maxima"), std::string("--gauges g.txt"), all}) {
        SCOPED_TRACE(options);
        const fs::path plain = product_folder("plain"), with = product_folder("with");
        write_file(with / "g.txt", "a 1 1\nb 20 5\nc 115.0 27.5\n");
        const RunResult r0 = run_program(plain), r1 = run_program(with, options);
        ASSERT_EQ(r0.status, 0) << r0.err;
        EXPECT_EQ(r1.status, r0.status) << r1.err;
        EXPECT_EQ(r1.out, r0.out);
        EXPECT_EQ(r1.err, r0.err);
        for (const char *f : {"checkwrite.dat", "depth.mdt"})
            EXPECT_EQ(read_file(with / f), read_file(plain / f)) << f;
        const std::set<std::string> snapshots = files_in(plain / "output");
        ASSERT_GT(snapshots.size(), 20u);
        for (const std::string &f : snapshots)
            ASSERT_EQ(read_file(with / "output" / f), read_file(plain / "output" / f)) << f;
        // and nothing else but the products
        for (const std::string &f : files_in(with / "output"))
            if (!snapshots.count(f)) {
                EXPECT_TRUE(products.count(f)) << f;
            }
        fs::remove_all(plain);
        fs::remove_all(with);
    }
}

// A run that stops keeps the console, message and status it has without
// options: here the output folder is missing, found by the first snapshot.
TEST(Products, LeaveAFailingRunAsItIs)
{
    const std::string all = std::string("--maxima --gauges g.txt") + (netcdf_supported() ? " --netcdf" : "");
    for (const char *what : {"mask.dat", "output"}) {
        SCOPED_TRACE(what);
        const fs::path plain = product_folder("plainbad"), with = product_folder("withbad");
        write_file(with / "g.txt", "a 1 1\n");
        for (const fs::path &d : {plain, with})
            fs::remove_all(d / what);
        const RunResult r0 = run_program(plain), r1 = run_program(with, all);
        EXPECT_EQ(r0.status, 1);
        EXPECT_EQ(r1.status, r0.status);
        EXPECT_EQ(r1.out, r0.out);
        EXPECT_EQ(r1.err, r0.err);
        EXPECT_NE(r0.err.find(what), std::string::npos) << r0.err;
        fs::remove_all(plain);
        fs::remove_all(with);
    }
}

} // namespace
} // namespace vq::testing
