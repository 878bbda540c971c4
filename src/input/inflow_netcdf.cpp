// The NetCDF layout of a boundary record: a coordinate variable time(time) in
// seconds from the start of the run, and surface(time) for the whole edge or
// surface(time, j) for every boundary row, in metres.
#include "input/inflow_file.hpp"
#include "io/errors.hpp"

#ifndef VQ_HAVE_NETCDF
#define VQ_HAVE_NETCDF 0
#endif

#if VQ_HAVE_NETCDF
#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>

#include <netcdf.h>

#include "io/number_text.hpp"
#include "io/system_memory.hpp"
#endif

namespace vq {

#if VQ_HAVE_NETCDF

namespace {

class NcFile {
  public:
    explicit NcFile(const std::string &file) : file_(file)
    {
        check(nc_open(file.c_str(), NC_NOWRITE, &id_), "cannot open the file");
    }
    ~NcFile() { nc_close(id_); }
    NcFile(const NcFile &) = delete;
    NcFile &operator=(const NcFile &) = delete;

    void check(int status, const std::string &what) const
    {
        if (status != NC_NOERR) throw InputError(file_ + ": " + what + ": " + nc_strerror(status));
    }
    [[noreturn]] void fail(const std::string &what) const { throw InputError(file_ + ": " + what); }

    int variable(const char *name) const
    {
        int var = -1;
        if (nc_inq_varid(id_, name, &var) != NC_NOERR)
            fail(std::string("no variable '") + name +
                 "' (a boundary record holds time(time) and surface(time) or "
                 "surface(time, j))");
        return var;
    }
    std::vector<int> dims(int var) const
    {
        int n = 0;
        check(nc_inq_varndims(id_, var, &n), "dimensions");
        std::vector<int> d(static_cast<std::size_t>(n));
        if (n > 0) check(nc_inq_vardimid(id_, var, d.data()), "dimensions");
        return d;
    }
    std::size_t length(int dim) const
    {
        std::size_t n = 0;
        check(nc_inq_dimlen(id_, dim, &n), "dimension length");
        return n;
    }
    std::string text_attribute(int var, const char *name) const
    {
        std::size_t n = 0;
        if (nc_inq_attlen(id_, var, name, &n) != NC_NOERR) return "";
        std::string t(n, '\0');
        if (n > 0 && nc_get_att_text(id_, var, name, t.data()) != NC_NOERR) return "";
        return t.substr(0, t.find('\0'));
    }
    bool has_attribute(int var, const char *name) const
    {
        std::size_t n = 0;
        return nc_inq_attlen(id_, var, name, &n) == NC_NOERR && n > 0;
    }
    // The values of a numeric attribute, as doubles; empty where it is absent.
    std::vector<double> numbers(int var, const char *name) const
    {
        std::size_t n = 0;
        nc_type type = NC_NAT;
        if (nc_inq_att(id_, var, name, &type, &n) != NC_NOERR || n == 0 || type == NC_CHAR || type == NC_STRING)
            return {};
        std::vector<double> v(n);
        check(nc_get_att_double(id_, var, name, v.data()), std::string("attribute ") + name);
        return v;
    }
    nc_type type(int var) const
    {
        nc_type t = NC_NAT;
        check(nc_inq_vartype(id_, var, &t), "type");
        return t;
    }
    bool fill_mode(int var) const
    {
        int no_fill = 0;
        return nc_inq_var_fill(id_, var, &no_fill, nullptr) == NC_NOERR && !no_fill;
    }
    // Samples [first, first + count) of a variable of (time) or (time, j),
    // as stored: `width` values per sample (the edge of a 2-d variable).
    void raw(int var, std::size_t first, std::size_t count, std::size_t width, double *out) const
    {
        const std::size_t start[2] = {first, 0}, edge[2] = {count, width};
        check(nc_get_vara_double(id_, var, start, edge, out), "values");
    }

