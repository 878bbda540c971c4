#pragma once
// Bands of columns copied for the y sweep of a line relaxation.
//
// The fields are laid out row by row, so a column of a field is a walk with
// one value per row, each step of it a trip to memory; the recurrences of a y
// line, which cannot wait, would stall on every point. So the y sweep takes
// the columns in bands of band_columns: each band's coefficients, and the
// x-sweep values of the columns east of it, are first copied column by column
// into a slot of work storage, and the recurrences then stream from there.
//
// A slot holds band_fields parts of band_columns columns of ny+2 values each:
// part f, column c, row j at f * band_columns * (ny+2) + c * (ny+2) + j.
#include <algorithm>
#include <cstddef>

#include "state/model_state.hpp"

namespace vq {

// rhs, apw, ape, aps, apn of the band, and q of the columns east of it.
inline constexpr int band_fields = 6;
static_assert(band_columns >= 2 * band_fields, "a band copies the next bands of two systems in its shadow");

inline std::size_t band_column_length(int ny)
{
    return static_cast<std::size_t>(ny) + 2;
}
inline std::size_t band_part(int ny)
{
    return static_cast<std::size_t>(band_columns) * band_column_length(ny);
}
inline std::size_t band_size(int ny)
{
    return static_cast<std::size_t>(band_fields) * band_part(ny);
}
inline int band_count(int nx)
{
    return (nx + band_columns - 1) / band_columns;
}
inline int band_first_column(int band)
{
    return 1 + band * band_columns;
}
inline int band_width(int band, int nx)
{
    return std::min(band_columns, nx - band_first_column(band) + 1);
}

// Copies band `band` of the system and of q into slot.
void prepare_band(const MomentumSystem &sys, const Field &q, int band, int nx, int ny, float *slot);

// A band copied by the solving thread itself, in the shadow of the
// recurrences of the band before it: while column c runs its back
// substitution, which waits on a division at every point, the thread copies
// one field of the next band row by row, asking for the rows it will need a
// little later. n = 0: nothing to copy.
struct ShadowCopy {
    static constexpr int ahead = 32; // rows asked for ahead of the copy

    const float *src[band_fields] = {}; // (first column of the band, row 0) of each field
    float *out[band_fields] = {};
    int n = 0;
    std::size_t stride = 0, len = 0;

    // Row j of field k into its columns.
    void row(int k, int j) const
    {
        const float *r = src[k] + static_cast<std::size_t>(j) * stride;
        float *o = out[k] + static_cast<std::size_t>(j);
        for (int c = 0; c < n; ++c)
            o[static_cast<std::size_t>(c) * len] = r[c];
    }
    void ask(int k, int j) const
    {
        const float *r = src[k] + static_cast<std::size_t>(j) * stride;
        __builtin_prefetch(r);
        __builtin_prefetch(r + n - 1);
    }
};

// The copy of band `band` (none past the last band) into slot.
ShadowCopy shadow_copy(const MomentumSystem &sys, const Field &q, int band, int nx, int ny, float *slot);

} // namespace vq
