#pragma once
// Work storage of floats that reads as zero until written. Like the fields,
// it takes large blocks straight from the system as fresh pages, which
// occupy memory only once something is written to them: storage that a run
// never uses (the y-line pivots and the column bands of the default line
// order, in the parallel order) costs it nothing.
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

namespace vq {

class ZeroedFloats {
  public:
    ZeroedFloats() = default;
    ZeroedFloats(const ZeroedFloats &o) { copy_from(o); }
    ZeroedFloats(ZeroedFloats &&o) noexcept : block_(std::move(o.block_)), size_(o.size_) { o.size_ = 0; }
    ZeroedFloats &operator=(const ZeroedFloats &o)
    {
        if (this != &o) copy_from(o);
        return *this;
    }
    ZeroedFloats &operator=(ZeroedFloats &&o) noexcept
    {
        block_ = std::move(o.block_);
        size_ = o.size_;
        if (this != &o) o.size_ = 0;
        return *this;
    }

    // n zeros, in place of what was held.
    void assign(std::size_t n)
    {
        block_.reset();
        size_ = 0;
        if (n == 0) return;
        float *p = static_cast<float *>(std::calloc(n, sizeof(float)));
        if (!p) throw std::bad_alloc();
        block_.reset(p);
        size_ = n;
    }

    float *data() { return block_.get(); }
    const float *data() const { return block_.get(); }
    std::size_t size() const { return size_; }

  private:
    struct Release {
        void operator()(float *p) const { std::free(p); }
    };

    void copy_from(const ZeroedFloats &o)
    {
        if (size_ != o.size_) assign(o.size_);
        if (size_) std::memcpy(block_.get(), o.block_.get(), size_ * sizeof(float));
    }

    std::unique_ptr<float[], Release> block_;
    std::size_t size_ = 0;
};

} // namespace vq
