#pragma once
// The grid: its size, its spacings and the factors that follow from them,
// and the window of cells the model computes.
#include <cstddef>
#include <string>

namespace vq {

// Largest grid the model accepts; with --large-grid the memory decides, up
// to a size at which every index still fits its integer.
inline constexpr int max_nx = 1099;
inline constexpr int max_ny = 1599;
inline constexpr int large_grid_max = 1 << 28;

struct Grid {
    int nx = 0, ny = 0;
    float dx = 0.0f, dy = 0.0f;                             // m
    float dx2 = 0.0f, dy2 = 0.0f, rdx2 = 0.0f, rdy2 = 0.0f; // dx^2, dy^2 and their reciprocals
    float g2dx = 0.0f, g2dy = 0.0f;                         // g/(2 dx), g/(2 dy), in 1/s^2
    // The computational window: cells ilo..ihi by jlo..jhi.
    int ilo = 0, ihi = 0, jlo = 0, jhi = 0;
    bool large_grid = false; // --large-grid: beyond max_nx x max_ny, as far as the memory holds
    // Memory the products of the run take for each cell (the maxima, the
    // NetCDF file's buffers), counted with the fields when a large grid is
    // checked against the memory.
    std::size_t product_bytes_per_cell = 0;
    // The header of the bathymetry, carried into "depth.mdt".
    float bathy_header_r1 = 0.0f, bathy_header_r2 = 0.0f;
    std::string bathy_header_line; // its first line, as it was read
};

} // namespace vq
