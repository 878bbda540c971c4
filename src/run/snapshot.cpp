#include "run/snapshot.hpp"

#include <cstdio>
#include <filesystem>

#include "io/grid_file.hpp"
#include "products/cell_centre.hpp"
#include "state/parallel.hpp"

namespace vq {

std::string snapshot_name(const char *stem, int n)
{
    // The stems are written with a backslash between folder and name; the
    // platform's own separator puts the files into the output folder.
    std::string name = stem;
    for (char &c : name)
        if (c == '\\') c = static_cast<char>(std::filesystem::path::preferred_separator);
    char num[8];
    if (n >= 0 && n <= 999)
        std::snprintf(num, sizeof num, "%03d", n);
    else
        std::snprintf(num, sizeof num, "***");
    return name + num + ".mdt";
}

void write_snapshot(ModelState &s, int n)
{
    // The four files of a snapshot are put in place together once all are
    // written: a run stopped half-way leaves a snapshot whole or not at all.
    OutputFile eta(snapshot_name("output\\eta", n)), u(snapshot_name("output\\u", n)),
        bed(snapshot_name("output\\bed", n)), dbed(snapshot_name("output\\dbed", n));
    const GridHeader h{s.grid.nx, s.grid.ny, 0.0f, 0.0f, s.grid.dx};
#pragma omp parallel for schedule(static) num_threads(team_size(s))
    for (int j = 1; j <= s.grid.ny; ++j)
        for (int i = 1; i <= s.grid.nx; ++i) {
            s.flow.D(i, j) = shown_depth(s.flow, s.bed, i, j);
        }
    write_grid(eta, h, 3, [&](int i, int j) { return s.flow.D(i, j); });

#pragma omp parallel for schedule(static) num_threads(team_size(s))
    for (int j = 1; j <= s.grid.ny; ++j)
        for (int i = 1; i <= s.grid.nx; ++i)
            if (s.flow.D(i, j) < wet_depth) s.flow.u(i, j) = 0.0f;
    write_grid(u, h, 3, [&](int i, int j) { return s.flow.u(i, j); });
    write_grid(bed, h, 3, [&](int i, int j) { return s.bed.dep(i, j); });
    write_grid(dbed, h, 3, [&](int i, int j) { return s.bed.dep(i, j) - s.bed.dep0(i, j); });
    for (OutputFile *f : {&eta, &u, &bed, &dbed})
        f->close();
}

} // namespace vq
