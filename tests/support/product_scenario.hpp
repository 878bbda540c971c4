#pragma once
// A small scenario with run-up and a moving bed, for the products computed
// alongside a run, and readers of what the program writes.
#include <charconv>
#include <string>
#include <string_view>
#include <vector>

#include "io/list_reader.hpp"
#include "support/scenario.hpp"

namespace vq::testing {

inline constexpr int product_nx = 40, product_ny = 10;
inline constexpr float product_dx = 5.0f, product_dtout = 4.0f;

// A 40 x 10 beach rising from 3 m of water to 2.85 m above the still level; a
// 0.8 m wave runs up it and the sediment model moves the bed.
inline float product_bed(int i, int j)
{
    return -3.0f + 0.15f * static_cast<float>(i - 1) + 0.02f * static_cast<float>(j % 3);
}

inline fs::path product_folder(const std::string &name, const std::string &header_reals = "0.0 0.0")
{
    const fs::path d = fresh_folder(name);
    write_file(d / "vornaquell.ctl", "2.0 40.0 4.0\n"
                                     "1.0 0.8 4\n"
                                     "0.0 0.8 0.4 0.0\n"
                                     "bathy.dat\n0\n0 0.0009\nrough.dat\n0 0.0\nocc.dat\n"
                                     "yes\nmask.dat\n0 8.0\nnone\n0.0002\nnone\n0.4\n2.65\n");
    write_grid(d / "bathy.dat", product_nx, product_ny, product_dx, 2, product_bed);
    // the bathymetry header carries the grid origin
    std::string bathy = read_file(d / "bathy.dat");
    bathy.replace(0, bathy.find('\n'), "40 10 " + header_reals + " 5.0");
    write_file(d / "bathy.dat", bathy);
    write_grid(d / "mask.dat", product_nx, product_ny, product_dx, 2, [](int i, int) { return i > 30 ? 1.0f : 0.0f; });
    fs::create_directory(d / "output");
    return d;
}

// The 8-column fields of a grid file, field(i, j) as written.
struct GridText {
    int nx = 0, ny = 0;
    std::string header;
    std::vector<std::string> fields; // (i - 1) * ny + (j - 1)
    const std::string &operator()(int i, int j) const
    {
        return fields[static_cast<std::size_t>(i - 1) * static_cast<std::size_t>(ny) + static_cast<std::size_t>(j - 1)];
    }
    float value(int i, int j) const { return std::stof((*this)(i, j)); }
};

inline GridText read_grid_text(const fs::path &p)
{
    const std::string text = read_file(p);
    const auto lines = split_lines(text);
    GridText g;
    if (lines.empty()) return g;
    g.header = std::string(lines[0]);
    g.nx = std::stoi(g.header.substr(0, 5));
    g.ny = std::stoi(g.header.substr(5, 5));
    const std::size_t per = (static_cast<std::size_t>(g.ny) + 9) / 10;
    for (int i = 1; i <= g.nx; ++i)
        for (int j = 1; j <= g.ny; ++j) {
            const std::size_t line = 1 + static_cast<std::size_t>(i - 1) * per + static_cast<std::size_t>(j - 1) / 10;
            const std::size_t col = static_cast<std::size_t>((j - 1) % 10) * 8;
            std::string f =
                line < lines.size() && col < lines[line].size() ? std::string(lines[line].substr(col, 8)) : "";
            g.fields.push_back(f);
        }
    return g;
}

// A value as a grid file writes it.
inline std::string as_field(float x, int decimals)
{
    char buf[8];
    format_fixed(buf, x, 8, decimals);
    return std::string(buf, 8);
}

// The rows of a CSV file without quoted commas, split at commas.
inline std::vector<std::vector<std::string>> read_csv(const fs::path &p)
{
    std::vector<std::vector<std::string>> rows;
    const std::string text = read_file(p);
    for (const auto line : split_lines(text)) {
        if (line.empty()) continue;
        std::vector<std::string> row;
        std::size_t k = 0;
        while (true) {
            const std::size_t c = line.find(',', k);
            row.emplace_back(line.substr(k, c == std::string_view::npos ? std::string_view::npos : c - k));
            if (c == std::string_view::npos) break;
            k = c + 1;
        }
        rows.push_back(row);
    }
    return rows;
}

inline float to_float(const std::string &t)
{
    float x = 0.0f;
    std::from_chars(t.data(), t.data() + t.size(), x);
    return x;
}

// The times of the snapshots of a run whose steps ended at `times` (the first
// after 1 s, then every dtout), as the main program schedules them.
inline std::vector<float> snapshot_times(const std::vector<float> &times, float dtout)
{
    std::vector<float> out;
    float tsnap = 1.0f;
    for (const float t : times)
        if (t > tsnap) {
            out.push_back(t);
            tsnap = tsnap + dtout;
        }
    return out;
}

} // namespace vq::testing

namespace vq::testing {

// "output/eta007.mdt" and the like.
inline fs::path snapshot_file(const char *stem, int n)
{
    char num[8];
    std::snprintf(num, sizeof num, "%03d", n);
    return fs::path("output") / (std::string(stem) + num + ".mdt");
}

} // namespace vq::testing
