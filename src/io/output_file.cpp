/*
 * Writes a file under a temporary name and renames it when it is complete or published. The
 * descriptor, published_ and the registration with track_temporary move together: while published_
 * is false the object owns a temporary that the destructor or fail must remove. Once it is true,
 * neither of them unlinks anything. reopen starts in the published state and cuts an existing file
 * back to a known length before it grows again.
 */
#include "io/output_file.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "io/errors.hpp"
#include "io/interruption.hpp"

namespace vq {

std::string temporary_name(const std::string &file)
{
    // "out/a.txt" gives "out/.a.txt.tmp". Staying in the same folder keeps the rename within one
    // file system.
    const std::size_t slash = file.find_last_of('/');
    const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
    return file.substr(0, base) + "." + file.substr(base) + ".tmp";
}

bool is_same_file(const std::string &path, dev_t dev, ino_t ino)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && st.st_dev == dev && st.st_ino == ino;
}

OutputFile::OutputFile(std::string file) : name_(std::move(file)), temp_(temporary_name(name_))
{
    // One run per folder (the folder lock): a temporary of this name is a
    // leftover of a run that was killed, and is replaced.
    ::unlink(temp_.c_str());
    fd_ = ::open(temp_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666); // read back at a checkpoint
    if (fd_ < 0) throw OutputError(name_ + ": cannot create the file (does its folder exist and is it writable?)");
    track_temporary(temp_);
    struct stat st;
    if (::fstat(fd_, &st) == 0) {
        dev_ = st.st_dev;
        ino_ = st.st_ino;
    }
}

OutputFile::~OutputFile()
{
    if (fd_ >= 0) ::close(fd_);
    if (!published_) {
        ::unlink(temp_.c_str());
        forget_temporary(temp_);
    }
}

void OutputFile::fail(const std::string &why)
{
    // Saved first, because close and unlink may overwrite errno before the message is built.
    const int err = errno;
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!published_) {
        ::unlink(temp_.c_str());
        forget_temporary(temp_);
    }
    published_ = true; // nothing left to remove
    throw OutputError(name_ + ": " + why + " (" + std::strerror(err) + ")");
}

void OutputFile::write(const char *data, std::size_t n)
{
    // A file that grows in place is written in whole records; where to stop
    // between them is its writer's business.
    if (!published_) stop_if_asked();
    // write may take fewer bytes than asked, so the rest is offered again; size_ counts only what
    // was accepted.
    while (n > 0) {
        const ssize_t w = ::write(fd_, data, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            fail("write failed");
        }
        data += w;
        n -= static_cast<std::size_t>(w);
        size_ += static_cast<std::size_t>(w);
    }
}

void OutputFile::publish()
{
    if (published_) return;
    // The descriptor follows the file, not its name, so later writes go on into the renamed file.
    if (::rename(temp_.c_str(), name_.c_str()) != 0) fail("cannot create the file under its name");
    published_ = true;
    forget_temporary(temp_);
}

void OutputFile::close()
{
    const int fd = fd_;
    // Cleared before closing, so that neither fail nor the destructor closes the descriptor a
    // second time.
    fd_ = -1;
    if (::close(fd) != 0) fail("write failed");
    if (!published_) {
        if (::rename(temp_.c_str(), name_.c_str()) != 0) fail("cannot create the file under its name");
        published_ = true;
        forget_temporary(temp_);
    }
}

std::unique_ptr<OutputFile> OutputFile::reopen(std::string file, std::size_t keep, std::string_view tail)
{
    std::unique_ptr<OutputFile> f(new OutputFile);
    f->name_ = std::move(file);
    f->temp_ = temporary_name(f->name_);
    // Set before anything can throw: when the file is refused, the destructor closes it but
    // removes nothing.
    f->published_ = true;
    const std::string &name = f->name_;
    const auto refuse = [&](const std::string &why) {
        throw InputError(name + ": " + why + "; the run cannot be continued from its checkpoint");
    };
    // a link standing under the name is not written through
    f->fd_ = ::open(name.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (f->fd_ < 0) refuse(std::string("cannot be opened (") + std::strerror(errno) + ")");
    struct stat st;
    if (::fstat(f->fd_, &st) != 0 || !S_ISREG(st.st_mode)) refuse("is no regular file");
    f->dev_ = st.st_dev;
    f->ino_ = st.st_ino;
    const std::size_t size = static_cast<std::size_t>(st.st_size);
    if (size < keep)
        refuse("holds " + std::to_string(size) + " bytes, fewer than the " + std::to_string(keep) +
               " written before the checkpoint");
    std::string end(tail.size(), '\0');
    // With keep 1000 and a tail of 20 bytes, bytes 980 to 999 are compared. tail must not be
    // longer than keep.
    const off_t at = static_cast<off_t>(keep - tail.size());
    if (::pread(f->fd_, end.data(), end.size(), at) != static_cast<ssize_t>(end.size()) || end != tail)
        refuse("is not the file written before the checkpoint (its rows up to it differ)");
    // Cut only after all checks have passed, so a refused file keeps its contents. ftruncate
    // leaves the write position alone; lseek moves it to the new end.
    if (::ftruncate(f->fd_, static_cast<off_t>(keep)) != 0 || ::lseek(f->fd_, 0, SEEK_END) < 0)
        refuse(std::string("cannot be cut back to the checkpoint (") + std::strerror(errno) + ")");
    f->size_ = keep;
    return f;
}

void OutputFile::sync()
{
    if (fd_ >= 0 && ::fsync(fd_) != 0) fail("writing to the disk failed");
}

std::string OutputFile::last_bytes(std::size_t n) const
{
    // Clamped, so a shorter file gives all it has; pread does not move the write position.
    n = std::min(n, size_);
    std::string b(n, '\0');
    if (fd_ < 0 || ::pread(fd_, b.data(), n, static_cast<off_t>(size_ - n)) != static_cast<ssize_t>(n))
        throw OutputError(name_ + ": cannot be read back for the checkpoint (" + std::strerror(errno) + ")");
    return b;
}

bool OutputFile::in_place() const
{
    // A rename keeps device and inode, so the values taken at creation still hold after publish.
    return is_same_file(name_, dev_, ino_);
}

void write_text_file(const std::string &file, const std::string &text)
{
    OutputFile out(file);
    out.write(text.data(), text.size());
    out.close();
}

} // namespace vq