  private:
    std::string file_;
    int id_ = -1;
};

// How the stored numbers of a variable become its values (the CF
// conventions): x = stored * scale_factor + add_offset, in the variable's
// units, then in metres or seconds. A stored number equal to the fill value
// (_FillValue, or the type's default where the variable is filled) or to a
// missing_value, or outside valid_range (valid_min, valid_max), is a missing
// sample.
struct Packing {
    nc_type type = NC_NAT;
    bool scaled = false;
    double scale = 1.0, offset = 0.0;
    std::vector<double> fill, missing; // in the stored type
    double low = -std::numeric_limits<double>::infinity(), high = std::numeric_limits<double>::infinity();
    double to_si = 1.0; // metres (or seconds) per unit of the variable
};

double default_fill(nc_type t)
{
    switch (t) {
    case NC_BYTE:
        return NC_FILL_BYTE;
    case NC_UBYTE:
        return NC_FILL_UBYTE;
    case NC_SHORT:
        return NC_FILL_SHORT;
    case NC_USHORT:
        return NC_FILL_USHORT;
    case NC_INT:
        return NC_FILL_INT;
    case NC_UINT:
        return NC_FILL_UINT;
    case NC_INT64:
        return static_cast<double>(NC_FILL_INT64);
    case NC_UINT64:
        return static_cast<double>(NC_FILL_UINT64);
    case NC_FLOAT:
        return static_cast<double>(NC_FILL_FLOAT);
    default:
        return NC_FILL_DOUBLE;
    }
}

Packing packing_of(const NcFile &nc, int var, const char *name)
{
    Packing p;
    p.type = nc.type(var);
    if (p.type == NC_CHAR || p.type == NC_STRING)
        nc.fail(std::string("the variable ") + name + " holds text, not numbers");
    const std::vector<double> scale = nc.numbers(var, "scale_factor"), offset = nc.numbers(var, "add_offset");
    p.scaled = !scale.empty() || !offset.empty();
    if (!scale.empty()) p.scale = scale[0];
    if (!offset.empty()) p.offset = offset[0];
    if (!std::isfinite(p.scale) || !std::isfinite(p.offset) || p.scale == 0.0)
        nc.fail(std::string("the variable ") + name + " has a scale_factor or add_offset that is 0 or not finite");
    p.fill = nc.numbers(var, "_FillValue");
    if (p.fill.empty() && !nc.has_attribute(var, "_FillValue") && nc.fill_mode(var)) p.fill = {default_fill(p.type)};
    p.missing = nc.numbers(var, "missing_value");
    const std::vector<double> range = nc.numbers(var, "valid_range");
    if (range.size() >= 2) {
        p.low = range[0];
        p.high = range[1];
    }
    if (const std::vector<double> v = nc.numbers(var, "valid_min"); !v.empty()) p.low = v[0];
    if (const std::vector<double> v = nc.numbers(var, "valid_max"); !v.empty()) p.high = v[0];
    return p;
}

// Whether the stored number x equals the attribute's number m, compared in
// the variable's own type (a float variable's fill is a float).
bool stored_equal(nc_type t, double x, double m)
{
    return t == NC_FLOAT ? static_cast<float>(x) == static_cast<float>(m) : x == m;
}

// Empty when x is a sample; otherwise what makes it a missing one.
const char *missing_reason(const Packing &p, double x)
{
    for (const double m : p.fill)
        if (stored_equal(p.type, x, m)) return "holds the fill value";
    for (const double m : p.missing)
        if (stored_equal(p.type, x, m)) return "holds the missing_value";
    if (x < p.low || x > p.high) return "lies outside the valid range";
    return nullptr;
}

float unpacked(const Packing &p, double x)
{
    if (p.scaled) x = x * p.scale + p.offset;
    if (p.to_si != 1.0) x *= p.to_si;
    return static_cast<float>(x);
}

// Metres per unit of the surface; 0 for units that are not a length.
double metres_per(const std::string &units)
{
    for (const char *u : {"", "m", "meter", "meters", "metre", "metres"})
        if (units == u) return 1.0;
    for (const char *u : {"cm", "centimeter", "centimeters", "centimetre", "centimetres"})
        if (units == u) return 0.01;
    for (const char *u : {"mm", "millimeter", "millimeters", "millimetre", "millimetres"})
        if (units == u) return 0.001;
    return 0.0;
}

// Samples read at a time: the stored numbers of a block are held as doubles
// only while the block is converted.
constexpr std::size_t values_per_block = std::size_t{1} << 18;

// The values of a variable of (time) or (time, j), unpacked; a missing
// sample is refused, naming the file, the variable and the place. Times
// (`increasing`) are read up to the first that is not finite or does not
// increase, which ends the values: the rest of a series declared without
// bound is never read, and the record's check names that sample.
std::vector<float> read_values(const NcFile &nc, const InflowRecord &r, int var, const char *name, const Packing &p,
                               std::size_t nt, std::size_t w, bool increasing = false)
{
    const bool per_row = w > 1 || (r.per_row() && std::string_view(name) == "surface");
    std::vector<float> v;
    v.reserve(nt * w);
    const std::size_t per_block = std::max<std::size_t>(1, values_per_block / w);
    std::vector<double> stored(std::min(nt, per_block) * w);
    for (std::size_t first = 0; first < nt; first += per_block) {
        const std::size_t count = std::min(per_block, nt - first);
        nc.raw(var, first, count, w, stored.data());
        for (std::size_t k = 0; k < count * w; ++k) {
            if (const char *why = missing_reason(p, stored[k])) {
                const std::size_t n = first + k / w;
                throw InputError(r.file + ", " + r.place_name + " " + std::to_string(n + 1) + ": the variable " + name +
                                 (per_row ? " of row j = " + std::to_string(k % w + 1) : "") + " " + why + " (" +
                                 number_text(stored[k]) + "): a missing sample");
            }
            const float x = unpacked(p, stored[k]);
            const bool ends = increasing && (!std::isfinite(x) || (!v.empty() && !(x > v.back())));
            v.push_back(x);
            if (ends) return v;
        }
    }
    return v;
}

} // namespace

InflowRecord read_inflow_netcdf(const std::string &file, bool values)
{
    const NcFile nc(file);
    const int tvar = nc.variable("time"), svar = nc.variable("surface");
    const std::vector<int> td = nc.dims(tvar), sd = nc.dims(svar);
    if (td.size() != 1) nc.fail("the variable time must have the one dimension time");
    if (sd.empty() || sd.size() > 2 || sd[0] != td[0])
        nc.fail("the variable surface must be surface(time) or surface(time, j), time first");
    // Times are seconds from the start of the run; other units are not converted.
    const std::string units = nc.text_attribute(tvar, "units");
    const bool seconds = units.empty() || units == "s" || units == "second" || units == "seconds" ||
                         units.rfind("seconds since", 0) == 0 || units.rfind("s since", 0) == 0;
    if (!seconds) nc.fail("the units of time are '" + units + "'; give the times in seconds from the start of the run");
    Packing tp = packing_of(nc, tvar, "time"), sp = packing_of(nc, svar, "surface");
    const std::string surface_units = nc.text_attribute(svar, "units");
    sp.to_si = metres_per(surface_units);
    if (sp.to_si == 0.0)
        nc.fail("the units of surface are '" + surface_units + "'; give the surface in m (cm and mm are converted)");
    InflowRecord r;
    r.file = file;
    r.place_name = "time index";
    const std::size_t nt = nc.length(td[0]);
    const std::size_t rows = sd.size() == 2 ? nc.length(sd[1]) : 0;
    if (sd.size() == 2 && rows == 0) nc.fail("the variable surface has no boundary row");
    // The sizes the file declares, checked before anything is allocated: a
    // small compressed file may declare a record of any size.
    const std::size_t width = std::max<std::size_t>(rows, 1);
    const double held = static_cast<double>(nt) * (sizeof(float) + sizeof(int)) +
                        static_cast<double>(nt) * static_cast<double>(width) * sizeof(float);
    const std::string declared = "the record declares " + std::to_string(nt) + " samples of " + std::to_string(width) +
                                 (width == 1 ? " value" : " values");
    if (rows > static_cast<std::size_t>(std::numeric_limits<int>::max()) ||
        held > static_cast<double>(max_record_bytes))
        nc.fail(declared + ", more than a boundary record may hold (" + bytes_text(max_record_bytes) + " in memory)");
    r.rows = static_cast<int>(rows);
    r.declared_samples = nt;
    if (!values) {
        r.values_pending = true;
        return r;
    }
    // the memory left once the grid is held
    const AvailableMemory have = available_memory();
    if (held > static_cast<double>(have.bytes))
        nc.fail(declared + ", " + bytes_text(static_cast<std::size_t>(held)) + " in memory, but only " +
                bytes_text(have.bytes) + " of memory are " + have.source);
    r.time = read_values(nc, r, tvar, "time", tp, nt, 1, true);
    r.surface = read_values(nc, r, svar, "surface", sp, r.time.size(), r.width());
    r.add_place(0, 1);
    return r;
}

#else

InflowRecord read_inflow_netcdf(const std::string &file, bool)
{
    throw InputError(file + ": a NetCDF boundary record, but this vornaquell was built without NetCDF support "
                            "(install libnetcdf-dev and build it again, or give the record as CSV)");
}

#endif

} // namespace vq
