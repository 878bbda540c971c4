/*
 * Writes records to a log and reads them back through one descriptor, with two offsets of its own:
 * put() writes at size_ and moves it on, get() reads at read_ and never beyond size_. begin() and
 * append() lay a record down through put(); next() and read() take it up through get(). The values
 * of one record must be read in full before next() is called again, since nothing marks where a
 * head starts.
 */
#include "products/record_log.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "io/errors.hpp"

namespace vq {

namespace {

// 4 + 4 + 8 = 16 bytes, so a record of 3 values takes 16 + 12 = 28.
constexpr std::size_t head_bytes = 2 * sizeof(std::uint32_t) + sizeof(double);

} // namespace

RecordLog::RecordLog(std::string file) : file_(std::move(file))
{
    ::unlink(file_.c_str()); // a link left there is replaced, not written through
    // O_EXCL makes this fail if the name is still or again taken, so a failed unlink shows here
    // too.
    fd_ = ::open(file_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ < 0)
        throw OutputError(file_ + ": cannot create the log of the NetCDF records (" + std::strerror(errno) + ")");
}

RecordLog RecordLog::reopen(std::string file, std::uint64_t keep)
{
    RecordLog log;
    log.file_ = std::move(file);
    const auto refuse = [&](const std::string &why) {
        throw InputError(log.file_ + " (the log of the NetCDF records so far): " + why +
                         "; the run cannot be continued from its checkpoint");
    };
    log.fd_ = ::open(log.file_.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (log.fd_ < 0) refuse(std::string("cannot be opened (") + std::strerror(errno) + ")");
    struct stat st;
    if (::fstat(log.fd_, &st) != 0 || !S_ISREG(st.st_mode)) refuse("is no regular file");
    // Checked before the cut, because ftruncate would lengthen a shorter file with zero bytes
    // instead of failing.
    if (static_cast<std::uint64_t>(st.st_size) < keep)
        refuse("holds " + std::to_string(st.st_size) + " bytes, fewer than the " + std::to_string(keep) +
               " the checkpoint counted");
    if (::ftruncate(log.fd_, static_cast<off_t>(keep)) != 0)
        refuse(std::string("cannot be cut back to the checkpoint (") + std::strerror(errno) + ")");
    log.size_ = keep;
    return log;
}

RecordLog::RecordLog(RecordLog &&o) noexcept : file_(std::move(o.file_)), fd_(o.fd_), size_(o.size_), read_(o.read_)
{
    // Leaves the descriptor with one owner, so that the destructor of the moved-from log does not
    // close it.
    o.fd_ = -1;
}

RecordLog::~RecordLog()
{
    if (fd_ >= 0) ::close(fd_);
}

void RecordLog::put(const void *p, std::size_t n)
{
    const char *c = static_cast<const char *>(p);
    while (n > 0) {
        const ssize_t w = ::pwrite(fd_, c, n, static_cast<off_t>(size_));
        if (w < 0 && errno == EINTR) continue;
        if (w < 0)
            throw OutputError(file_ + ": writing the log of the NetCDF records failed (" + std::strerror(errno) + ")");
        c += w;
        n -= static_cast<std::size_t>(w);
        size_ += static_cast<std::uint64_t>(w);
    }
}

void RecordLog::begin(const Head &h)
{
    char b[head_bytes];
    const std::uint32_t kind = h.kind;
    std::memcpy(b, &kind, 4);
    std::memcpy(b + 4, &h.values, 4);
    std::memcpy(b + 8, &h.time, 8);
    put(b, sizeof b);
}

void RecordLog::append(const float *v, std::size_t n)
{
    // The pieces of a record must add up to the count in its head, by which a reader finds the
    // next head.
    put(v, n * sizeof(float));
}

void RecordLog::get(void *p, std::size_t n)
{
    char *c = static_cast<char *>(p);
    while (n > 0) {
        // With size_ 40 and read_ 30, a head of 16 bytes gets 10 in the first round and throws
        // here in the second.
        if (read_ >= size_) throw InputError(file_ + ": a record of the NetCDF records is cut short");
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(n, size_ - read_));
        const ssize_t r = ::pread(fd_, c, want, static_cast<off_t>(read_));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0)
            throw InputError(file_ + ": reading the log of the NetCDF records failed (" +
                             std::string(r < 0 ? std::strerror(errno) : "end of file") + ")");
        c += r;
        n -= static_cast<std::size_t>(r);
        read_ += static_cast<std::uint64_t>(r);
    }
}

bool RecordLog::next(Head &h)
{
    if (read_ == size_) return false;
    char b[head_bytes];
    get(b, sizeof b);
    std::uint32_t kind = 0;
    std::memcpy(&kind, b, 4);
    std::memcpy(&h.values, b + 4, 4);
    std::memcpy(&h.time, b + 8, 8);
    if (kind != snapshot && kind != boundary_row)
        throw InputError(file_ + ": a record of the NetCDF records is of no known kind (the log is damaged)");
    h.kind = static_cast<Kind>(kind);
    return true;
}

void RecordLog::read(float *v, std::size_t n)
{
    get(v, n * sizeof(float));
}

void RecordLog::remove()
{
    if (fd_ >= 0) ::close(fd_);
    // Keeps the destructor from closing the same number again, which may by then belong to another
    // file.
    fd_ = -1;
    ::unlink(file_.c_str());
}

} // namespace vq
