// vornaquell-nest COARSE_OUTPUT FINE_SCENARIO
//
// One-way nesting: the surface that a coarse run recorded along one of its
// columns (vornaquell --boundary-out I, output/boundary.csv) becomes the
// boundary record of a finer grid whose western column lies on that column.
// The fine rows take the coarse surface interpolated linearly along the edge,
// between the centres of the coarse rows around them; the times are those of
// the coarse steps. The result, FINE_SCENARIO/inflow.csv, is the fine run's
// record: vornaquell --inflow inflow.csv.
//
// The two grids are placed by their bathymetry headers (nx ny x0 y0 dx, the
// origin being the south-west corner of cell (1, 1)), read from the files the
// two control files name.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "input/control_file.hpp"
#include "input/inflow_file.hpp"
#include "io/errors.hpp"
#include "io/list_reader.hpp"
#include "io/output_file.hpp"
#include "run/options_file.hpp"

namespace fs = std::filesystem;

namespace {

struct Failure {
    std::string what;
};

[[noreturn]] void fail(const std::string &what)
{
    throw Failure{what};
}

std::string num(double x)
{
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.10g", x);
    return buf;
}

std::vector<std::string> items(std::string_view line, const char *separators)
{
    std::vector<std::string> out;
    std::string item;
    for (const char c : std::string(line) + ' ') {
        if (std::string_view(separators).find(c) != std::string_view::npos) {
            if (!item.empty()) out.push_back(item);
            item.clear();
        } else {
            item += c;
        }
    }
    return out;
}

template <class T> bool whole(const std::string &t, T &x)
{
    const auto r = std::from_chars(t.data(), t.data() + t.size(), x);
    return r.ec == std::errc() && r.ptr == t.data() + t.size();
}

// A grid as its bathymetry header places it, in double precision.
struct Grid {
    std::string file;
    int nx = 0, ny = 0;
    double x0 = 0.0, y0 = 0.0, dx = 0.0;
    float comp_time = 0.0f;
};

Grid scenario_grid(const fs::path &scenario)
{
    const fs::path ctl = scenario / vq::control_file_name;
    vq::ModelState s;
    vq::read_control_records(s, ctl.string(), vq::read_whole_file(ctl.string()));
    Grid g;
    g.comp_time = s.control.comp_time;
    g.file = (scenario / s.control.depfile).string();
    const std::string text = vq::read_whole_file(g.file);
    const auto lines = vq::split_lines(std::string_view(text).substr(0, text.find('\n') + 1));
    const auto v = lines.empty() ? std::vector<std::string>{} : items(lines[0], " \t,");
    if (v.size() < 5 || !whole(v[0], g.nx) || !whole(v[1], g.ny) || !whole(v[2], g.x0) || !whole(v[3], g.y0) ||
        !whole(v[4], g.dx))
        fail(g.file + ", line 1: the header must hold nx ny x0 y0 dx");
    if (g.nx < 2 || g.ny < 2 || !(g.dx > 0.0)) fail(g.file + ", line 1: nx, ny must be 2 or more and dx positive");
    return g;
}

// "# vornaquell boundary column=I nx=NX ny=NY dx=DX", the first line of the record.
struct Column {
    int i = 0, nx = 0, ny = 0;
};

Column recorded_column(const std::string &file, const std::string &text)
{
    const std::string first = text.substr(0, text.find('\n'));
    Column c;
    bool seen = false;
    for (const std::string &it : items(first, " \t\r")) {
        const std::size_t eq = it.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = it.substr(0, eq), value = it.substr(eq + 1);
        int *target = key == "column" ? &c.i : key == "nx" ? &c.nx : key == "ny" ? &c.ny : nullptr;
        if (target && !whole(value, *target)) fail(file + ", line 1: '" + it + "' is not a whole number");
        seen = seen || key == "column";
    }
    if (first.rfind("# vornaquell boundary", 0) != 0 || !seen)
        fail(file + ", line 1: not a record of vornaquell --boundary-out (its first line names the column: "
                    "'# vornaquell boundary column=I ...')");
    return c;
}

// An absorbing western edge takes its record as the wave coming in alone and
// lets what the coast reflects out through it. The nested record is the whole
// surface at the edge, reflections included: under an absorbing edge they
// would come in a second time. The fine folder's options file may turn that
// edge on (--scheme validated does); say so, and what to run instead. An
// options file the model would refuse is left for the model to name.
void warn_of_absorbing_edge(const std::string &fine_arg)
{
    const std::string name = (fs::path(fine_arg) / vq::options_file_name).string();
    if (!vq::has_options_file(name)) return;
    try {
        const vq::GivenOptions file = vq::read_options_file(name);
        const vq::Options in_effect = vq::resolve_options(&file, name, vq::GivenOptions{});
        if (!in_effect.scheme.absorbing_inflow) return;
    } catch (const std::exception &) {
        return;
    }
    std::fprintf(stderr,
                 "vornaquell-nest: warning: %s gives the western edge an absorbing inflow, which takes a record as "
                 "the incoming wave alone; the nested record is the whole surface at the edge, reflections "
                 "included: run the nested grid with --inflow-boundary imposed\n",
                 name.c_str());
}

int run(const std::string &coarse_arg, const std::string &fine_arg)
{
    fs::path record = coarse_arg;
    if (fs::is_directory(record)) record /= "boundary.csv";
    if (!fs::is_regular_file(record)) fail(record.string() + ": no such file (give the coarse run's output folder)");
    const fs::path coarse_scenario = fs::absolute(record).parent_path().parent_path();
    const std::string text = vq::read_whole_file(record.string());
    const Column col = recorded_column(record.string(), text);
    const vq::InflowRecord rec = vq::parse_inflow_csv(record.string(), text);
    const Grid c = scenario_grid(coarse_scenario);
    const Grid f = scenario_grid(fine_arg);

    if (col.nx != c.nx || col.ny != c.ny || rec.rows != c.ny)
        fail(record.string() + ": the record was written on a grid of " + std::to_string(col.nx) + " x " +
             std::to_string(col.ny) + " cells, but " + c.file + " holds " + std::to_string(c.nx) + " x " +
             std::to_string(c.ny));
    // The fine run's column 1 must lie in the coarse column's cells ...
    const double xc = c.x0 + (col.i - 0.5) * c.dx, xf = f.x0 + 0.5 * f.dx;
    const double slack = 1e-6 * c.dx;
    if (std::fabs(xf - xc) > 0.5 * c.dx + slack)
        fail("the fine grid's western column (centre x = " + num(xf) + ", " + f.file +
             ") does not lie on the coarse column i = " + std::to_string(col.i) + " (x = " + num(xc - 0.5 * c.dx) +
             " to " + num(xc + 0.5 * c.dx) + ", " + c.file + "); it is " + num(std::fabs(xf - xc)) +
             " m from the column's centre");
    // ... over its whole length.
    const double fs0 = f.y0, fs1 = f.y0 + f.ny * f.dx, cs0 = c.y0, cs1 = c.y0 + c.ny * c.dx;
    if (fs0 < cs0 - slack || fs1 > cs1 + slack)
        fail("the fine grid's western edge (y = " + num(fs0) + " to " + num(fs1) + ", " + f.file +
             ") reaches beyond the coarse column (y = " + num(cs0) + " to " + num(cs1) + ", " + c.file + ")");
    if (rec.time.front() > 0.0f || rec.time.back() < f.comp_time)
        fail(record.string() + ": the coarse record covers " + num(static_cast<double>(rec.time.front())) + " to " +
             num(static_cast<double>(rec.time.back())) +
             " s; the fine run needs 0 to comp_time = " + num(static_cast<double>(f.comp_time)) + " s");

    // Fine row j takes the coarse surface at its centre's place along the
    // column, r in units of coarse rows (r = k at the centre of row k), between
    // rows 2 and ny: row 1 of the coarse grid is a ghost row outside the flow.
    struct Weight {
        std::size_t k; // coarse row index from 0
        double w;      // weight of row k + 1
    };
    std::vector<Weight> weights;
    for (int j = 1; j <= f.ny; ++j) {
        const double y = f.y0 + (j - 0.5) * f.dx;
        const double r = std::min(std::max((y - c.y0) / c.dx + 0.5, 2.0), static_cast<double>(c.ny));
        const int k = std::min(static_cast<int>(std::floor(r)), c.ny - 1);
        weights.push_back({static_cast<std::size_t>(k - 1), r - k});
    }

    const fs::path out = fs::path(fine_arg) / "inflow.csv";
    std::string t = "# vornaquell-nest: column i = " + std::to_string(col.i) + " of " + record.string() + " (" +
                    std::to_string(c.nx) + " x " + std::to_string(c.ny) + " cells of " + num(c.dx) +
                    " m) on the western edge of " + f.file + " (" + std::to_string(f.ny) + " rows of " + num(f.dx) +
                    " m)\ntime";
    for (int j = 1; j <= f.ny; ++j)
        t.append(",j").append(std::to_string(j));
    t += '\n';
    const std::size_t w = rec.width();
    char buf[32];
    for (std::size_t n = 0; n < rec.samples(); ++n) {
        t.append(buf, std::to_chars(buf, buf + sizeof buf, rec.time[n]).ptr);
        const float *v = rec.surface.data() + n * w;
        for (const Weight &wt : weights) {
            const double a = static_cast<double>(v[wt.k]), b = static_cast<double>(v[wt.k + 1]);
            const float x = static_cast<float>(a + (b - a) * wt.w);
            t += ',';
            t.append(buf, std::to_chars(buf, buf + sizeof buf, x).ptr);
        }
        t += '\n';
    }
    // Written beside it and renamed over it once on the disk: the previous
    // record stays whole until then, and a link under its name is replaced,
    // never written through.
    vq::OutputFile o(out.string());
    o.write(t.data(), t.size());
    o.sync();
    o.close();
    warn_of_absorbing_edge(fine_arg);
    std::printf("%s: %zu samples from %s to %s s for the %d rows of the western edge; its column lies %s m from the "
                "centre of coarse column %d\n",
                out.c_str(), rec.samples(), num(static_cast<double>(rec.time.front())).c_str(),
                num(static_cast<double>(rec.time.back())).c_str(), f.ny, num(xf - xc).c_str(), col.i);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    const std::string usage =
        "usage: vornaquell-nest COARSE_OUTPUT FINE_SCENARIO\n"
        "  COARSE_OUTPUT  the output folder of a run with --boundary-out I (or its boundary.csv)\n"
        "  FINE_SCENARIO  the folder of the nested run, whose western column lies on column I\n"
        "writes FINE_SCENARIO/inflow.csv, for: vornaquell --inflow inflow.csv\n";
    if (argc == 2 && (std::string(argv[1]) == "-h" || std::string(argv[1]) == "--help")) {
        std::fputs(usage.c_str(), stdout);
        return 0;
    }
    if (argc != 3) {
        std::fputs(usage.c_str(), stderr);
        return 2;
    }
    try {
        return run(argv[1], argv[2]);
    } catch (const Failure &e) {
        std::fprintf(stderr, "vornaquell-nest: %s\n", e.what.c_str());
    } catch (const vq::InputError &e) {
        std::fprintf(stderr, "vornaquell-nest: %s\n", e.what());
    } catch (const vq::OutputError &e) {
        std::fprintf(stderr, "vornaquell-nest: %s\n", e.what());
    } catch (const std::exception &e) {
        std::fprintf(stderr, "vornaquell-nest: %s\n", e.what());
    }
    return 1;
}
