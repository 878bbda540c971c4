// The NetCDF layout of a boundary record: a coordinate variable time(time) in
// seconds from the start of the run, and surface(time) for the whole edge or
// surface(time, j) for every boundary row, in metres.
#include "input/inflow_file.hpp"
#include "io/errors.hpp"

#ifndef VQ_HAVE_NETCDF
#define VQ_HAVE_NETCDF 0
#endif

#if VQ_HAVE_NETCDF
#include <limits>

#include <netcdf.h>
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
    std::vector<float> values(int var, std::size_t n, const char *name) const
    {
        std::vector<float> v(n);
        if (n > 0) check(nc_get_var_float(id_, var, v.data()), std::string("values of ") + name);
        // A fill value stands for a missing sample: seen as not a number, refused.
        nc_type type = NC_NAT;
        check(nc_inq_vartype(id_, var, &type), std::string("type of ") + name);
        int no_fill = 0;
        double fill = 0.0; // the fill value in the variable's own type
        bool has_fill = false;
        if (type == NC_FLOAT) {
            float f = 0.0f;
            has_fill = nc_inq_var_fill(id_, var, &no_fill, &f) == NC_NOERR && !no_fill;
            fill = static_cast<double>(f);
        } else if (type == NC_DOUBLE) {
            has_fill = nc_inq_var_fill(id_, var, &no_fill, &fill) == NC_NOERR && !no_fill;
        }
        if (has_fill)
            for (float &x : v)
                if (x == static_cast<float>(fill)) x = std::numeric_limits<float>::quiet_NaN();
        return v;
    }

  private:
    std::string file_;
    int id_ = -1;
};

} // namespace

InflowRecord read_inflow_netcdf(const std::string &file)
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
    InflowRecord r;
    r.file = file;
    r.place_name = "time index";
    const std::size_t nt = nc.length(td[0]);
    r.rows = sd.size() == 2 ? static_cast<int>(nc.length(sd[1])) : 0;
    if (sd.size() == 2 && r.rows == 0) nc.fail("the variable surface has no boundary row");
    r.time = nc.values(tvar, nt, "time");
    r.surface = nc.values(svar, nt * r.width(), "surface");
    for (std::size_t n = 0; n < nt; ++n)
        r.place.push_back(static_cast<int>(n) + 1);
    return r;
}

#else

InflowRecord read_inflow_netcdf(const std::string &file)
{
    throw InputError(file + ": a NetCDF boundary record, but this vornaquell was built without NetCDF support "
                            "(install libnetcdf-dev and build it again, or give the record as CSV)");
}

#endif

} // namespace vq
