// Writes a benchmark scenario folder: a continental shelf rising to a beach
// with a bay, and a town on the land behind it with building blocks and
// street, garden and sea roughness. A long wave enters over the western edge.
//
//   bench_scenario DIR full        1099 x 1599 cells, the largest grid
//   bench_scenario DIR full_sed    the same with sediment moving
//   bench_scenario DIR medium      500 x 800 cells
//   bench_scenario DIR medium_sed  500 x 800 cells, sediment moving
//   bench_scenario DIR large       4000 x 4000 cells (run it with --large-grid;
//                                  5.8 GiB of fields, 0.4 GB of grid files)
//   bench_scenario DIR NXxNY       any other size, e.g. 100x100
//
// Optional third argument: the simulated duration in seconds (default 60).
// The folder is created with its empty output folder.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "io/grid_file.hpp"

namespace {

namespace fs = std::filesystem;

void write_grid(const fs::path &p, int nx, int ny, float dx, int decimals, const std::function<float(int, int)> &value)
{
    std::string out;
    vq::append_header(out, vq::GridHeader{nx, ny, 0.0f, 0.0f, dx});
    out.reserve(out.size() + static_cast<std::size_t>(nx) * (static_cast<std::size_t>(ny) * 8 + ny / 10 + 1));
    char buf[8];
    for (int i = 1; i <= nx; ++i)
        for (int j = 1; j <= ny; ++j) {
            vq::format_fixed(buf, value(i, j), 8, decimals);
            out.append(buf, 8);
            if (j % 10 == 0 || j == ny) out += '\n';
        }
    std::ofstream f(p, std::ios::binary);
    f << out;
}

struct Geometry {
    int nx, ny;
    float dx;
    // Distance east of the western edge of the cell centre, and north of the southern edge.
    float x(int i) const { return (static_cast<float>(i) - 0.5f) * dx; }
    float y(int j) const { return (static_cast<float>(j) - 0.5f) * dx; }
    float width() const { return static_cast<float>(nx) * dx; }
    float length() const { return static_cast<float>(ny) * dx; }

