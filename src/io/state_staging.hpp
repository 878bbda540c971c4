#pragma once
// Room for the bytes of a checkpoint between the run and the disk.
//
// The kernel copies a buffered write into its page cache with one thread per
// file, about 4-5 GB/s here: 40 ms for the 204 MB of the full-size grid,
// which the run would wait for. The run's threads copy the parts into this
// room instead (several GB/s each, the checksums taken on the way), and the
// thread of the flush writes the room to the disk with direct I/O: the
// device reads the memory itself, no core copies it again and no dirty
// pages are left for the kernel to write back, so the flush takes little
// processor time from the run's threads. The room is kept for the run, as
// large as its checkpoint.
#include <cstddef>

namespace vq {

// Pages of anonymous memory, aligned to the page size; empty at first.
class StagingArea {
  public:
    StagingArea() = default;
    ~StagingArea();
    StagingArea(const StagingArea &) = delete;
    StagingArea &operator=(const StagingArea &) = delete;

    // Room for at least n bytes, its pages touched now (not at the first
    // copy into it, which the run would wait for); what it held is lost.
    // Leaves it empty when the memory cannot be had, or only just.
    void reserve(std::size_t n);
    char *data() const { return data_; }
    std::size_t capacity() const { return capacity_; }

  private:
    char *data_ = nullptr;
    std::size_t capacity_ = 0;
};

// The blocks a direct write takes: its offsets, lengths and memory aligned
// to them (a multiple of every device's logical block).
inline constexpr std::size_t direct_block = 4096;

// Writes n bytes at p (aligned to direct_block) to the file fd from its
// start: the whole blocks directly when fd was opened with O_DIRECT, the
// rest, and all of it where the file system refuses direct I/O, through the
// page cache. False with errno set when a write fails.
bool write_staged(int fd, bool direct, const char *p, std::size_t n);

} // namespace vq
