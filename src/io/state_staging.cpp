#include "io/state_staging.hpp"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "io/system_memory.hpp"

namespace vq {

namespace {

// Pages of 2 MiB where the system gives them on request: a hundred faults
// instead of fifty thousand when the room is touched.
constexpr std::size_t huge_page = std::size_t{2} << 20;

// The room is an aid, not a need: it is taken only where the memory left to
// the process holds it this many times over, so that a run near its memory
// limit writes its checkpoints through the page cache instead.
constexpr std::size_t room_to_spare = 2;

// One direct write at a time of at most this much, so that a write cut
// short (a signal, a full disk) is found within a few milliseconds of disk time.
constexpr std::size_t direct_piece = std::size_t{64} << 20;

bool write_all(int fd, const char *p, std::size_t n, std::size_t offset)
{
    while (n > 0) {
        const ssize_t w = ::pwrite(fd, p, n, static_cast<off_t>(offset));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            if (w == 0) errno = EIO;
            return false;
        }
        p += w;
        offset += static_cast<std::size_t>(w);
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

} // namespace

StagingArea::~StagingArea()
{
    if (data_) ::munmap(data_, capacity_);
}

void StagingArea::reserve(std::size_t n)
{
    if (n <= capacity_) return;
    if (data_) ::munmap(data_, capacity_);
    data_ = nullptr;
    capacity_ = 0;
    const std::size_t size = (n + huge_page - 1) / huge_page * huge_page;
    if (available_memory().bytes / room_to_spare < size) return;
    void *p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return;
#ifdef MADV_HUGEPAGE
    ::madvise(p, size, MADV_HUGEPAGE);
#endif
    data_ = static_cast<char *>(p);
    capacity_ = size;
    const long page = ::sysconf(_SC_PAGESIZE);
    for (std::size_t k = 0; k < size; k += static_cast<std::size_t>(page > 0 ? page : 4096))
        data_[k] = 0;
}

bool write_staged(int fd, bool direct, const char *p, std::size_t n)
{
    std::size_t done = 0;
    if (direct) {
        const std::size_t whole = n / direct_block * direct_block;
        while (done < whole) {
            const std::size_t piece = std::min(direct_piece, whole - done);
            const ssize_t w = ::pwrite(fd, p + done, piece, static_cast<off_t>(done));
            if (w < 0 && errno == EINTR) continue;
            if (w < 0 && errno == EINVAL) break; // the device wants larger blocks: the rest through the cache
            if (w <= 0) {
                if (w == 0) errno = EIO;
                return false;
            }
            done += static_cast<std::size_t>(w);
            if (done % direct_block != 0) break; // cut short within a block
        }
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_DIRECT) != 0) return false;
    }
    return write_all(fd, p + done, n - done, done);
}

} // namespace vq