    // Shoreline position: 80 % of the way east, with a bay in the middle.
    float shore(int j) const
    {
        const float t = y(j) / length();
        const float bay = 0.06f * width() * std::exp(-std::pow((t - 0.5f) / 0.12f, 2.0f));
        return 0.8f * width() + 0.02f * width() * std::sin(6.0f * t) + bay;
    }
    // Bed elevation, positive up: a 30 m shelf, a steeper slope to the
    // shoreline, then land rising at 1:150.
    float bed(int i, int j) const
    {
        const float xs = shore(j);
        const float xi = x(i);
        const float shelf_edge = 0.45f * width();
        if (xi < shelf_edge) return -30.0f;
        if (xi < xs) return -30.0f + 30.0f * (xi - shelf_edge) / (xs - shelf_edge);
        return (xi - xs) / 150.0f;
    }
    bool in_town(int i, int j) const
    {
        const float t = y(j) / length();
        return x(i) > shore(j) + 80.0f && x(i) < width() - 4.0f * dx && t > 0.25f && t < 0.75f;
    }
    // Building blocks of 60 m with 20 m streets between them; occupancy
    // varying from block to block between 30 and 80 %.
    float occupancy(int i, int j) const
    {
        if (!in_town(i, j)) return 0.0f;
        const float bx = std::fmod(x(i), 80.0f), by = std::fmod(y(j), 80.0f);
        if (bx >= 60.0f || by >= 60.0f) return 0.0f;
        const int kx = static_cast<int>(x(i) / 80.0f), ky = static_cast<int>(y(j) / 80.0f);
        return 30.0f + static_cast<float>((kx * 7 + ky * 13) % 11) * 5.0f;
    }
    // Manning n squared: sand at sea, grass on land, streets and gardens in town.
    float roughness(int i, int j) const
    {
        if (bed(i, j) < 0.0f) return 0.0004f;
        if (in_town(i, j)) return occupancy(i, j) > 0.0f ? 0.0009f : 0.00025f;
        return 0.0012f;
    }
};

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s DIR full|full_sed|medium|medium_sed|large|NXxNY [duration_s]\n", argv[0]);
        return 2;
    }
    const fs::path dir = argv[1];
    const std::string kind = argv[2];
    const float duration = argc > 3 ? static_cast<float>(std::atof(argv[3])) : 60.0f;
    Geometry geo{};
    bool sediment = false;
    if (kind == "full") {
        geo = Geometry{1099, 1599, 10.0f};
    } else if (kind == "full_sed") {
        geo = Geometry{1099, 1599, 10.0f};
        sediment = true;
    } else if (kind == "large") {
        geo = Geometry{4000, 4000, 10.0f};
    } else if (kind == "medium") {
        geo = Geometry{500, 800, 10.0f};
    } else if (kind == "medium_sed") {
        geo = Geometry{500, 800, 10.0f};
        sediment = true;
    } else if (int nx = 0, ny = 0; std::sscanf(kind.c_str(), "%dx%d", &nx, &ny) == 2 && nx >= 2 && ny >= 2) {
        geo = Geometry{nx, ny, 10.0f};
    } else {
        std::fprintf(stderr, "unknown scenario kind %s\n", kind.c_str());
        return 2;
    }
    fs::create_directories(dir / "output");

    write_grid(dir / "bathy.dat", geo.nx, geo.ny, geo.dx, 2, [&](int i, int j) { return geo.bed(i, j); });
    write_grid(dir / "rough.dat", geo.nx, geo.ny, geo.dx, 5, [&](int i, int j) { return geo.roughness(i, j); });
    write_grid(dir / "occ.dat", geo.nx, geo.ny, geo.dx, 2, [&](int i, int j) { return geo.occupancy(i, j); });

    // A 3 m wave crest over the first 40 s, then a trough, sampled every
    // duration/26 s (27 values); the factor tapers the wave towards the north.
    std::string series;
    for (int k = 0; k < 27; ++k) {
        const float t = duration * static_cast<float>(k) / 26.0f;
        const float eta = 3.0f * std::sin(3.1415927f * std::min(t / 40.0f, 2.0f)) * std::exp(-t / 120.0f);
        char buf[32];
        std::snprintf(buf, sizeof buf, " %.3f", static_cast<double>(eta));
        series += buf;
    }
    std::string ctl;
    char buf[128];
    std::snprintf(buf, sizeof buf, "1.0 %.1f 10.0        dtmax, comp_time, dtout [s]\n", static_cast<double>(duration));
    ctl += buf;
    ctl += "1.0 0.8 27            inflow factor south and north, number of values\n";
    ctl += series + "\n";
    ctl += "bathy.dat\n0\n1 0.0\nrough.dat\n1 0.0\nocc.dat\n";
    if (sediment) {
        // Non-erodible: a frame along the model edges and a revetment along the town's shore.
        write_grid(dir / "mask.dat", geo.nx, geo.ny, geo.dx, 2, [&](int i, int j) {
            if (i <= 2 || j <= 2 || i >= geo.nx - 1 || j >= geo.ny - 1) return 1.0f;
            const float xs = geo.shore(j) + 40.0f;
            const float t = geo.y(j) / geo.length();
            return (std::fabs(geo.x(i) - xs) < 15.0f && t > 0.25f && t < 0.75f) ? 1.0f : 0.0f;
        });
        ctl += "yes\nmask.dat\n0 8.0\nnone\n0.0002\nnone\n0.4\n2.65\n";
    } else {
        ctl += "no\n";
    }
    std::ofstream(dir / "vornaquell.ctl", std::ios::binary) << ctl;
    std::printf("%s: %d x %d cells, dx %.0f m, %s sediment, %.0f s simulated\n", dir.string().c_str(), geo.nx, geo.ny,
                static_cast<double>(geo.dx), sediment ? "with" : "no", static_cast<double>(duration));
    return 0;
}
