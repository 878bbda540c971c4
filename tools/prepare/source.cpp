#include "source.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "fault_table.hpp"
#include "input/control_file.hpp"
#include "input/initial_grids.hpp"
#include "input/run_input.hpp"
#include "io/errors.hpp"
#include "io/grid_file.hpp"
#include "kajiura.hpp"
#include "map/raster_on_grid.hpp"
#include "okada.hpp"
#include "scenario_folder.hpp"
#include "scenario_map.hpp"

namespace vq::prepare {

namespace {

constexpr double pi = 3.141592653589793;
constexpr double degree = pi / 180.0;
// The rigidity of the crust behind the moment magnitudes printed: the
// displacement itself depends on Poisson's ratio alone.
constexpr double rigidity = 3.0e10; // Pa
constexpr const char *surface_name = "initial_surface", *bed_name = "bed_change";

std::string num(double v, const char *f = "%g")
{
    char buf[64];
    std::snprintf(buf, sizeof buf, f, v);
    return buf;
}

// The scenario's bed (m above still water) on the model's grid, as the run
// will read it.
Field scenario_bed(const std::string &scenario, const Georef &g)
{
    auto s = std::make_unique<ModelState>();
    const std::string ctl = scenario + "/" + control_file_name;
    read_control_records(*s, ctl, read_whole_file(ctl));
    const std::string bathy = scenario + "/" + s->control.depfile;
    parse_bathymetry(*s, bathy, read_whole_file(bathy));
    if (s->grid.nx != g.nx || s->grid.ny != g.ny)
        throw InputError(bathy + ": a grid of " + std::to_string(s->grid.nx) + " x " + std::to_string(s->grid.ny) +
                         " cells; georef.json places " + std::to_string(g.nx) + " x " + std::to_string(g.ny));
    return s->bed.dep;
}

// Map coordinates of the centre of model cell (i, j).
void cell_centre(const Georef &g, int i, int j, double &x, double &y)
{
    const auto &t = g.cell_centre_transform;
    x = t[0] + t[1] * (i - 1) + t[2] * (j - 1);
    y = t[3] + t[4] * (i - 1) + t[5] * (j - 1);
}

// A fault placed on the map: Okada's reference corner, the strike's
// direction and the fault's own dislocation.
struct PlacedFault {
    double ox = 0, oy = 0; // the point of the surface above the reference corner
    double sx = 0, sy = 0; // unit vector along the strike
    Dislocation d;
    int line = 0;
};

PlacedFault place(const FaultRow &r, double x, double y, double grid_strike)
{
    PlacedFault p;
    p.line = r.line;
    const double phi = grid_strike * degree, dip = r.dip * degree;
    p.sx = std::sin(phi);
    p.sy = std::cos(phi);
    // the normal to the left of the strike: the side the fault rises towards
    const double nx = -p.sy, ny = p.sx;
    p.d.dip = dip;
    p.d.length = r.length;
    p.d.width = r.width;
    p.d.depth = r.top_depth() + r.width * std::sin(dip);
    p.d.strike_slip = r.slip * std::cos(r.rake * degree);
    p.d.dip_slip = r.slip * std::sin(r.rake * degree);
    if (r.top_centre) {
        const double up = r.width * std::cos(dip); // from the lower edge to the upper one, across the strike
        p.ox = x - 0.5 * r.length * p.sx - up * nx;
        p.oy = y - 0.5 * r.length * p.sy - up * ny;
    } else {
        p.ox = x;
        p.oy = y;
    }
    return p;
}

// The faults of the table on the map; positions in longitude and latitude are
// transformed into the site's CRS, and their strike from true north to the
// grid's north.
std::vector<PlacedFault> place_faults(const FaultTable &t, const ScenarioMap &m, const std::string &file)
{
    Transform to_site;
    if (t.lon_lat) {
        Srs wgs(OSRNewSpatialReference(nullptr));
        OSRImportFromEPSG(wgs.get(), 4326);
        OSRSetAxisMappingStrategy(wgs.get(), OAMS_TRADITIONAL_GIS_ORDER);
        to_site.reset(OCTNewCoordinateTransformation(wgs.get(), m.srs.get()));
        if (!to_site)
            throw InputError(file +
                             ": longitude and latitude cannot be transformed into the site's CRS: " + gdal_error());
    }
    std::vector<PlacedFault> out;
    for (const FaultRow &r : t.rows) {
        double x = r.x, y = r.y, strike = r.strike;
        if (t.lon_lat) {
            double xs[2] = {r.x, r.x}, ys[2] = {r.y, r.y + 1e-4};
            if (!OCTTransform(to_site.get(), 2, xs, ys, nullptr))
                throw InputError(file + ": line " + std::to_string(r.line) + ": lon " + num(r.x) + ", lat " + num(r.y) +
                                 " cannot be transformed into the site's CRS");
            x = xs[0];
            y = ys[0];
            // true north seen on the grid, clockwise from the grid's north
            strike += std::atan2(xs[1] - xs[0], ys[1] - ys[0]) / degree;
        }
        out.push_back(place(r, x, y, strike));
    }
    return out;
}

// Warns of a fault whose plan lies outside the grid, or partly: its far
// field still reaches the grid, but the grid holds only a part of its source.
void warn_if_outside(const PlacedFault &f, const ScenarioMap &m, const std::string &file)
{
    const double xmin = m.s.x0 - 0.5 * m.s.dx, xmax = xmin + m.s.cols * m.s.dx;
    const double ymin = m.s.y0 - 0.5 * m.s.dx, ymax = ymin + m.s.rows * m.s.dx;
    const double ux = -f.sy, uy = f.sx;
    const double across = f.d.width * std::cos(f.d.dip);
    int inside = 0;
    for (const double a : {0.0, f.d.length})
        for (const double b : {0.0, across}) {
            const double x = f.ox + a * f.sx + b * ux, y = f.oy + a * f.sy + b * uy;
            inside += x >= xmin && x <= xmax && y >= ymin && y <= ymax;
        }
    if (inside == 4) return;
    std::fprintf(stderr,
                 "vornaquell-prepare: warning: %s: line %d: the fault lies %s the grid; its far field is taken "
                 "into account where it reaches the grid\n",
                 file.c_str(), f.line, inside == 0 ? "outside" : "partly outside");
}

struct Source {
    std::vector<double> bed_change, surface; // model cells, i + nx (j - 1) from 0
};

Source from_faults(const SourceOptions &o, const ScenarioMap &m, const Field &bed)
{
    const FaultTable table = read_fault_table(o.faults);
    const std::vector<PlacedFault> faults = place_faults(table, m, o.faults);
    double moment = 0.0;
    for (std::size_t k = 0; k < faults.size(); ++k) {
        const FaultRow &r = table.rows[k];
        warn_if_outside(faults[k], m, o.faults);
        const double m0 = rigidity * r.length * r.width * r.slip;
        moment += m0;
        std::printf("fault of line %d: %g x %g km, top %g km below the sea floor, strike %g, dip %g, rake %g deg, "
                    "slip %g m: Mw %.2f\n",
                    r.line, r.length / 1000.0, r.width / 1000.0, r.top_depth() / 1000.0, r.strike, r.dip, r.rake,
                    r.slip, (std::log10(m0) - 9.1) / 1.5);
    }
    if (faults.size() > 1) std::printf("all %zu faults: Mw %.2f\n", faults.size(), (std::log10(moment) - 9.1) / 1.5);

    const int nx = m.g.nx, ny = m.g.ny;
    Source s;
    s.bed_change.assign(static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny), 0.0);
    for (int j = 1; j <= ny; ++j)
        for (int i = 1; i <= nx; ++i) {
            double x = 0, y = 0;
            cell_centre(m.g, i, j, x, y);
            double uz = 0.0;
            for (const PlacedFault &f : faults) {
                const double dx = x - f.ox, dy = y - f.oy;
                const double along = dx * f.sx + dy * f.sy, left = -dx * f.sy + dy * f.sx;
                uz += surface_displacement(along, left, f.d, o.poisson)[2];
            }
            s.bed_change[static_cast<std::size_t>(i - 1) + static_cast<std::size_t>(nx) * (j - 1)] = uz;
        }
    if (o.kajiura) {
        std::vector<double> depth(s.bed_change.size());
        for (int j = 1; j <= ny; ++j)
            for (int i = 1; i <= nx; ++i)
                depth[static_cast<std::size_t>(i - 1) + static_cast<std::size_t>(nx) * (j - 1)] =
                    -static_cast<double>(bed(i, j));
        s.surface = kajiura_surface(s.bed_change, depth, nx, ny, m.g.dx);
    } else {
        s.surface = s.bed_change;
    }
    return s;
}

// A raster on the map brought onto the model's grid; cells it does not
// cover, or holds no value for, are 0 (no motion far from the source).
std::vector<double> from_raster(const std::string &file, const ScenarioMap &m)
{
    GridRaster r = raster_on_grid(file, m.g, false);
    std::string first;
    if (const std::size_t n = count_nodata(r.on_site, r.site, first))
        std::printf("%s: %zu cells of the grid outside the raster (or nodata) taken as 0, the first at %s\n",
                    file.c_str(), n, first.c_str());
    for (double &x : r.value)
        if (std::isnan(x)) x = 0.0;
    std::printf("%s: resampled onto the grid by %s\n", file.c_str(),
                r.averaged ? "area-weighted averaging" : "bilinear interpolation");
    return r.value;
}

// Refuses a grid the model would refuse, before anything is written.
void check_size(const std::vector<double> &v, const std::string &what)
{
    double big = 0.0;
    for (const double x : v)
        big = std::max(big, std::fabs(x));
    if (!(big <= static_cast<double>(largest_initial_offset)))
        throw InputError("the " + what + " reaches " + num(big, "%.1f") + " m, beyond the " +
                         num(static_cast<double>(largest_initial_offset)) +
                         " m the model accepts (are the units of the slip right?)");
}

} // namespace

