#pragma once
// The full-size grid that the output benchmarks write: a wavy bed, partly
// dry, under a surface and a flow of a few m/s, in a fresh folder of its own
// with an empty output/.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

#include "state/model_state.hpp"

namespace vq::bench {

// Makes <temp>/name/output, works in <temp>/name from then on and returns it.
inline std::filesystem::path enter_fresh_folder(const std::string &name)
{
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / name;
    fs::remove_all(dir);
    fs::create_directories(dir / "output");
    fs::current_path(dir);
    return dir;
}

// Sizes the state for the largest grid and fills the bed and the flow.
inline void fill_full_grid(ModelState &s)
{
    s.allocate_grid(max_nx, max_ny);
    s.grid.dx = s.grid.dy = 10.0f;
    for (int j = 0; j <= s.grid.ny + 1; ++j)
        for (int i = 0; i <= s.grid.nx + 1; ++i) {
            const float x = static_cast<float>(i), y = static_cast<float>(j);
            s.bed.dep(i, j) = 8.0f * std::sin(0.004f * x) * std::cos(0.003f * y) - 2.0f;
            s.bed.dep0(i, j) = s.bed.dep(i, j) + 0.01f * std::sin(0.1f * x * y);
            s.bed.zb(i, j) = s.bed.dep(i, j);
            s.flow.eta(i, j) = std::max(s.bed.zb(i, j), 0.5f * std::sin(0.02f * x + 0.01f * y));
            s.flow.u(i, j) = 1.7f * std::cos(0.05f * x) * std::sin(0.02f * y);
        }
}

} // namespace vq::bench
