/*
 * Feeds control-file text to the reader as strings and checks the values that arrive in
 * ModelState::control, the errors raised for bad text and the layout of the echo. One well-formed
 * text of ten records is the common base: tests lay it out differently, replace pieces of it or
 * append sediment records to it. Each read starts from a new ModelState, so a value that a record
 * leaves out shows up as its initial zero.
 */
#include <gtest/gtest.h>

#include <string>

#include "input/control_file.hpp"
#include "io/errors.hpp"

namespace vq {
namespace {

// The name passed here comes back in error messages, where BadInputNamesFileRecordAndValue looks
// for it. An InputError passes through to the caller.
ModelState read(const std::string &text)
{
    ModelState s;
    read_control_records(s, "vornaquell.ctl", text);
    return s;
}

// The 12 in the second record is the number of series values in the third, so the two must change
// together. The tests below find pieces of this text by searching for them, so an edit here can
// break their search strings.
const char *plain = "2.0 10.0 1.0\n"
                    "1.0 0.5 12\n"
                    "0.0 0.5 1.0 1.3 1.3 1.2 1.0 0.8 0.6 0.4 0.3 0.0\n"
                    "bathy.dat\n"
                    "1\n"
                    "1 0.0009\n"
                    "rough.dat\n"
                    "0 25.0\n"
                    "occ.dat\n"
                    "no\n";

void expect_plain_values(const ModelState &s)
{
    EXPECT_EQ(s.control.dtmax, 2.0f);
    EXPECT_EQ(s.control.comp_time, 10.0f);
    EXPECT_EQ(s.control.dtout, 1.0f);
    EXPECT_EQ(s.control.bfac1, 1.0f);
    EXPECT_EQ(s.control.bfacn, 0.5f);
    // Fatal, unlike the checks around it: with a wrong count the series entries below would mean
    // nothing.
    ASSERT_EQ(s.control.nts, 12);
    // The series is indexed from 1: ts[4] is the fourth value written, and ts[12] the last.
    EXPECT_EQ(s.control.ts[4], 1.3f);
    EXPECT_EQ(s.control.ts[11], 0.3f);
    EXPECT_EQ(s.control.ts[12], 0.0f);
    EXPECT_EQ(s.control.depfile, "bathy.dat"); // kept without the padding of its record
    EXPECT_EQ(s.control.isign, 1);
    EXPECT_EQ(s.control.irgh, 1);
    EXPECT_EQ(s.control.rgh0, 0.0009f);
    EXPECT_EQ(s.control.rghfile, "rough.dat");
    EXPECT_EQ(s.control.occ0, 25.0f);
    EXPECT_TRUE(switch_equals(s.control.sedsw, "no"));
    // The switch, unlike the file names, keeps the blank padding of its 50-character record, hence
    // the comparison through switch_equals above.
    EXPECT_EQ(s.control.sedsw.size(), 50u);
}

// Every way of writing the same records reads the same values.
TEST(ControlFile, LayoutsReadAlike)
{
    const std::string layouts[] = {
        plain,
        // comments after the values of every line
        "2.0 10.0 1.0   time stepping\n1.0 0.5 12 factors\n"
        "0.0 0.5 1.0 1.3 1.3 1.2 1.0 0.8 0.6 0.4 0.3 0.0 series\n"
        "bathy.dat the bed\n1 sign\n1 0.0009 rough\nrough.dat  x\n0 25.0 occ\nocc.dat   y\nno switch\n",
        // commas, blank lines, a series over several lines, repeats, quotes
        "2.0,10.0,1.0\n\n1.0 , 0.5 ,12\n0.0 0.5 1.0 2*1.3\n1.2 1.0 0.8 0.6 0.4\n0.3,0.0\n"
        "'bathy.dat'\n1,\n1,0.0009\n\"rough.dat\",comment\n0 25.0\nocc.dat/not part of the name\n'no'\n",
        // exponent notation and a value line split across lines
        "2e0 1.0E1\n1.d0\n1.0 5.0e-1 12\n0. .5 1. 1.3 1.3 1.2 1.0 0.8 0.6 0.4 0.3 0\n"
        "bathy.dat\n+1\n1 9.0e-4\nrough.dat\n0 2.5e+01\nocc.dat\nno          \n",
    };
    for (const auto &text : layouts) {
        SCOPED_TRACE(text);
        expect_plain_values(read(text));
    }
}

TEST(ControlFile, FileNamesCutTrimmedAndQuoted)
{
    std::string t = plain;
    t.replace(t.find("bathy.dat"), 9, "bathymetry_for_the_beach_test.dat");
    // The two literals join into 21 characters, which is where a longer name is cut.
    EXPECT_EQ(read(t).control.depfile, "bathymetry_for_the_b"
                                       "e");
    t = plain;
    t.replace(t.find("bathy.dat"), 9, "'my bathy, v2/a.dat'");
    EXPECT_EQ(read(t).control.depfile, "my bathy, v2/a.dat");
    // blanks inside the quotes pad the name no more than the record does
    t = plain;
    // Trailing blanks go even inside quotes, but leading ones are part of the name.
    t.replace(t.find("bathy.dat"), 9, "'  a.dat    '");
    EXPECT_EQ(read(t).control.depfile, "  a.dat");
}

TEST(ControlFile, SedimentRecordsReadUnlessSwitchIsNo)
{
    const std::string sediment = "mask.dat\n1 8.0\nms.dat\n0.0002\nd50.dat\n0.4\n2.65\n";
    std::string base = plain;
    // Drops the closing switch record, so that each case can append its own switch and whatever
    // follows it.
    base.erase(base.rfind("no\n"));

    // "no" ignores records that follow
    ModelState s = read(base + "no\n" + sediment);
    EXPECT_EQ(s.control.porosity, 0.0f);
    EXPECT_EQ(s.control.Ksedc, 0);

    // Anything other than a lower-case "no" asks for the sediment records, even a word such as
    // "maybe".
    for (const char *sw : {"yes", "NO", "'yes   '", "maybe"}) {
        SCOPED_TRACE(sw);
        s = read(base + sw + "\n" + sediment);
        EXPECT_EQ(s.control.maskfile, "mask.dat");
        EXPECT_EQ(s.control.Ksedc, 1);
        EXPECT_EQ(s.control.m_s, 8.0f);
        EXPECT_EQ(s.control.dmean, 0.0002f);
        EXPECT_EQ(s.control.porosity, 0.4f);
        EXPECT_EQ(s.control.density, 2.65f);
        // "NO" is not "no", so the records are required
        EXPECT_THROW(read(base + sw + "\nmask.dat\n1 8.0\n"), InputError);
    }
}

TEST(ControlFile, SlashEndsRecordLeavingTheRestUnchanged)
{
    // The replacement stops short of the newline, so the first record still ends where it did and
    // the later ones keep their places.
    std::string t = plain;
    t.replace(0, t.find('\n'), "2.0 10.0 / dtout left as it was");
    EXPECT_EQ(read(t).control.dtout, 0.0f);
    t = plain;
    // Nothing between two commas is a null value: it uses up the place of comp_time without
    // setting it, so 1.0 still goes to dtout.
    t.replace(0, t.find('\n'), "2.0,,1.0");
    const ModelState s = read(t);
    EXPECT_EQ(s.control.comp_time, 0.0f);
    EXPECT_EQ(s.control.dtout, 1.0f);
}

struct BadControl {
    const char *what;
    std::string text;
    const char *must_mention;
};

TEST(ControlFile, BadInputNamesFileRecordAndValue)
{
    std::string p = plain;
    // Works on a copy, so each case carries just its own fault. It changes the first match, and a
    // search string absent from the text makes replace throw std::out_of_range.
    auto with = [&](const std::string &from, const std::string &to) {
        std::string t = p;
        t.replace(t.find(from), from.size(), to);
        return t;
    };
    // The two nts cases sit at either side of the accepted 2..27. In the short series the reader
    // goes on to the next line for its twelfth number and meets the file name there, so the
    // message quotes "bathy.dat". 1e60 is a well-formed number but lies beyond the range of a
    // float.
    const BadControl cases[] = {
        {"ends before record 10", p.substr(0, p.rfind("no\n")), "record 10"},
        {"text for a real", with("2.0 10.0", "abc 10.0"), "\"abc\""},
        {"real for an integer", with("0.5 12", "0.5 12.0"), "\"12.0\""},
        {"nts too small", with("0.5 12", "0.5 1"), "nts = 1"},
        {"nts too large", with("0.5 12", "0.5 28"), "2..27"},
        {"quoted number", with("2.0 10.0", "'2.0' 10.0"), "record 1"},
        {"series too short", with("0.3 0.0\n", "0.3\n"), "\"bathy.dat\" is not a real number"},
        {"file ends in a record", "2.0 10.0\n", "the file ends"},
        {"overflowing real", with("2.0 10.0", "2.0 1e60"), "1e60"},
        {"zero repeat", with("2.0 10.0 1.0", "0*2.0 10.0 1.0"), "repeat"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        try {
            read(c.text);
            // Not fatal, so the remaining cases still run after one bad text is accepted.
            ADD_FAILURE() << "accepted";
        } catch (const InputError &e) {
            const std::string msg = e.what();
            EXPECT_NE(msg.find("vornaquell.ctl"), std::string::npos) << msg;
            EXPECT_NE(msg.find(c.must_mention), std::string::npos) << msg;
        }
    }
}

TEST(ControlFile, EchoLayout)
{
    ModelState s;
    EXPECT_EQ(echo_text(s),
              " Ksedc and m_s =  0    0.00\n dmean         =  0.0000\n porosity and density =  0.00  0.00\n");
    s.control.Ksedc = 1;
    s.control.m_s = 8.0f;
    s.control.dmean = 0.0002f;
    s.control.porosity = 0.4f;
    s.control.density = 2.65f;
    EXPECT_EQ(echo_text(s),
              " Ksedc and m_s =  1    8.00\n dmean         =  0.0002\n porosity and density =  0.40  2.65\n");
    // Values too wide for their columns print as asterisks: 1000 needs four digits where three
    // columns are given, and 1000.00 needs seven characters where six are.
    s.control.Ksedc = 1000;
    s.control.density = 1000.0f;
    EXPECT_EQ(echo_text(s),
              " Ksedc and m_s =***    8.00\n dmean         =  0.0002\n porosity and density =  0.40******\n");
}

} // namespace
} // namespace vq
