/*
 * The constructor locks the folder through a descriptor that fd_ holds until the destructor closes
 * it; a failure other than a lock already held warns and leaves fd_ at -1.
 */
#include "run/folder_lock.hpp"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "io/warning.hpp"

namespace vq {

namespace {

// For messages only: in /a, "." gives /a and "b" gives /a/b; if getcwd fails, the name stays as
// given.
std::string absolute(const std::string &folder)
{
    if (!folder.empty() && folder[0] == '/') return folder;
    char buf[PATH_MAX];
    if (!::getcwd(buf, sizeof buf)) return folder;
    return folder == "." ? std::string(buf) : std::string(buf) + "/" + folder;
}

} // namespace

FolderLock::FolderLock(const std::string &folder)
{
    // O_CLOEXEC keeps a program started by exec from inheriting the descriptor and the lock with
    // it.
    fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) {
        warning("cannot lock the scenario folder " + absolute(folder) + " (" + std::strerror(errno) +
                "): a second run in it would not be noticed");
        return;
    }
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return;
    // Saved first, since getcwd inside absolute may overwrite errno.
    const int err = errno;
    if (err == EWOULDBLOCK)
        throw FolderBusy("vornaquell: another run holds the scenario folder " + absolute(folder) +
                         " (it is still running there); this run stops and touches nothing");
    warning("cannot lock the scenario folder " + absolute(folder) + " (" + std::strerror(err) +
            "): a second run in it would not be noticed");
    ::close(fd_);
    fd_ = -1;
}

FolderLock::~FolderLock()
{
    if (fd_ >= 0) ::close(fd_);
}

} // namespace vq
