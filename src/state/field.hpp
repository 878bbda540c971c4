#pragma once
// A two-dimensional single-precision grid field.
//
// Indices are those of the model: cells i = 1..nx, j = 1..ny, with one halo
// column and row on every side (i = 0 and nx+1, j = 0 and ny+1), so faces,
// corners and edge copies all live in the same storage. i varies fastest.
// Storage is sized to the grid that was read, and zero-filled. Large fields
// take their memory straight from the system, whose fresh pages read as zero
// and occupy memory only once something is written to them.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#if VQ_BOUNDS_CHECK
#include <cstdio>
#endif

namespace vq {

class Field {
  public:
    Field() = default;
    Field(const Field &o) { copy_from(o); }
    Field(Field &&o) noexcept { take(o); }
    Field &operator=(const Field &o)
    {
        if (this != &o) copy_from(o);
        return *this;
    }
    Field &operator=(Field &&o) noexcept
    {
        if (this != &o) take(o);
        return *this;
    }

    // (Re)size for a grid of nx by ny cells plus the halo; all values 0.
    void allocate(int nx, int ny)
    {
        nx_ = nx;
        ny_ = ny;
        stride_ = static_cast<std::size_t>(nx) + 2;
        reserve_zeroed(stride_ * (static_cast<std::size_t>(ny) + 2));
    }

    float &operator()(int i, int j) { return data_[index(i, j)]; }
    float operator()(int i, int j) const { return data_[index(i, j)]; }

    // Value at (i, j), or 0 where (i, j) lies outside the storage: reads of
    // places that no routine ever writes.
    float value_or_zero(int i, int j) const
    {
        if (i < 0 || j < 0 || i > nx_ + 1 || j > ny_ + 1 || size_ == 0) return 0.0f;
        return data_[static_cast<std::size_t>(j) * stride_ + static_cast<std::size_t>(i)];
    }

    void fill(float v) { std::fill(data_, data_ + size_, v); }

    int nx() const { return nx_; }
    int ny() const { return ny_; }
    bool allocated() const { return size_ != 0; }
    // Memory the field holds: its values and the stagger of its block.
    std::size_t bytes() const { return size_ == 0 ? 0 : size_ * sizeof(float) + padding_bytes; }
    // Bytes of the values alone, halo included: what data() points to.
    std::size_t value_bytes() const { return size_ * sizeof(float); }
    float *data() { return data_; }
    const float *data() const { return data_; }
    // Pointer to (0, j): row j is contiguous in i.
    float *row(int j) { return data_ + static_cast<std::size_t>(j) * stride_; }
    const float *row(int j) const { return data_ + static_cast<std::size_t>(j) * stride_; }
    std::size_t stride() const { return stride_; }

    // Each field's block is longer than its values by stagger_steps steps of
    // stagger_floats values (see next_stagger).
    static constexpr std::size_t stagger_floats = 16, stagger_steps = 61;
    static constexpr std::size_t padding_bytes = stagger_steps * stagger_floats * sizeof(float);

  private:
    // Large blocks come from the system page-aligned, so every field would
    // start at the same place within a 4 KiB page, and a kernel that reads
    // and writes twenty fields at one (i, j) would meet the same cache sets
    // and the processor's 4 KiB address aliasing on every access. Each field
    // therefore starts a further 64 bytes into its block than the one
    // allocated before it, over 61 steps.
    static std::size_t next_stagger()
    {
        static std::atomic<unsigned> count{0};
        return count.fetch_add(1, std::memory_order_relaxed) % stagger_steps;
    }

    struct Release {
        void operator()(float *p) const { std::free(p); }
    };

    // n zeros. calloc hands large blocks over as fresh pages, untouched.
    void reserve_zeroed(std::size_t n)
    {
        block_.reset();
        data_ = nullptr;
        size_ = 0;
        if (n == 0) return;
        float *p = static_cast<float *>(std::calloc(n + stagger_steps * stagger_floats, sizeof(float)));
        if (!p) throw std::bad_alloc();
        block_.reset(p);
        data_ = p + next_stagger() * stagger_floats;
        size_ = n;
    }

    void take(Field &o) noexcept
    {
        nx_ = o.nx_;
        ny_ = o.ny_;
        stride_ = o.stride_;
        size_ = o.size_;
        block_ = std::move(o.block_);
        data_ = o.data_;
        o.data_ = nullptr;
        o.nx_ = o.ny_ = 0;
        o.stride_ = o.size_ = 0;
    }

    void copy_from(const Field &o)
    {
        nx_ = o.nx_;
        ny_ = o.ny_;
        stride_ = o.stride_;
        if (size_ != o.size_) reserve_zeroed(o.size_);
        if (size_) std::memcpy(data_, o.data_, size_ * sizeof(float));
    }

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
    std::size_t size_ = 0;
    std::unique_ptr<float[], Release> block_;
    float *data_ = nullptr;
};

} // namespace vq
