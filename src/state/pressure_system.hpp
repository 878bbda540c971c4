#pragma once
// The non-hydrostatic pressure of the depth-averaged flow and the work
// storage of the symmetric system it solves each step (allocated only for a
// run that asks for it; hydro/non_hydrostatic.hpp gives the equations).
#include <cstddef>
#include <vector>

#include "state/field.hpp"

namespace vq {

struct PressureSystem {
    Field p;           // cells: the non-hydrostatic pressure at the bed over the density, m^2/s^2 (scaled in a solve)
    Field west, south; // cells: the coupling of a cell to its west and south neighbours, scaled (dimensionless)
    Field scale;       // cells: 1 over the square root of the diagonal of the row, m^(1/2); 0 where hydrostatic
    Field r, d, Ad;    // cells: residual, search direction and its image of the conjugate gradients
    Field surface; // cells: the surface the step before solved its pressure on, m (where its columns kept continuity)
    std::vector<float> row_sums; // two rounds of a partial sum per row, added in row order
    int last_iterations = 0;     // of the latest solve, for the tests and the benchmarks

    static constexpr std::size_t field_count = 8;

    bool allocated() const { return p.allocated(); }
    void allocate(int nx, int ny)
    {
        for (Field *f : {&p, &west, &south, &scale, &r, &d, &Ad, &surface})
            f->allocate(nx, ny);
        row_sums.assign(row_sum_count(ny), 0.0f);
    }
    std::size_t bytes() const
    {
        std::size_t n = row_sums.size() * sizeof(float);
        for (const Field *f : {&p, &west, &south, &scale, &r, &d, &Ad, &surface})
            n += f->bytes();
        return n;
    }
    // What allocate(nx, ny) takes, for the memory check of a large grid.
    static std::size_t bytes_for(int nx, int ny)
    {
        const std::size_t field =
            (static_cast<std::size_t>(nx) + 2) * (static_cast<std::size_t>(ny) + 2) * sizeof(float) +
            Field::padding_bytes;
        return field_count * field + row_sum_count(ny) * sizeof(float);
    }

  private:
    static std::size_t row_sum_count(int ny) { return 2 * (static_cast<std::size_t>(ny) + 2); }
};

} // namespace vq
