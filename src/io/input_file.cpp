/*
 * Reads input files under a size limit, either whole with read_input_file() or line by line with
 * LineFile. Both open through open_regular(), which refuses anything but a regular file, compare
 * the size with the limit before reading, check it again as bytes arrive, and drop a leading
 * byte-order mark. LineFile keeps its unread bytes between pos_ and end_ of one buffer, which
 * next() consumes and fill() replenishes. Failures are thrown as InputError with the file name in
 * front.
 */
#include "io/input_file.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "io/errors.hpp"

namespace vq {

namespace {

constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

const char *kind_of(mode_t mode)
{
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a named pipe";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a plain file";
}

// Closes the descriptor however the read ends.
struct Descriptor {
    // A negative value means there is nothing to close; open_regular() sets it to pass the
    // descriptor on.
    int fd;
    ~Descriptor()
    {
        if (fd >= 0) ::close(fd);
    }
};

} // namespace

namespace {

// Ten fields of 8 columns and a two-character line end.
constexpr std::uint64_t widest_grid_line = 10 * 8 + 2;

std::uint64_t grid_lines(int nx, int ny)
{
    // For nx = 3 and ny = 25: 1 + 3 * 3 = 10 lines. Widening comes before the arithmetic so that
    // large sizes do not overflow int; negative sizes count as 0.
    return 1 + static_cast<std::uint64_t>(nx > 0 ? nx : 0) * ((static_cast<std::uint64_t>(ny > 0 ? ny : 0) + 9) / 10);
}

} // namespace

std::uint64_t grid_file_limit(int nx, int ny)
{
    // Twice the full-width size plus 1 MiB, leaving room for wider layouts: 3 x 25 cells allow 2 *
    // 820 + 1048576 = 1050216 bytes.
    return 2 * grid_lines(nx, ny) * widest_grid_line + (std::uint64_t{1} << 20);
}

std::uint64_t grid_file_bytes(int nx, int ny)
{
    return grid_lines(nx, ny) * widest_grid_line;
}

std::string_view skip_byte_order_mark(std::string_view text)
{
    // substr() clips to the text, so one shorter than the mark compares unequal and is returned
    // unchanged.
    if (text.substr(0, byte_order_mark.size()) == byte_order_mark) text.remove_prefix(byte_order_mark.size());
    return text;
}

void refuse_size(const std::string &name, std::uint64_t size, std::uint64_t max_bytes, const std::string &layout)
{
    // Always throws, so callers need no return after it; layout must read well between "more than"
    // and "can need".
    throw InputError(name + ": the file holds " + std::to_string(size) + " bytes, more than " + layout +
                     " can need (at most " + std::to_string(max_bytes) + " bytes); is it the right file?");
}

namespace {

// Opens a regular file for reading; its size in `st`.
int open_regular(const std::string &name, struct stat &st)
{
    // Without O_NONBLOCK, opening a named pipe waits for a writer.
    Descriptor d{::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
    if (d.fd < 0) throw InputError(name + ": cannot open the file for reading (it does not exist or is not readable)");
    if (::fstat(d.fd, &st) != 0) throw InputError(name + ": cannot read the file: " + std::strerror(errno));
    // Tested on the open descriptor, not on the name, so the file examined is the one that will be
    // read.
    if (!S_ISREG(st.st_mode))
        throw InputError(name + ": is " + kind_of(st.st_mode) + ", not a file; give the name of a regular file");
    const int fd = d.fd;
    // Ownership passes to the caller; without this the destructor would close the descriptor being
    // returned.
    d.fd = -1;
    return fd;
}

} // namespace

LineFile::LineFile(const std::string &name, std::uint64_t max_bytes, const std::string &layout)
    : name_(name), layout_(layout), max_bytes_(max_bytes), buf_(std::size_t{1} << 20, '\0')
{
    struct stat st;
    fd_ = open_regular(name, st);
    const std::uint64_t size = static_cast<std::uint64_t>(st.st_size);
    // The destructor does not run when a constructor throws, so fd_ is closed by hand before
    // refusing.
    if (size > max_bytes) {
        ::close(fd_);
        refuse_size(name, size, max_bytes, layout);
    }
}

LineFile::~LineFile()
{
    ::close(fd_);
}

// More of the file after the unread rest of the block; false at its end.
bool LineFile::fill()
{
    if (eof_) return false;
    // Moves the bytes that lines returned earlier point to, so a view from next() holds only until
    // the following call.
    std::memmove(buf_.data(), buf_.data() + pos_, end_ - pos_); // the unread rest to the front
    end_ -= pos_;
    pos_ = 0;
    // Guarantees room for the read below; a request for zero bytes would return 0 and pass for the
    // end of the file.
    if (end_ == buf_.size()) buf_.resize(2 * buf_.size()); // a line longer than the block
    for (;;) {
        const ssize_t n = ::read(fd_, buf_.data() + end_, buf_.size() - end_);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw InputError(name_ + ": read error: " + std::strerror(errno));
        if (n == 0) eof_ = true;
        end_ += static_cast<std::size_t>(n);
        read_ += static_cast<std::uint64_t>(n);
        // a file that grows while it is read is caught by its limit all the same
        if (read_ > max_bytes_) refuse_size(name_, read_, max_bytes_, layout_);
        return n > 0;
    }
}

bool LineFile::next(std::string_view &line)
{
    const auto take = [&](std::size_t len, std::size_t skip) {
        line = std::string_view(buf_.data() + pos_, len);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        pos_ += len + skip;
        return true;
    };
    for (;;) {
        // A read may deliver fewer than three bytes, so the mark is looked for only once enough
        // have come or the file has ended.
        if (first_ && (end_ - pos_ >= byte_order_mark.size() || eof_)) {
            first_ = false;
            if (std::string_view(buf_.data() + pos_, end_ - pos_).substr(0, byte_order_mark.size()) == byte_order_mark)
                pos_ += byte_order_mark.size();
        }
        if (!first_) {
            const std::string_view rest(buf_.data() + pos_, end_ - pos_);
            const std::size_t nl = rest.find('\n');
            if (nl != std::string_view::npos) return take(nl, 1);
            // An unterminated last line is still returned, while a final newline yields no extra
            // empty line: "a\nb" and "a\nb\n" both give two lines.
            if (eof_) return !rest.empty() && take(rest.size(), 0);
        }
        // The result can be ignored: at the end of the file eof_ is set and the next pass returns.
        fill();
    }
}

void require_regular_file(const std::string &name)
{
    struct stat st;
    // Opening does all the checks; the descriptor is closed again on return.
    Descriptor d{open_regular(name, st)};
}

std::string read_input_file(const std::string &name, std::uint64_t max_bytes, const std::string &layout)
{
    struct stat st;
    Descriptor d{open_regular(name, st)};
    const std::uint64_t size = static_cast<std::uint64_t>(st.st_size);
    if (size > max_bytes) refuse_size(name, size, max_bytes, layout);

    // Read what the size promises and one byte more: a file that grows while
    // it is read is caught by its limit all the same.
    std::string out(static_cast<std::size_t>(size) + 1, '\0');
    std::size_t got = 0;
    for (;;) {
        // A file of 100 bytes gets a buffer of 101, so the read that finds the end still has room.
        // The buffer fills only if the file has grown.
        if (got == out.size()) {
            if (out.size() > max_bytes) refuse_size(name, out.size(), max_bytes, layout);
            out.resize(out.size() + (std::size_t{1} << 16));
        }
        const ssize_t n = ::read(d.fd, out.data() + got, out.size() - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw InputError(name + ": read error: " + std::strerror(errno));
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    // A buffer enlarged by 64 KiB can end partly filled yet beyond the limit, which the check in
    // the loop does not see.
    if (got > max_bytes) refuse_size(name, got, max_bytes, layout);
    out.resize(got);
    if (std::string_view(out).substr(0, byte_order_mark.size()) == byte_order_mark)
        out.erase(0, byte_order_mark.size());
    return out;
}

std::string read_whole_file(const std::string &name)
{
    // The limit is 2^63 - 1, in practice none.
    return read_input_file(name, static_cast<std::uint64_t>(-1) / 2, "memory");
}

} // namespace vq