void build_source(const SourceOptions &o)
{
    init_gdal();
    ScenarioMap m = read_scenario_map(o.scenario);
    const Field bed = scenario_bed(o.scenario, m.g);
    ScenarioFolder folder(o.out);
    Source s;
    if (!o.faults.empty()) {
        s = from_faults(o, m, bed);
    } else {
        const std::size_t n = static_cast<std::size_t>(m.g.nx) * static_cast<std::size_t>(m.g.ny);
        s.bed_change = o.bed_raster.empty() ? std::vector<double>(n, 0.0) : from_raster(o.bed_raster, m);
        s.surface = o.surface_raster.empty() ? std::vector<double>(n, 0.0) : from_raster(o.surface_raster, m);
    }
    check_size(s.bed_change, "bed change");
    check_size(s.surface, "initial surface");

    const int nx = m.g.nx;
    const auto cell = [nx](const std::vector<double> &v, int i, int j) {
        return static_cast<float>(v[static_cast<std::size_t>(i - 1) + static_cast<std::size_t>(nx) * (j - 1)]);
    };
    const GridHeader h{m.g.nx, m.g.ny, 0.0f, 0.0f, static_cast<float>(m.g.dx)};
    write_grid_file(folder.path(std::string(surface_name) + ".dat"), h, 3,
                    [&](int i, int j) { return cell(s.surface, i, j); });
    write_grid_file(folder.path(std::string(bed_name) + ".dat"), h, 3,
                    [&](int i, int j) { return cell(s.bed_change, i, j); });
    m.out = folder.path("");
    const float nan = std::nanf("");
    // the surface on the sea only: the model lifts no water on dry land
    write_cog(
        m, surface_name, "initial surface above still water (m)",
        [&](int i, int j) { return bed(i, j) < 0.0f ? cell(s.surface, i, j) : nan; }, true);
    write_cog(
        m, bed_name, "vertical displacement of the ground (m)", [&](int i, int j) { return cell(s.bed_change, i, j); },
        true);
    double lo = 0.0, hi = 0.0;
    for (const double v : s.bed_change) {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    double slo = 0.0, shi = 0.0;
    for (int j = 1; j <= m.g.ny; ++j)
        for (int i = 1; i <= nx; ++i)
            if (bed(i, j) < 0.0f) {
                slo = std::min(slo, static_cast<double>(cell(s.surface, i, j)));
                shi = std::max(shi, static_cast<double>(cell(s.surface, i, j)));
            }
    folder.commit();
    std::printf("bed change from %.3f to %.3f m; initial surface at sea from %.3f to %.3f m%s\n", lo, hi, slo, shi,
                o.kajiura ? " (smoothed through the water column)" : "");
    std::printf("source written to %s (vornaquell --initial-surface %s/%s.dat --initial-bed-change %s/%s.dat)\n",
                o.out.c_str(), o.out.c_str(), surface_name, o.out.c_str(), bed_name);
}

} // namespace vq::prepare
