#pragma once
// A two-dimensional single-precision grid field.
//
// Indices are those of the model: cells i = 1..nx, j = 1..ny, with one halo
// column and row on every side (i = 0 and nx+1, j = 0 and ny+1), so faces,
// corners and edge copies all live in the same storage. i varies fastest.
// Storage is sized to the grid that was read, and zero-filled.
#include <cstddef>
#include <vector>

#if VQ_BOUNDS_CHECK
#include <cstdio>
#include <cstdlib>
#endif

namespace vq {

class Field {
public:
    Field() = default;

    // (Re)size for a grid of nx by ny cells plus the halo; all values 0.
    void allocate(int nx, int ny)
    {
        nx_ = nx;
        ny_ = ny;
        stride_ = static_cast<std::size_t>(nx) + 2;
        data_.assign(stride_ * (static_cast<std::size_t>(ny) + 2), 0.0f);
    }

    float& operator()(int i, int j) { return data_[index(i, j)]; }
    float operator()(int i, int j) const { return data_[index(i, j)]; }

    // Value at (i, j), or 0 where (i, j) lies outside the storage: reads of
    // places that no routine ever writes.
    float value_or_zero(int i, int j) const
    {
        if (i < 0 || j < 0 || i > nx_ + 1 || j > ny_ + 1 || data_.empty()) return 0.0f;
        return data_[static_cast<std::size_t>(j) * stride_ + static_cast<std::size_t>(i)];
    }

    void fill(float v) { data_.assign(data_.size(), v); }

    int nx() const { return nx_; }
    int ny() const { return ny_; }
    bool allocated() const { return !data_.empty(); }
    std::size_t bytes() const { return data_.size() * sizeof(float); }
    float* data() { return data_.data(); }
    const float* data() const { return data_.data(); }
    // Pointer to (0, j): row j is contiguous in i.
    float* row(int j) { return data_.data() + static_cast<std::size_t>(j) * stride_; }
    const float* row(int j) const { return data_.data() + static_cast<std::size_t>(j) * stride_; }
    std::size_t stride() const { return stride_; }

private:
    std::size_t index(int i, int j) const
    {
#if VQ_BOUNDS_CHECK
        if (i < 0 || j < 0 || i > nx_ + 1 || j > ny_ + 1) {
            std::fprintf(stderr, "field index (%d, %d) outside 0..%d x 0..%d\n", i, j, nx_ + 1, ny_ + 1);
            std::abort();
        }
#endif
        return static_cast<std::size_t>(j) * stride_ + static_cast<std::size_t>(i);
    }

    int nx_ = 0;
    int ny_ = 0;
    std::size_t stride_ = 0;
    std::vector<float> data_;
};

} // namespace vq
