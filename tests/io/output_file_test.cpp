// Output files: whole under their final name, or not there at all.
#include <gtest/gtest.h>

#include <csignal>

#include "../support/scenario.hpp"
#include "io/errors.hpp"
#include "io/grid_file.hpp"
#include "io/interruption.hpp"
#include "io/output_file.hpp"

namespace vq::testing {
namespace {

TEST(OutputFile, AppearsUnderItsNameOnlyWhenComplete)
{
    const fs::path d = fresh_folder("outfile");
    const std::string name = (d / "a.mdt").string();
    write_file(name, "the previous run's file\n");
    {
        OutputFile f(name);
        f.write("new ", 4);
        // The new text gathers in a hidden file in the same folder, so the old file can still be
        // read whole until close().
        EXPECT_TRUE(fs::exists(d / ".a.mdt.tmp"));
        EXPECT_EQ(read_file(name), "the previous run's file\n"); // untouched while the new one is written
        f.write("text\n", 5);
        f.close();
    }
    EXPECT_EQ(read_file(name), "new text\n");
    EXPECT_FALSE(fs::exists(d / ".a.mdt.tmp"));
    EXPECT_EQ(temporary_name("output/u001.mdt"), "output/.u001.mdt.tmp");
    EXPECT_EQ(temporary_name("depth.mdt"), ".depth.mdt.tmp");

    // abandoned (an error on the way, the run stopped): the old file stays
    {
        // There is no close() here: the destructor has to drop the temporary file and must not put
        // the half-written text under the final name.
        OutputFile f(name);
        f.write("half", 4);
    }
    EXPECT_EQ(read_file(name), "new text\n");
    EXPECT_FALSE(fs::exists(d / ".a.mdt.tmp"));
    fs::remove_all(d);
}

TEST(OutputFile, StopAskedForAbandonsTheFileBeingWritten)
{
    const fs::path d = fresh_folder("outstop");
    const std::string name = (d / "eta001.mdt").string();
    try {
        OutputFile f(name);
        f.write("first piece\n", 12);
        // The request is only noted here; a later write() or close() turns it into the exception.
        // Unwinding then destroys f, which is why the folder is empty below.
        request_stop(SIGTERM);
        f.write("second piece\n", 13);
        f.close();
        FAIL() << "not stopped";
    } catch (const Interrupted &e) {
        EXPECT_EQ(e.signal, SIGTERM);
    }
    // The request outlives the exception. Zero withdraws it, or the next test that writes a file
    // in this process would be stopped as well.
    request_stop(0);
    EXPECT_FALSE(fs::exists(name));
    EXPECT_TRUE(fs::is_empty(d));
    fs::remove_all(d);
}

TEST(OutputFile, ReplacesASymbolicLinkInsteadOfWritingThroughIt)
{
    const fs::path d = fresh_folder("outlink");
    fs::create_directory(d / "output");
    write_file(d / "x", "a file outside the output folder\n");
    // A relative link is resolved from its own folder, so output/../x is the file x written above.
    fs::create_symlink("../x", d / "output/eta001.mdt");
    write_grid_file((d / "output/eta001.mdt").string(), GridHeader{2, 2, 0.0f, 0.0f, 1.0f}, 3,
                    [](int, int) { return 1.0f; });
    EXPECT_EQ(read_file(d / "x"), "a file outside the output folder\n");
    EXPECT_FALSE(fs::is_symlink(d / "output/eta001.mdt"));
    // The header has two sizes of 5 columns and three numbers of 10; then follows one line for
    // each i, with 8 columns a value.
    EXPECT_EQ(read_file(d / "output/eta001.mdt"), "    2    2      0.00      0.00      1.00\n   1.000   1.000\n"
                                                  "   1.000   1.000\n");
    fs::remove_all(d);
}

TEST(OutputFile, PublishedFileGrowsInPlaceAndKnowsWhenItIsGone)
{
    const fs::path d = fresh_folder("outgrow");
    fs::create_directory(d / "output");
    const std::string name = (d / "output/gauges.csv").string();
    OutputFile f(name);
    f.write("header\n", 7);
    // From here the file stands under its final name while still open, and what is written later
    // shows there without a close().
    f.publish();
    EXPECT_EQ(read_file(name), "header\n");
    f.write("row\n", 4);
    EXPECT_EQ(read_file(name), "header\nrow\n");
    EXPECT_TRUE(f.in_place());
    fs::remove_all(d / "output");
    fs::create_directory(d / "output");
    // The path's folder exists again but the file does not, so looking for the folder alone would
    // not be enough. The open file itself can still be closed.
    EXPECT_FALSE(f.in_place());
    f.close();
    fs::remove_all(d);
}

TEST(OutputFile, FolderThatCannotHoldItIsAnOutputError)
{
    const fs::path d = fresh_folder("outnone");
    try {
        // fresh_folder makes only d. The missing folder "output" is not created on the way, and
        // the constructor itself throws.
        OutputFile f((d / "output/eta001.mdt").string());
        FAIL();
    } catch (const OutputError &e) {
        EXPECT_NE(std::string(e.what()).find("output/eta001.mdt: cannot create the file"), std::string::npos)
            << e.what();
    }
    fs::remove_all(d);
}

} // namespace
} // namespace vq::testing
