#include "products/netcdf_output.hpp"

#if VQ_HAVE_NETCDF

#include <array>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <netcdf.h>

#include "input/control_file.hpp"
#include "io/errors.hpp"
#include "io/interruption.hpp"
#include "io/output_file.hpp"
#include "products/cell_centre.hpp"
#include "products/record_log.hpp"

#ifndef VQ_VERSION
#define VQ_VERSION "unknown"
#endif

namespace vq {

namespace {

// The origin of the grid, the south-west corner of cell (1, 1), from the two
// reals of the bathymetry header. The model reads them in single precision,
// which leaves a projected northing of some million metres off by up to a
// quarter metre; so the header line, as the bathymetry reader kept it, is
// read once more in double precision, and its values are taken when they
// agree with the model's.
void grid_origin(const RunView &s, double &x0, double &y0)
{
    x0 = static_cast<double>(s.grid.bathy_header_r1);
    y0 = static_cast<double>(s.grid.bathy_header_r2);
    const std::string &line = s.grid.bathy_header_line;
    std::vector<std::string> items;
    std::string item;
    for (const char c : line + ' ') {
        if (c == ' ' || c == '\t' || c == ',' || c == '\r') {
            if (!item.empty()) items.push_back(item);
            item.clear();
        } else {
            item += c;
        }
    }
    if (items.size() < 5) return;
    double v[2];
    for (int k = 0; k < 2; ++k) {
        const std::string &t = items[static_cast<std::size_t>(k) + 2];
        const auto r = std::from_chars(t.data(), t.data() + t.size(), v[k]);
        if (r.ec != std::errc() || r.ptr != t.data() + t.size()) return;
    }
    if (static_cast<float>(v[0]) == s.grid.bathy_header_r1 && static_cast<float>(v[1]) == s.grid.bathy_header_r2) {
        x0 = v[0];
        y0 = v[1];
    }
}

std::string utc_now()
{
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

constexpr float fill = NC_FILL_FLOAT;

// A file the library failed to close (a failed write leaves it so): the
// library's own shutdown at exit would close it again and crash.
bool file_left_open = false;

int close_file(int id)
{
    const int status = nc_close(id);
    if (status != NC_NOERR) file_left_open = true;
    return status;
}

class NetcdfOutput : public RunObserver {
  public:
    NetcdfOutput(std::string file, const Maxima *maxima, int boundary_column, std::optional<Georef> georef,
                 RunSettings settings, std::string record_log)
        : file_(std::move(file)), temp_(temporary_name(file_)), maxima_(maxima), column_(boundary_column),
          georef_(std::move(georef)), settings_(std::move(settings)), log_file_(std::move(record_log))
    {
    }
    ~NetcdfOutput() override
    {
        // A run stopped by a failure or a signal keeps a readable file with
        // the snapshots so far; one the library failed on is abandoned.
        if (ncid_ < 0) return;
        const bool whole = close_file(ncid_) == NC_NOERR && !failed_;
        if (!whole || ::rename(temp_.c_str(), file_.c_str()) != 0) ::unlink(temp_.c_str());
        forget_temporary(temp_);
    }
    NetcdfOutput(const NetcdfOutput &) = delete;
    NetcdfOutput &operator=(const NetcdfOutput &) = delete;

    // A file that cannot be created is reported at the first snapshot or at
    // the end, after the snapshot writer has had its say: a missing output
    // folder then stops the run just as it does without NetCDF.
    void started(const RunView &s) override;
    void stepped(const RunView &s) override;
    void snapshot_written(const RunView &s, int n) override;
    void finished(const RunView &s) override;
    void save(StateWriter &w) override;
    void resume(const RunView &s, const StateReader &r) override;
    void released() override;

  private:
    struct VarText {
        const char *name;
        const char *units;
        const char *long_name;
        const char *standard_name; // null where CF has none
        bool has_fill;
        const char *cell_methods; // null for an instantaneous value
        const char *comment;      // null for none
    };

    void check(int status, const std::string &what) const
    {
        if (status == NC_NOERR) return;
        failed_ = true;
        throw OutputError(file_ + ": " + what + ": " + nc_strerror(status));
    }
    // The file is written under its temporary name and renamed into place
    // when it is closed: while the run goes on, vornaquell.nc is the whole
    // file of the run before, or none.
    void check_in_place() const
    {
        if (!is_same_file(temp_, dev_, ino_))
            throw OutputError(file_ + ": the file was removed or replaced during the run (was the output folder "
                                      "deleted or made again?); its snapshots are lost");
    }
    void text(int var, const char *name, const std::string &value) const
    {
        check(nc_put_att_text(ncid_, var, name, value.size(), value.c_str()), std::string("attribute ") + name);
    }
    void real(int var, const char *name, float value) const
    {
        check(nc_put_att_float(ncid_, var, name, NC_FLOAT, 1, &value), std::string("attribute ") + name);
    }
    void integer(int var, const char *name, int value) const
    {
        check(nc_put_att_int(ncid_, var, name, NC_INT, 1, &value), std::string("attribute ") + name);
    }
    void create(const RunView &s);
    void report_failure() const
    {
        if (!failure_.empty()) throw OutputError(failure_);
    }
    int define(const VarText &t, bool per_snapshot);
    void coordinates();
    void grid_mapping();
    void control_values(const RunView &s);
    void place_cells(const RunView &s);
    void put_grid(int var, const std::vector<float> &values, bool per_snapshot);
    void define_boundary();
    void put_boundary(const RunView &s);
    void put_boundary_row(double t);
    void put_snapshot_grid(int var, const std::vector<float> &values);
    // The grids of a snapshot, in the order it writes and logs them.
    std::array<int, 5> snapshot_vars() const { return {var_depth_, var_u_, var_v_, var_bed_, var_dbed_}; }
    void rebuild(const RunView &s, const StateReader &r);

    std::string file_, temp_;
    const Maxima *maxima_;
    int column_ = 0; // the column whose surface is recorded every step; 0 for none
    std::optional<Georef> georef_;
    RunSettings settings_;
    int model_ny_ = 0; // rows of the model's grid, along the boundary column
    int ncid_ = -1;
    mutable bool failed_ = false; // a call of the library failed: the file may not be whole
    dev_t dev_ = 0;
    ino_t ino_ = 0;
    int nx_ = 0, ny_ = 0; // the file's x and y sizes
    int var_crs_ = -1;
    // The model cell of each value of a grid in the file's order; the site's
    // x axis in model terms (the velocity east is ue_u u + ue_v v, north
    // vn_u u + vn_v v).
    std::vector<std::pair<int, int>> cell_;
    float ue_u_ = 1.0f, ue_v_ = 0.0f, vn_u_ = 0.0f, vn_v_ = 1.0f;
    int dim_t_ = -1, dim_y_ = -1, dim_x_ = -1;
    int var_x_ = -1, var_y_ = -1, var_t_ = -1;
    int var_depth_ = -1, var_u_ = -1, var_v_ = -1, var_bed_ = -1, var_dbed_ = -1;
    int var_hmax_ = -1, var_smax_ = -1, var_fmax_ = -1, var_dvmax_ = -1, var_hrmax_ = -1, var_arrival_ = -1,
        var_twet_ = -1;
    std::size_t nsnap_ = 0;
    int dim_bt_ = -1, var_bt_ = -1, var_bs_ = -1; // boundary_time, boundary_surface
    std::size_t nstep_ = 0;                       // boundary rows written
    long steps_ = 0;                              // time steps taken so far
    std::chrono::steady_clock::time_point start_;
    double seconds_before_ = 0.0; // wall-clock seconds of the run before it was continued
    std::string failure_;         // why the file could not be created; empty if it was
    std::string history_;         // when the file was begun, kept by a continued run
    // With checkpoints, every record once more in a log that a kill cannot
    // damage, from which a continued run builds the file again.
    std::string log_file_;
    std::optional<RecordLog> log_;
    // Values of one grid in the order of the file (x fastest); u and v are taken
    // at every step, before a snapshot masks the face velocities in place.
    std::vector<float> u_, v_, work_;
};

int NetcdfOutput::define(const VarText &t, bool per_snapshot)
{
    const int dims3[] = {dim_t_, dim_y_, dim_x_};
    const int dims2[] = {dim_y_, dim_x_};
    int var = -1;
    check(nc_def_var(ncid_, t.name, NC_FLOAT, per_snapshot ? 3 : 2, per_snapshot ? dims3 : dims2, &var),
          std::string("variable ") + t.name);
    if (per_snapshot) {
        const std::size_t chunk[] = {1, static_cast<std::size_t>(ny_), static_cast<std::size_t>(nx_)};
        check(nc_def_var_chunking(ncid_, var, NC_CHUNKED, chunk), std::string("chunks of ") + t.name);
        check(nc_def_var_deflate(ncid_, var, 1, 1, 1), std::string("compression of ") + t.name);
    }
    if (t.has_fill) check(nc_def_var_fill(ncid_, var, NC_FILL, &fill), std::string("_FillValue of ") + t.name);
    text(var, "units", t.units);
    text(var, "long_name", t.long_name);
    if (t.standard_name) text(var, "standard_name", t.standard_name);
    if (t.cell_methods) text(var, "cell_methods", t.cell_methods);
    if (t.comment) text(var, "comment", t.comment);
    if (georef_) text(var, "grid_mapping", "crs");
    return var;
}

void NetcdfOutput::coordinates()
{
    check(nc_def_var(ncid_, "x", NC_DOUBLE, 1, &dim_x_, &var_x_), "variable x");
    text(var_x_, "units", "m");
    text(var_x_, "long_name", "x (east) of the cell centre");
    text(var_x_, "standard_name", "projection_x_coordinate");
    text(var_x_, "axis", "X");
    check(nc_def_var(ncid_, "y", NC_DOUBLE, 1, &dim_y_, &var_y_), "variable y");
    text(var_y_, "units", "m");
    text(var_y_, "long_name", "y (north) of the cell centre");
    text(var_y_, "standard_name", "projection_y_coordinate");
    text(var_y_, "axis", "Y");
    const char *origin = georef_ ? "cell centres in the site's coordinate reference system (variable crs), placed "
                                   "by georef.json; the arrays are in the site's orientation"
                                 : "cell i, j is centred at x0 + (i - 0.5) dx, y0 + (j - 0.5) dx; the origin x0, y0 "
                                   "(the south-west corner of cell 1, 1) is given by the two reals of the bathymetry "
                                   "header";
    text(var_x_, "comment", origin);
    text(var_y_, "comment", origin);
    check(nc_def_var(ncid_, "time", NC_DOUBLE, 1, &dim_t_, &var_t_), "variable time");
    // The control file gives no calendar date: t = 0 is the start of the run,
    // placed at the epoch so that the units follow the CF form.
    text(var_t_, "units", "seconds since 1970-01-01 00:00:00");
    text(var_t_, "calendar", "standard");
    text(var_t_, "long_name", "simulated time of the snapshot since the start of the run");
    text(var_t_, "standard_name", "time");
    text(var_t_, "axis", "T");
    text(var_t_, "comment",
         "the reference date is a placeholder: the value is the simulated time in seconds "
         "since the start of the run, exactly as the model's clock holds it");
}

void NetcdfOutput::grid_mapping()
{
    // A CF grid mapping given by its WKT, as GDAL and QGIS read it.
    check(nc_def_var(ncid_, "crs", NC_INT, 0, nullptr, &var_crs_), "variable crs");
    text(var_crs_, "long_name", "coordinate reference system of the site");
    text(var_crs_, "crs_wkt", georef_->crs_wkt);
    text(var_crs_, "spatial_ref", georef_->crs_wkt);
    if (georef_->epsg) text(var_crs_, "epsg_code", "EPSG:" + std::to_string(*georef_->epsg));
    const SiteGrid g = site_grid(*georef_);
    char gt[160];
    std::snprintf(gt, sizeof gt, "%.17g %.17g 0 %.17g 0 %.17g", g.x0 - 0.5 * g.dx, g.dx, g.y0 + (g.rows - 0.5) * g.dx,
                  -g.dx);
    text(var_crs_, "GeoTransform", gt);
    text(NC_GLOBAL, "offshore", georef_->offshore);
    integer(NC_GLOBAL, "turn_degrees", georef_->turn_degrees);
}

// Which model cell each value of a grid of the file comes from.
void NetcdfOutput::place_cells(const RunView &s)
{
    cell_.clear();
    model_ny_ = s.grid.ny;
    if (!georef_) {
        nx_ = s.grid.nx;
        ny_ = s.grid.ny;
        for (int j = 1; j <= ny_; ++j)
            for (int i = 1; i <= nx_; ++i)
                cell_.emplace_back(i, j);
        return;
    }
    const SiteGrid g = site_grid(*georef_);
    nx_ = g.cols;
    ny_ = g.rows;
    for (int r = 1; r <= g.rows; ++r)
        for (int c = 1; c <= g.cols; ++c) {
            int i = 0, j = 0;
            g.model_cell(c, r, i, j);
            cell_.emplace_back(i, j);
        }
    // the model's unit vectors in the site's axes, exactly +-1 or 0
    const auto &t = georef_->cell_centre_transform;
    const auto unit = [](double a) { return a > 0.0 ? 1.0f : a < 0.0 ? -1.0f : 0.0f; };
    ue_u_ = unit(t[1]);
    ue_v_ = unit(t[2]);
    vn_u_ = unit(t[4]);
    vn_v_ = unit(t[5]);
}

void NetcdfOutput::control_values(const RunView &s)
{
    text(NC_GLOBAL, "Conventions", "CF-1.8");
    text(NC_GLOBAL, "title", "vornaquell run: long-wave run-up and inundation");
    text(NC_GLOBAL, "program", "vornaquell");
    text(NC_GLOBAL, "version", VQ_VERSION);
    text(NC_GLOBAL, "source", "vornaquell " VQ_VERSION);
    if (history_.empty()) history_ = utc_now() + " written by vornaquell " VQ_VERSION;
    text(NC_GLOBAL, "history", history_);
    text(NC_GLOBAL, "control_file", control_file_name);
    real(NC_GLOBAL, "dtmax", s.control.dtmax);
    real(NC_GLOBAL, "comp_time", s.control.comp_time);
    real(NC_GLOBAL, "dtout", s.control.dtout);
    real(NC_GLOBAL, "bfac1", s.control.bfac1);
    real(NC_GLOBAL, "bfacn", s.control.bfacn);
    integer(NC_GLOBAL, "nts", s.control.nts);
    if (s.control.nts > 0)
        check(nc_put_att_float(ncid_, NC_GLOBAL, "ts", NC_FLOAT, static_cast<std::size_t>(s.control.nts),
                               &s.control.ts[1]),
              "attribute ts");
    // The run's boundary came from a record, not from the series ts.
    if (!settings_.inflow_file.empty()) text(NC_GLOBAL, "inflow_file", settings_.inflow_file);
    if (settings_.record_options) {
        text(NC_GLOBAL, "options", settings_.options);
        if (!settings_.options_file.empty()) text(NC_GLOBAL, "options_file", settings_.options_file);
        if (!settings_.scheme_set.empty()) text(NC_GLOBAL, "scheme_set", settings_.scheme_set);
    }
    text(NC_GLOBAL, "depfile", s.control.depfile);
    integer(NC_GLOBAL, "isign", s.control.isign);
    integer(NC_GLOBAL, "irgh", s.control.irgh);
    real(NC_GLOBAL, "rgh0", s.control.rgh0);
    text(NC_GLOBAL, "rghfile", s.control.rghfile);
    integer(NC_GLOBAL, "iocc", s.control.iocc);
    real(NC_GLOBAL, "occ0", s.control.occ0);
    text(NC_GLOBAL, "occfile", s.control.occfile);
    text(NC_GLOBAL, "sedsw", trimmed(s.control.sedsw));
    if (!switch_equals(s.control.sedsw, "no")) {
        text(NC_GLOBAL, "maskfile", s.control.maskfile);
        integer(NC_GLOBAL, "Ksedc", s.control.Ksedc);
        real(NC_GLOBAL, "m_s", s.control.m_s);
        text(NC_GLOBAL, "msfile", s.control.msfile);
        real(NC_GLOBAL, "dmean", s.control.dmean);
        text(NC_GLOBAL, "d50file", s.control.d50file);
        real(NC_GLOBAL, "porosity", s.control.porosity);
        real(NC_GLOBAL, "density", s.control.density);
    }
    integer(NC_GLOBAL, "nx", s.grid.nx);
    integer(NC_GLOBAL, "ny", s.grid.ny);
    real(NC_GLOBAL, "dx", s.grid.dx);
}

void NetcdfOutput::started(const RunView &s)
{
    start_ = std::chrono::steady_clock::now();
    if (georef_ && (georef_->nx != s.grid.nx || georef_->ny != s.grid.ny))
        throw InputError(std::string(georef_file_name) + ": the grid of " + std::to_string(georef_->nx) + " x " +
                         std::to_string(georef_->ny) + " cells is not the bathymetry's " + std::to_string(s.grid.nx) +
                         " x " + std::to_string(s.grid.ny));
    try {
        create(s);
        if (!log_file_.empty()) log_.emplace(log_file_);
        if (column_ > 0) put_boundary(s);
    } catch (const OutputError &e) {
        failure_ = e.what();
        if (ncid_ >= 0) close_file(ncid_);
        ncid_ = -1;
        ::unlink(temp_.c_str());
        forget_temporary(temp_);
    }
}

void NetcdfOutput::create(const RunView &s)
{
    place_cells(s);
    // The file is renamed into place at the end; what stands under its name
    // must be a file that can be replaced.
    struct stat st;
    if (::stat(file_.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        throw OutputError(file_ + ": cannot create the file under its name (a folder has that name)");
    ::unlink(temp_.c_str()); // a leftover of a run that was killed
    check(nc_create(temp_.c_str(), NC_NOCLOBBER | NC_NETCDF4, &ncid_),
          "cannot create the file (does its folder exist?)");
    track_temporary(temp_);
    if (::stat(temp_.c_str(), &st) == 0) {
        dev_ = st.st_dev;
        ino_ = st.st_ino;
    }
    check(nc_def_dim(ncid_, "time", NC_UNLIMITED, &dim_t_), "dimension time");
    check(nc_def_dim(ncid_, "y", static_cast<std::size_t>(ny_), &dim_y_), "dimension y");
    check(nc_def_dim(ncid_, "x", static_cast<std::size_t>(nx_), &dim_x_), "dimension x");
    coordinates();
    if (georef_) grid_mapping();

    var_depth_ = define({"depth", "m", "water depth, 0 where it is below 0.1 m", "sea_floor_depth_below_sea_surface",
                         false, nullptr, "surface minus the bed of the flow; the same values as output/etaNNN.mdt"},
                        true);
    var_u_ = define({"u", "m s-1", "x (east) velocity at the cell centre", "sea_water_x_velocity", true, nullptr,
                     "mean of the velocities on the west and east faces; undefined where the depth is below 0.1 m"},
                    true);
    var_v_ = define({"v", "m s-1", "y (north) velocity at the cell centre", "sea_water_y_velocity", true, nullptr,
                     "mean of the velocities on the south and north faces; undefined where the depth is below 0.1 m"},
                    true);
    var_bed_ = define(
        {"bed", "m", "bed elevation, positive up", nullptr, false, nullptr, "the same values as output/bedNNN.mdt"},
        true);
    text(var_bed_, "positive", "up");
    var_dbed_ = define({"bed_change", "m", "bed change since the start, negative for scour", nullptr, false, nullptr,
                        "the same values as output/dbedNNN.mdt"},
                       true);
    if (maxima_) {
        var_hmax_ = define({"max_depth", "m", "largest water depth of the run", "sea_floor_depth_below_sea_surface",
                            false, "time: maximum", "0 where the cell never held 0.1 m of water"},
                           false);
        var_smax_ = define({"max_speed", "m s-1", "largest speed at the cell centre of the run", "sea_water_speed",
                            true, "time: maximum", "undefined where the cell never held 0.1 m of water"},
                           false);
        var_fmax_ = define({"max_momentum_flux", "m3 s-2", "largest momentum flux h |u|^2 of the run", nullptr, true,
                            "time: maximum", "undefined where the cell never held 0.1 m of water"},
                           false);
        var_dvmax_ = define({"max_depth_velocity", "m2 s-1", "largest product d |u| of depth and speed of one step",
                             nullptr, true, "time: maximum", "undefined where the cell never held 0.1 m of water"},
                            false);
        var_hrmax_ = define({"max_hazard_rating", "m2 s-1", "largest hazard rating d (|u| + 0.5 m/s) of one step",
                             nullptr, true, "time: maximum", "undefined where the cell never held 0.1 m of water"},
                            false);
        var_arrival_ =
            define({"arrival_time", "s", "arrival time of the flood since the start of the run", nullptr, true, nullptr,
                    "first time at which the surface stands 0.05 m above its initial level in a cell "
                    "wet at the start, or the cell holds 0.1 m of water in a cell dry at the start; "
                    "undefined where never reached"},
                   false);
        var_twet_ = define(
            {"time_wet", "s", "total time with at least 0.1 m of water", nullptr, false, nullptr, nullptr}, false);
    }
    if (column_ > 0) define_boundary();
    control_values(s);
    check(nc_enddef(ncid_), "end of the definitions");

    std::vector<double> xs(static_cast<std::size_t>(nx_)), ys(static_cast<std::size_t>(ny_));
    if (georef_) {
        const SiteGrid g = site_grid(*georef_);
        for (int c = 1; c <= nx_; ++c)
            xs[static_cast<std::size_t>(c - 1)] = g.x(c);
        for (int r = 1; r <= ny_; ++r)
            ys[static_cast<std::size_t>(r - 1)] = g.y(r);
    } else {
        double x0 = 0.0, y0 = 0.0;
        grid_origin(s, x0, y0);
        const double d = static_cast<double>(s.grid.dx);
        for (int i = 1; i <= nx_; ++i)
            xs[static_cast<std::size_t>(i - 1)] = x0 + (i - 0.5) * d;
        for (int j = 1; j <= ny_; ++j)
            ys[static_cast<std::size_t>(j - 1)] = y0 + (j - 0.5) * d;
    }
    check(nc_put_var_double(ncid_, var_x_, xs.data()), "values of x");
    check(nc_put_var_double(ncid_, var_y_, ys.data()), "values of y");

    const std::size_t cells = static_cast<std::size_t>(nx_) * static_cast<std::size_t>(ny_);
    u_.assign(cells, fill);
    v_.assign(cells, fill);
    work_.assign(cells, 0.0f);
}

void NetcdfOutput::define_boundary()
{
    check(nc_def_dim(ncid_, "boundary_time", NC_UNLIMITED, &dim_bt_), "dimension boundary_time");
    check(nc_def_var(ncid_, "boundary_time", NC_DOUBLE, 1, &dim_bt_, &var_bt_), "variable boundary_time");
    text(var_bt_, "units", "seconds since 1970-01-01 00:00:00");
    text(var_bt_, "calendar", "standard");
    text(var_bt_, "long_name", "simulated time since the start of the run, at the start and after every time step");
    // the model's rows j; the file's y dimension holds them unless the site is turned
    int dim_j = dim_y_;
    if (model_ny_ != ny_ || (georef_ && !site_grid(*georef_).x_along_i))
        check(nc_def_dim(ncid_, "model_j", static_cast<std::size_t>(model_ny_), &dim_j), "dimension model_j");
    const int dims[] = {dim_bt_, dim_j};
    check(nc_def_var(ncid_, "boundary_surface", NC_FLOAT, 2, dims, &var_bs_), "variable boundary_surface");
    const std::size_t chunk[] = {64, static_cast<std::size_t>(model_ny_)};
    check(nc_def_var_chunking(ncid_, var_bs_, NC_CHUNKED, chunk), "chunks of boundary_surface");
    text(var_bs_, "units", "m");
    text(var_bs_, "long_name", "water surface along column i = " + std::to_string(column_) + ", every row j");
    integer(var_bs_, "column", column_);
    text(var_bs_, "comment",
         "the boundary record of a grid nested in this one (see vornaquell-nest); on dry "
         "cells the surface lies on the bed");
}

void NetcdfOutput::put_boundary(const RunView &s)
{
    for (int j = 1; j <= model_ny_; ++j)
        work_[static_cast<std::size_t>(j - 1)] = s.flow.eta(column_, j);
    const double t = static_cast<double>(s.clock.time);
    if (log_) {
        log_->begin({RecordLog::boundary_row, static_cast<std::uint32_t>(model_ny_), t});
        log_->append(work_.data(), static_cast<std::size_t>(model_ny_));
    }
    put_boundary_row(t);
}

// Row nstep_ of the boundary surface, from the first values of work_.
void NetcdfOutput::put_boundary_row(double t)
{
    check(nc_put_var1_double(ncid_, var_bt_, &nstep_, &t), "values of boundary_time");
    const std::size_t start[] = {nstep_, 0}, count[] = {1, static_cast<std::size_t>(model_ny_)};
    check(nc_put_vara_float(ncid_, var_bs_, start, count, work_.data()), "values of boundary_surface");
    ++nstep_;
}

void NetcdfOutput::stepped(const RunView &s)
{
    ++steps_;
    if (ncid_ < 0) return;
    if (column_ > 0) put_boundary(s);
    // Rows are independent; on a large grid the threads of the model share them.
    const bool large = static_cast<long>(nx_) * static_cast<long>(ny_) >= 16384;
    (void)large;
    const long cells = static_cast<long>(cell_.size());
    // without a turn the components are the model's, taken as they are
    const bool turned = georef_ && !(ue_u_ == 1.0f && vn_v_ == 1.0f);
#ifdef _OPENMP
#pragma omp parallel for schedule(static) if (large)
#endif
    for (long k = 0; k < cells; ++k) {
        const auto [i, j] = cell_[static_cast<std::size_t>(k)];
        const bool wet = s.flow.eta(i, j) - s.bed.zb(i, j) >= wet_depth;
        if (!wet) {
            u_[static_cast<std::size_t>(k)] = fill;
            v_[static_cast<std::size_t>(k)] = fill;
            continue;
        }
        const float u = centre_u(s.flow, s.grid.nx, i, j), v = centre_v(s.flow, i, j);
        u_[static_cast<std::size_t>(k)] = turned ? ue_u_ * u + ue_v_ * v : u;
        v_[static_cast<std::size_t>(k)] = turned ? vn_u_ * u + vn_v_ * v : v;
    }
}

void NetcdfOutput::put_grid(int var, const std::vector<float> &values, bool per_snapshot)
{
    const std::size_t start[] = {nsnap_, 0, 0};
    const std::size_t count[] = {1, static_cast<std::size_t>(ny_), static_cast<std::size_t>(nx_)};
    const int status = per_snapshot ? nc_put_vara_float(ncid_, var, start, count, values.data())
                                    : nc_put_vara_float(ncid_, var, start + 1, count + 1, values.data());
    char name[NC_MAX_NAME + 1] = "";
    nc_inq_varname(ncid_, var, name);
    check(status, std::string("values of ") + name);
}

void NetcdfOutput::put_snapshot_grid(int var, const std::vector<float> &values)
{
    if (log_) log_->append(values.data(), cell_.size());
    put_grid(var, values, true);
}

void NetcdfOutput::snapshot_written(const RunView &s, int)
{
    report_failure();
    check_in_place();
    const double t = static_cast<double>(s.clock.time);
    check(nc_put_var1_double(ncid_, var_t_, &nsnap_, &t), "values of time");
    if (log_) log_->begin({RecordLog::snapshot, static_cast<std::uint32_t>(cell_.size()), t});
    const auto grid = [&](int var, auto value) {
        for (std::size_t k = 0; k < cell_.size(); ++k)
            work_[k] = value(cell_[k].first, cell_[k].second);
        put_snapshot_grid(var, work_);
    };
    // in the order of snapshot_vars()
    grid(var_depth_, [&](int i, int j) { return shown_depth(s.flow, s.bed, i, j); });
    put_snapshot_grid(var_u_, u_);
    put_snapshot_grid(var_v_, v_);
    grid(var_bed_, [&](int i, int j) { return s.bed.dep(i, j); });
    grid(var_dbed_, [&](int i, int j) { return s.bed.dep(i, j) - s.bed.dep0(i, j); });
    ++nsnap_;
    // on disk after every snapshot, so that a run stopped later leaves them readable
    check(nc_sync(ncid_), "writing the snapshot");
}

void NetcdfOutput::save(StateWriter &w)
{
    // The records reach the disk in the log, which the checkpoint's flush
    // takes along; the file itself need not be whole then.
    const double seconds =
        seconds_before_ + std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    w.value("netcdf.snapshots", nsnap_);
    w.value("netcdf.boundary_rows", nstep_);
    w.value("netcdf.steps", steps_);
    w.value("netcdf.seconds", seconds);
    w.value("netcdf.log_bytes", log_ ? log_->size() : std::uint64_t{0});
    w.text("netcdf.history", history_);
    w.text("netcdf.failure", failure_);
    if (log_) w.counts_on(log_->file());
}

void NetcdfOutput::resume(const RunView &s, const StateReader &r)
{
    start_ = std::chrono::steady_clock::now();
    seconds_before_ = r.value<double>("netcdf.seconds");
    steps_ = r.value<long>("netcdf.steps");
    failure_ = r.text("netcdf.failure");
    if (!failure_.empty()) return;
    history_ = r.text("netcdf.history");
    try {
        rebuild(s, r);
    } catch (...) {
        if (ncid_ >= 0) close_file(ncid_);
        ncid_ = -1;
        ::unlink(temp_.c_str());
        forget_temporary(temp_);
        throw;
    }
}

// The file of the run so far made again from the log, whatever a kill left
// of it: begun as at the start (the initial state is the one the start
// took), then every record the checkpoint counted.
void NetcdfOutput::rebuild(const RunView &s, const StateReader &r)
{
    if (log_file_.empty())
        throw InputError(r.file() + ": the run that wrote the checkpoint kept no log of its NetCDF records");
    log_.emplace(RecordLog::reopen(log_file_, r.value<std::uint64_t>("netcdf.log_bytes")));
    create(s);
    nsnap_ = nstep_ = 0;
    const auto damaged = [&](const std::string &why) {
        throw InputError(log_file_ + " (the log of the NetCDF records so far): " + why +
                         "; the run cannot be continued from its checkpoint");
    };
    RecordLog::Head h{};
    while (log_->next(h)) {
        if (h.kind == RecordLog::boundary_row && column_ > 0 && h.values == static_cast<std::uint32_t>(model_ny_)) {
            log_->read(work_.data(), h.values);
            put_boundary_row(h.time);
        } else if (h.kind == RecordLog::snapshot && h.values == cell_.size()) {
            check(nc_put_var1_double(ncid_, var_t_, &nsnap_, &h.time), "values of time");
            for (const int var : snapshot_vars()) {
                log_->read(work_.data(), h.values);
                put_grid(var, work_, true);
            }
            ++nsnap_;
        } else {
            damaged("a record of " + std::to_string(h.values) + " values fits no grid of this run");
        }
    }
    const std::size_t snapshots = r.value<std::size_t>("netcdf.snapshots"),
                      rows = r.value<std::size_t>("netcdf.boundary_rows");
    if (nsnap_ != snapshots || nstep_ != rows)
        damaged("it holds " + std::to_string(nsnap_) + " snapshots and " + std::to_string(nstep_) +
                " boundary rows where the checkpoint counted " + std::to_string(snapshots) + " and " +
                std::to_string(rows));
    check(nc_sync(ncid_), "writing the records again");
}

void NetcdfOutput::finished(const RunView &s)
{
    report_failure();
    // What the run took, for the report: the count of time steps, the time
    // the clock reached and the wall-clock time from the first step to the last.
    const double seconds =
        seconds_before_ + std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    const double end_time = static_cast<double>(s.clock.time);
    check(nc_redef(ncid_), "adding the run figures");
    check(nc_put_att_long(ncid_, NC_GLOBAL, "time_steps", NC_INT64, 1, &steps_), "attribute time_steps");
    check(nc_put_att_double(ncid_, NC_GLOBAL, "end_time", NC_DOUBLE, 1, &end_time), "attribute end_time");
    check(nc_put_att_double(ncid_, NC_GLOBAL, "wall_clock_seconds", NC_DOUBLE, 1, &seconds),
          "attribute wall_clock_seconds");
    check(nc_enddef(ncid_), "end of the run figures");
    if (maxima_) {
        const Maxima &m = *maxima_;
        const auto grid = [&](int var, auto value) {
            for (std::size_t k = 0; k < cell_.size(); ++k)
                work_[k] = value(cell_[k].first, cell_[k].second);
            put_grid(var, work_, false);
        };
        const auto ever_wet = [&](int i, int j) { return m.max_depth()(i, j) > 0.0f; };
        grid(var_hmax_, [&](int i, int j) { return m.max_depth()(i, j); });
        grid(var_smax_, [&](int i, int j) { return ever_wet(i, j) ? m.max_speed()(i, j) : fill; });
        grid(var_fmax_, [&](int i, int j) { return ever_wet(i, j) ? m.max_momentum_flux()(i, j) : fill; });
        grid(var_dvmax_, [&](int i, int j) { return ever_wet(i, j) ? m.max_depth_velocity()(i, j) : fill; });
        grid(var_hrmax_, [&](int i, int j) { return ever_wet(i, j) ? m.max_hazard_rating()(i, j) : fill; });
        grid(var_arrival_, [&](int i, int j) {
            const float a = m.arrival_time()(i, j);
            return a == Maxima::never_reached ? fill : a;
        });
        grid(var_twet_, [&](int i, int j) { return m.time_wet()(i, j); });
    }
    check_in_place();
    const int id = ncid_;
    ncid_ = -1;
    forget_temporary(temp_);
    const int closed = close_file(id);
    if (closed != NC_NOERR) ::unlink(temp_.c_str());
    check(closed, "closing the file");
    if (::rename(temp_.c_str(), file_.c_str()) != 0) {
        const int err = errno;
        ::unlink(temp_.c_str());
        throw OutputError(file_ + ": cannot create the file under its name (" + std::strerror(err) + ")");
    }
}

void NetcdfOutput::released()
{
    if (log_) log_->remove();
}

} // namespace

bool netcdf_file_left_open()
{
    return file_left_open;
}

std::string netcdf_library_version()
{
    // "4.9.0 of ..." : the version is the first word
    std::string v = nc_inq_libvers();
    return v.substr(0, v.find(' '));
}

std::unique_ptr<RunObserver> make_netcdf_output(const std::string &file, const Maxima *maxima, int boundary_column,
                                                std::optional<Georef> georef, const RunSettings &settings,
                                                const std::string &record_log)
{
    return std::make_unique<NetcdfOutput>(file, maxima, boundary_column, std::move(georef), settings, record_log);
}

} // namespace vq

#else // without the netCDF-C library

namespace vq {

bool netcdf_file_left_open()
{
    return false;
}

std::string netcdf_library_version()
{
    return "";
}

std::unique_ptr<RunObserver> make_netcdf_output(const std::string &, const Maxima *, int, std::optional<Georef>,
                                                const RunSettings &, const std::string &)
{
    return nullptr;
}

} // namespace vq

#endif
