/*
 * Fills s.control from the text of the control file and writes a short echo of the sediment
 * settings. read_control_file loads the whole text and passes it to read_control_records, which
 * takes the records strictly in the order 1 to 17, so the sequence of calls is itself the file
 * format. Records 11 to 17 are read only when sediment is switched on. echo_text formats values
 * already held in s.control, so it belongs after the reading; write_echo_file puts its result in a
 * file.
 */
#include "input/control_file.hpp"

#include "io/errors.hpp"
#include "io/grid_file.hpp"
#include "io/input_file.hpp"
#include "io/list_reader.hpp"
#include "io/output_file.hpp"

namespace vq {

// Only blanks at the end go: "bed.dat  " gives "bed.dat", while leading and inner blanks stay. A
// name of blanks alone gives an empty string.
std::string trimmed(const std::string &name)
{
    const std::size_t end = name.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : name.substr(0, end + 1);
}

void read_control_records(ModelState &s, const std::string &file, std::string_view text)
{
    ListReader r(file, text);
    // Cleared before any record is read, so that the names of records 11, 13 and 15 are empty, not
    // left from an earlier read, when the sediment switch ends the reading early.
    s.control.depfile = s.control.rghfile = s.control.occfile = s.control.maskfile = s.control.msfile =
        s.control.d50file = std::string();
    s.control.sedsw.assign(switch_length, ' ');

    r.begin_record(1, "time stepping");
    r.real(s.control.dtmax, "dtmax");
    r.real(s.control.comp_time, "comp_time");
    r.real(s.control.dtout, "dtout");
    r.end_record();

    r.begin_record(2, "inflow factors and series length");
    r.real(s.control.bfac1, "bfac1");
    r.real(s.control.bfacn, "bfacn");
    r.integer(s.control.nts, "nts");
    r.end_record();
    // The series has room for max_nts values and its step divides by nts - 1.
    if (s.control.nts < 2 || s.control.nts > max_nts)
        throw InputError(file + ": number of inflow values nts = " + std::to_string(s.control.nts) +
                         " is outside the accepted range 2.." + std::to_string(max_nts));

    r.begin_record(3, "inflow series");
    // The series is stored from index 1, so nts = 2 fills ts[1] and ts[2]. The range check above
    // has to come first, as nts bounds the index.
    for (int k = 1; k <= s.control.nts; ++k)
        r.real(s.control.ts[static_cast<std::size_t>(k)], "ts");
    r.end_record();

    auto text_record = [&](int n, const char *what, std::string &v, std::size_t len, const char *name) {
        r.begin_record(n, what);
        r.text(v, len, name);
        r.end_record();
    };
    // A file name is kept to its first file_name_length characters, as the
    // record allows, and without the blanks that pad it to that length.
    auto name_record = [&](int n, const char *what, std::string &v, const char *name) {
        text_record(n, what, v, file_name_length, name);
        v = trimmed(v);
    };
    // The integer comes before the real in the record, and both are read whatever the flag says.
    auto flag_record = [&](int n, const char *what, int &flag, const char *fname, float &x, const char *xname) {
        r.begin_record(n, what);
        r.integer(flag, fname);
        r.real(x, xname);
        r.end_record();
    };
    name_record(4, "bathymetry file", s.control.depfile, "depfile");
    r.begin_record(5, "bathymetry sign");
    r.integer(s.control.isign, "isign");
    r.end_record();
    flag_record(6, "roughness switch and uniform value", s.control.irgh, "irgh", s.control.rgh0, "rgh0");
    name_record(7, "roughness file", s.control.rghfile, "rghfile");
    flag_record(8, "occupancy switch and uniform value", s.control.iocc, "iocc", s.control.occ0, "occ0");
    name_record(9, "occupancy file", s.control.occfile, "occfile");
    text_record(10, "sediment switch", s.control.sedsw, switch_length, "sedsw");

    // On this return the numeric sediment settings keep the values they had before the call.
    if (switch_equals(s.control.sedsw, "no")) return;

    name_record(11, "non-erodible mask file", s.control.maskfile, "maskfile");
    flag_record(12, "sediment grid switch and bed-load coefficient", s.control.Ksedc, "Ksedc", s.control.m_s, "m_s");
    name_record(13, "bed-load coefficient file", s.control.msfile, "msfile");
    r.begin_record(14, "uniform grain diameter");
    r.real(s.control.dmean, "dmean");
    r.end_record();
    name_record(15, "grain-size file", s.control.d50file, "d50file");
    r.begin_record(16, "porosity");
    r.real(s.control.porosity, "porosity");
    r.end_record();
    r.begin_record(17, "relative density");
    r.real(s.control.density, "density");
    r.end_record();
}

void read_control_file(ModelState &s)
{
    const std::string text = read_input_file(control_file_name, control_file_limit, "a control file");
    read_control_records(s, control_file_name, text);
}

std::string echo_text(const ModelState &s)
{
    // Labels and line ends take 58 of the 160 characters, which leaves 102 for the five numbers; a
    // longer label or wider field must fit within that.
    char buf[160];
    char *p = buf;
    // Copies the label without its terminating null, so the next number follows directly; the
    // final length comes from p - buf.
    auto put = [&](const char *t) {
        while (*t)
            *p++ = *t++;
    };
    put(" Ksedc and m_s =");
    p = format_int(p, s.control.Ksedc, 3);
    p = format_fixed(p, s.control.m_s, 8, 2);
    *p++ = '\n';
    put(" dmean         =");
    p = format_fixed(p, s.control.dmean, 8, 4);
    *p++ = '\n';
    put(" porosity and density =");
    p = format_fixed(p, s.control.porosity, 6, 2);
    p = format_fixed(p, s.control.density, 6, 2);
    *p++ = '\n';
    return std::string(buf, static_cast<std::size_t>(p - buf));
}

void write_echo_file(const ModelState &s)
{
    write_text_file(echo_file_name, echo_text(s));
}

} // namespace vq
